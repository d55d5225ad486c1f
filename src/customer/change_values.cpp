// Program 22, Change Values: the entry of the program table and its screens. The change list
// (sections 2 and 3, a line each), the range prompt (section 4), the ranges of the fields
// (sections 5-31 and 35-37, from on line 1 and to on line 2) and of the customer number
// (section 34) are edited with form entry on the criteria of the run.
#include <cstdlib>
#include <cstring>

#include "base/format.h"
#include "base/number.h"
#include "customer/change_values.h"
#include "customer/field_list.h"
#include "customer/programs.h"
#include "data/dictionary.h"
#include "data/field.h"
#include "data/record.h"
#include "data/step_log.h"
#include "form/form.h"
#include "form/form_draw.h"
#include "host/program.h"
#include "host/start.h"
#include "layout/layout.h"
#include "menu/heading.h"
#include "menu/menu.h"
#include "menu/message.h"
#include "receivables/receivables.h"
#include "screen/editor.h"
#include "sys/file_header.h"
#include "sys/messages.h"

namespace {

constexpr int16_t SECTION_FIELDS = 1;
constexpr int16_t SECTION_FIELD_NUMBER = 2;
constexpr int16_t SECTION_CONVERSION = 3;
constexpr int16_t SECTION_PROMPT = 4;
constexpr int16_t SECTION_WORKING = 32;
constexpr int16_t SECTION_RANGE_AREA = 33;
constexpr int16_t SECTION_NUMBER_RANGE = 34;
constexpr int16_t FIRST_TAX_CODE_SECTION = 16;  // sections 16-19: tax code areas 1-4
constexpr int16_t SALESPERSON_SECTION = 15;
constexpr uint16_t VALUE = 1;                   // the one value field of the entry sections

ChangeRun g_run;
FieldList g_fields{SECTION_FIELDS, CHANGE_FIELD_COUNT, ar_change_field_name};
char g_field_text[FORM_TEXT_SIZE];   // the field number of a change line, "Q" or "R"
char g_conversion[FORM_TEXT_SIZE];   // the conversion of a change line
char g_prompt[FORM_TEXT_SIZE];       // the range prompt

int16_t g_handles[5];
// Opened exclusively, so no other station works on the customers during the run (a station
// that meets them held is told so by the loader and goes back to the module menu).
constexpr uint8_t OPEN_EXCLUSIVE = 1;
FileRequest g_requests[] = {
    {CUSTOMER_FILE, 0, OPEN_EXCLUSIVE, &g_handles[0]},
    {CUSTOMER_NUMBER_INDEX, 0, OPEN_EXCLUSIVE, &g_handles[1]},
    {CUSTOMER_NAME_INDEX, 0, OPEN_EXCLUSIVE, &g_handles[2]},
    {CUSTOMER_TELEPHONE_INDEX, 0, OPEN_EXCLUSIVE, &g_handles[3]},
    {CUSTOMER_RUN_ORDER_INDEX, 0, OPEN_EXCLUSIVE, &g_handles[4]},
    {0, 0, 0, nullptr},
};

int16_t enter(int16_t section, int16_t line) {
    int16_t position = 0;
    return ut_form_enter(section, line, &position);
}

bool is_letter(const char* text, char letter) { return text[0] == letter && text[1] == '\0'; }

// The field number typed, 0 when it is no number of a field.
int field_number(const char* text) {
    int32_t number = 0;
    if (ut_num_parse(text, &number, 'L') != 0 || number < 1 || number > CHANGE_FIELD_COUNT) return 0;
    return static_cast<int>(number);
}

void draw_first_screen() {
    ut_scr_heading(HEADING_DRAW);
    ut_form_draw(SECTION_FIELDS);
    ar_field_list_first_page(g_fields);
}

void show_line(int16_t line) {
    const int field = g_run.list[line];
    if (field == 0) g_field_text[0] = '\0';
    else ut_fmt_sprintf(g_field_text, "%d", field);
    std::strcpy(g_conversion, field == 0 ? "" : g_run.criteria[field].conversion);
    ut_form_show_all(SECTION_FIELD_NUMBER, line);
    ut_form_show_all(SECTION_CONVERSION, line);
}

void blank_line(int16_t line) {
    ut_form_blank(SECTION_FIELD_NUMBER, line);
    ut_form_blank(SECTION_CONVERSION, line);
}

// Binds value field 1 of a two-line range section to the from (line 1) or to (line 2) end.
void bind_range_end(int16_t section, ChangeCriterion* c, int16_t line) {
    void* end = nullptr;
    if (c == nullptr) end = line == 1 ? g_run.number_from : g_run.number_to;
    else if (c->type == 'T') end = line == 1 ? c->from_text : c->to_text;
    else end = line == 1 ? &c->from_value : &c->to_value;
    ut_form_bind('S', section, VALUE, end);
}

// The from and to of a range section (c: a field's criterion; none: the customer number).
// false when the operator backed out of the from.
bool edit_range(int16_t section, ChangeCriterion* c) {
    ut_scr_heading(SECTION_RANGE_AREA);
    ut_form_draw(section);
    for (int16_t line = 1; line <= 2; ++line) {
        bind_range_end(section, c, line);
        ut_form_show_all(section, line);
    }
    for (int16_t line = 1;;) {
        bind_range_end(section, c, line);
        const int16_t result = enter(section, line);
        if (result == EDIT_BACK) {
            if (line == 1) return false;
            line = 1;
        } else if (result != 0 || line == 2) {
            return true;
        } else {
            line = 2;
        }
    }
}

}  // namespace

