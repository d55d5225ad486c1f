/*
 * Pages through a FieldList by filling one shared name buffer, bound to the section, anew for each
 * line before that line is shown.
 */
#include "customer/field_list.h"

#include <cstring>

#include "form/form.h"
#include "layout/layout.h"

namespace {

constexpr uint16_t NUMBER_FIELD = 1;
constexpr uint16_t NAME_FIELD = 2;

}  // namespace

void ar_field_list_next_page(FieldList& list) {
    // Rounds up: 15 fields give (15 + 13) / 14 = 2 pages.
    const int pages = (list.count + FIELD_LIST_LINES - 1) / FIELD_LIST_LINES;
    list.page = list.page >= pages ? 1 : list.page + 1;
    static char name[FORM_TEXT_SIZE];
    ut_form_bind('S', list.section, NAME_FIELD, name);
    for (int line = 1; line <= FIELD_LIST_LINES; ++line) {
        const int field = (list.page - 1) * FIELD_LIST_LINES + line;
        if (field > list.count) {
            ut_form_blank(list.section, static_cast<int16_t>(line));
            continue;
        }
        ut_form_set_value('S', list.section, NUMBER_FIELD, field);
        // The copy stops short of the last byte, which starts as zero in this static buffer and
        // ends a long name.
        std::strncpy(name, list.name(field), sizeof name - 1);
        ut_form_show_all(list.section, static_cast<int16_t>(line));
    }
}

void ar_field_list_first_page(FieldList& list) {
    list.page = 0;
    ar_field_list_next_page(list);
}