void ar_change_show_fields() { ar_field_list_next_page(g_fields); }

// The ranges: a field number, "C" the customer-number range, "R" the next page of the field
// list, "Q" done. EDIT_BACK when the operator backed out of the prompt, else 0.
int16_t ar_change_enter_ranges(ChangeRun& run) {
    ut_form_draw(SECTION_PROMPT);
    for (;;) {
        g_prompt[0] = '\0';
        if (enter(SECTION_PROMPT, 0) == EDIT_BACK) return EDIT_BACK;
        if (is_letter(g_prompt, 'Q')) return 0;
        if (is_letter(g_prompt, 'R')) {
            ar_change_show_fields();
        } else if (is_letter(g_prompt, 'C')) {
            edit_range(SECTION_NUMBER_RANGE, nullptr);
        } else if (const int field = field_number(g_prompt); field == 0) {
            ut_msg_show(LOC_NONE, MSG_INVALID_ENTRY);
        } else {
            ChangeCriterion& c = run.criteria[field];
            c.range = 1;
            edit_range(c.section, &c);
        }
    }
}

int16_t ar_change_run(ChangeRun& run) {
    enum Step { FIELD, CONVERSION, END };
    ar_change_init_criteria(run);
    std::memset(run.list, 0, sizeof run.list);
    int16_t line = 1;
    Step step = FIELD;
    for (;;) {
        if (step == FIELD) {
            show_line(line);
            const int16_t result = enter(SECTION_FIELD_NUMBER, line);
            if (result == EDIT_BACK) {
                if (line > 1) {
                    --line;
                    step = CONVERSION;
                    continue;
                }
                for (int16_t k = 1; k <= CHANGE_LIST_LINES; ++k) blank_line(k);
                ut_scr_heading(SECTION_PROMPT);
                ut_scr_heading(SECTION_RANGE_AREA);
                return 0;
            }
            if (is_letter(g_field_text, 'Q')) {
                step = END;
            } else if (is_letter(g_field_text, 'R')) {
                ar_change_show_fields();
            } else if (const int field = field_number(g_field_text); field == 0) {
                ut_msg_show(LOC_NONE, MSG_INVALID_ENTRY);
            } else {
                run.list[line] = static_cast<int16_t>(field);
                step = CONVERSION;
            }
            continue;
        }
        if (step == CONVERSION) {
            ChangeCriterion& c = run.criteria[run.list[line]];
            std::strcpy(g_conversion, c.conversion);
            const int16_t result = enter(SECTION_CONVERSION, line);
            if (result == EDIT_BACK) {
                step = FIELD;
                continue;
            }
            char normalised[CHANGE_CONVERSION_SIZE];
            if (result != 0 || !ar_change_check_conversion(c, run.list[line], g_conversion, normalised)) {
                ut_msg_show(LOC_NONE, MSG_INVALID_ENTRY);
                continue;
            }
            std::strcpy(c.conversion, normalised);
            show_line(line);
            step = ++line > CHANGE_LIST_LINES ? END : FIELD;
            continue;
        }
        // The end of the list: the lines from here on are unused.
        const int16_t filled = static_cast<int16_t>(line - 1);
        for (int16_t k = line; k <= CHANGE_LIST_LINES; ++k) {
            run.list[k] = 0;
            blank_line(k);
        }
        if (filled == 0) {
            draw_first_screen();
            return 0;
        }
        for (int n = 1; n <= CHANGE_FIELD_COUNT; ++n) run.criteria[n].select = 0;
        for (int16_t k = 1; k <= filled; ++k) run.criteria[run.list[k]].select = 1;
        if (ar_change_enter_ranges(run) == EDIT_BACK) {
            line = filled;
            step = CONVERSION;
            continue;
        }
        if (ut_msg_confirm() == 0) {
            line = 1;
            step = FIELD;
            continue;
        }
        ut_form_draw(SECTION_WORKING);
        ar_change_apply(run);
        draw_first_screen();
        return 0;
    }
}

int16_t ar_change_values_start() {
    ut_prog_identify("TMAR", 22, "02.00", "Change Values");
    ut_prog_start();
    ut_prog_load_screens();
    g_run = ChangeRun{};
    draw_first_screen();
    ut_dict_open_files(g_program.application, g_program.company, g_requests);
    g_run.customer_file = g_handles[0];
    g_run.number_index = g_handles[1];
    // A customer that a station (this one, before it was restarted) was killed writing is
    // finished before the operator starts a run.
    ar_register_change_finisher();
    ut_step_recover(g_run.customer_file);

    // The two record counts bound the salesperson and the tax codes.
    int16_t code_handles[2] = {-1, -1};
    FileRequest codes[] = {
        {SALESPERSON_FILE, OPTION_NO_KEY_TRACKING, 0, &code_handles[0]},
        {TAX_CODE_FILE, OPTION_NO_KEY_TRACKING, 0, &code_handles[1]},
        {0, 0, 0, nullptr},
    };
    ut_dict_open_files(g_program.application, g_program.company, codes);
    FileHeader header{};
    if (ut_rec_read_header(&header, code_handles[0]) == 0) g_run.salespersons = header.capacity;
    if (ut_rec_read_header(&header, code_handles[1]) == 0) g_run.tax_codes = header.capacity;
    ut_dict_close_files(codes);

    int32_t control = 0;
    uint8_t decimals[2] = {2, 2};
    if (ut_rec_access(SECTION_CONTROL, &control, g_run.customer_file, REC_READ_WAIT) == 0) {
        ut_fld_get(SECTION_CONTROL, CH_AMOUNT_DECIMALS, &decimals[0], g_run.customer_file);
        ut_fld_get(SECTION_CONTROL, CH_SECONDARY_DECIMALS, &decimals[1], g_run.customer_file);
    }
    g_run.decimals = decimals[0];
    ut_form_set_decimals(decimals);
    char count[12];
    ut_fmt_sprintf(count, "%ld", g_run.salespersons);
    ut_form_set_range(SALESPERSON_SECTION, VALUE, "0", count);
    ut_fmt_sprintf(count, "%ld", g_run.tax_codes);
    for (int16_t area = 0; area < 4; ++area) ut_form_set_range(static_cast<int16_t>(FIRST_TAX_CODE_SECTION + area), VALUE, "0", count);
    ut_form_bind('S', SECTION_FIELD_NUMBER, VALUE, g_field_text);
    ut_form_bind('S', SECTION_CONVERSION, VALUE, g_conversion);
    ut_form_bind('S', SECTION_PROMPT, VALUE, g_prompt);

    static const char* const ITEMS[] = {nullptr, "Change"};
    for (;;) {
        if (ut_menu_select(ITEMS, 1, MENU_QUIT_TO_MODULE_MENU) == 1) ar_change_run(g_run);
    }
}
