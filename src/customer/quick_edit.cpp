// Program 21, Quick Edit Values: the entry of the program table, "Specify" (the station's
// layout), "Edit" (customer after customer by the layout's key field) and the confirmation
// switch. The files are shared with the other stations: a customer is locked, without
// waiting, from its selection until it is written or abandoned, and a customer another
// station holds is reported and its key asked again.
#include <cstring>

#include "base/byte_string.h"
#include "base/format.h"
#include "base/number.h"
#include "customer/field_list.h"
#include "customer/programs.h"
#include "customer/quick_edit.h"
#include "data/dictionary.h"
#include "data/field.h"
#include "data/key_index.h"
#include "data/record.h"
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
#include "sys/service.h"
#include "window/look.h"

namespace {

// Screen sections.
constexpr int16_t SPECIFY_SCREEN = 1;   // its texts and the field list
constexpr int16_t EDIT_SCREEN = 2;
constexpr int16_t SECTION_FIELD_NUMBER = 3;
constexpr int16_t SECTION_MODE = 4;
constexpr int16_t SECTION_NAME = 5;
constexpr int16_t SECTION_LAYOUT = 6;   // the Edit screen's mode letters and field names
constexpr int16_t SECTION_WIDEST_VALUE = 10;  // the customer name: blanks every value's place
constexpr int16_t SECTION_SALESPERSON = 20;
constexpr int16_t FIRST_TAX_CODE_SECTION = 21;  // 21-24: customer fields 40-43
constexpr int16_t LAST_TAX_CODE_SECTION = 24;
constexpr uint16_t VALUE = 1;
constexpr uint16_t SECOND_VALUE = 2;

enum class Screen { NONE, SPECIFY, EDIT };

// The key fields: the section a key is typed in, its index file and the key's length.
struct KeyChoice {
    int16_t section;
    int handle_at;  // in g_handles
    int16_t length;
    uint16_t data_number;  // of the section's value field: the customer field of the key
};

struct QuickEdit {
    Screen screen = Screen::NONE;
    char sure = 'Y';
    int32_t salespersons = 0;  // record counts of files 09 and 12
    int32_t tax_codes = 0;
    uint8_t last_keys[3][KEY_MAX_LENGTH] = {};  // the last key found of each key field
    // The key of the customer shown last: it stays in the key's place while the next key is
    // asked, and taken as it stands it asks for the next customer, as a blank key does.
    char shown_key[FORM_TEXT_SIZE] = "";
};

QuickEdit g_edit;
FieldList g_fields{SPECIFY_SCREEN, QUICK_EDIT_FIELD_COUNT, ar_quick_edit_field_name};
char g_number_text[FORM_TEXT_SIZE];  // a position's field number, "R" or "Q"
char g_mode_text[FORM_TEXT_SIZE];    // a position's mode letter
char g_name_text[FORM_TEXT_SIZE];    // a position's field name
char g_key_text[FORM_TEXT_SIZE];     // the key typed to select a customer
char g_sure_item[16] = "Turn Sure Off";

// Index file 05 too: the category code may be edited, and a customer's write re-keys only
// the index files that are open.
int16_t g_handles[8];
FileRequest g_requests[] = {
    {CUSTOMER_FILE, 0, 0, &g_handles[0]},       {CUSTOMER_NUMBER_INDEX, 0, 0, &g_handles[1]},
    {CUSTOMER_NAME_INDEX, 0, 0, &g_handles[2]}, {CUSTOMER_TELEPHONE_INDEX, 0, 0, &g_handles[3]},
    {CUSTOMER_RUN_ORDER_INDEX, 0, 0, &g_handles[4]},
    {SALESPERSON_FILE, 0, 0, &g_handles[5]},    {TAX_CODE_FILE, 0, 0, &g_handles[6]},
    {QUICK_EDIT_LAYOUT_FILE, 0, 0, &g_handles[7]}, {0, 0, 0, nullptr},
};
int16_t customers() { return g_handles[0]; }
int16_t salespersons() { return g_handles[5]; }
int16_t tax_codes() { return g_handles[6]; }
int16_t layouts() { return g_handles[7]; }

int16_t enter(int16_t section, int16_t line) {
    int16_t position = 0;
    return ut_form_enter(section, line, &position);
}

bool is_letter(const char* text, char letter) { return text[0] == letter && text[1] == '\0'; }

int32_t station_record() { return ar_quick_edit_layout_record(ut_service(SVC_STATION, {})); }

void show_screen(Screen screen) {
    if (g_edit.screen == screen) return;
    g_edit.screen = screen;
    ut_scr_heading(HEADING_DRAW);
    ut_form_draw(screen == Screen::SPECIFY ? SPECIFY_SCREEN : EDIT_SCREEN);
    if (screen == Screen::SPECIFY) ar_field_list_first_page(g_fields);
}

// ---- Specify ------------------------------------------------------------------------------

void show_position(const QuickEditLayout& layout, int16_t i) {
    if (layout.field[i] == 0) g_number_text[0] = '\0';
    else ut_fmt_sprintf(g_number_text, "%d", static_cast<int>(layout.field[i]));
    g_mode_text[0] = layout.mode[i];
    g_mode_text[1] = '\0';
    std::strcpy(g_name_text, ar_quick_edit_field_name(layout.field[i]));
    ut_form_show_all(SECTION_FIELD_NUMBER, i);
    ut_form_show_all(SECTION_MODE, i);
    ut_form_show_all(SECTION_NAME, i);
}

void blank_position(int16_t i) {
    ut_form_blank(SECTION_FIELD_NUMBER, i);
    ut_form_blank(SECTION_MODE, i);
    ut_form_blank(SECTION_NAME, i);
}

void blank_specify_lines() {
    for (int16_t i = 1; i <= QUICK_EDIT_POSITIONS; ++i) blank_position(i);
}

// The end of the layout at position `from` (19 after the last): the rest emptied, then
// confirmed and written.
void end_layout(QuickEditLayout& layout, int16_t from) {
    for (int16_t i = from; i <= QUICK_EDIT_POSITIONS; ++i) {
        layout.field[i] = 0;
        layout.mode[i] = '\0';
        blank_position(i);
    }
    if (g_edit.sure != 'Y' || ut_msg_confirm() == 1) ar_quick_edit_write_layout(layouts(), station_record(), layout);
    blank_specify_lines();
}

}  // namespace

void ar_quick_edit_show_fields() { ar_field_list_next_page(g_fields); }

int16_t ar_quick_edit_specify() {
    enum Step { NUMBER, MODE };
    show_screen(Screen::SPECIFY);
    QuickEditLayout layout;
    if (ar_quick_edit_read_layout(layouts(), station_record(), layout)) {
        for (int16_t i = 1; i <= QUICK_EDIT_POSITIONS; ++i)
            if (layout.field[i] != 0) show_position(layout, i);
    }
    int16_t i = 1;
    Step step = NUMBER;
    for (;;) {
        if (step == NUMBER) {
            show_position(layout, i);
            if (enter(SECTION_FIELD_NUMBER, i) == EDIT_BACK) {
                if (i == 1) {
                    blank_specify_lines();
                    return 0;
                }
                --i;
                step = i == 1 ? NUMBER : MODE;  // position 1's mode is fixed
                continue;
            }
            if (is_letter(g_number_text, 'R')) {
                ar_quick_edit_show_fields();
                continue;
            }
            if (is_letter(g_number_text, 'Q')) {
                end_layout(layout, i);
                return 0;
            }
            int32_t field = 0;
            const bool number = ut_num_parse(g_number_text, &field, 'L') == 0 && !ut_str_blank(g_number_text);
            if (i == 1 && !(number && ar_quick_edit_is_key_field(field))) {
                ut_msg_show(LOC_NONE, MSG_NOT_A_KEY_FIELD);
                continue;
            }
            if (i > 1 && !(number && field >= 2 && field <= QUICK_EDIT_FIELD_COUNT)) {
                ut_msg_show(LOC_NONE, MSG_INVALID_ENTRY);
                continue;
            }
            layout.field[i] = static_cast<uint8_t>(field);
            step = MODE;
            continue;
        }
        if (i == 1) {
            layout.mode[1] = QUICK_EDIT_SHOW;
        } else {
            g_mode_text[0] = layout.mode[i];
            g_mode_text[1] = '\0';
            if (enter(SECTION_MODE, i) == EDIT_BACK) {
                step = NUMBER;
                continue;
            }
            layout.mode[i] = g_mode_text[0];
        }
        show_position(layout, i);
        if (++i > QUICK_EDIT_POSITIONS) {
            end_layout(layout, i);
            return 0;
        }
        step = NUMBER;
    }
}

namespace {

// ---- Edit -----------------------------------------------------------------------------------

KeyChoice key_choice(int field) {
    switch (field) {
    case 2: return {8, 2, 34, CU_NAME};
    case 8: return {9, 3, 20, CU_TELEPHONE};
    default: return {7, 1, 10, CU_NUMBER};
    }
}
int key_slot(int field) { return field == 2 ? 1 : field == 8 ? 2 : 0; }

void blank_edit_lines() {
    for (int16_t i = 1; i <= QUICK_EDIT_POSITIONS; ++i) {
        ut_form_blank(SECTION_LAYOUT, i);
        ut_form_blank(SECTION_WIDEST_VALUE, i);
    }
}

void show_layout(const QuickEditLayout& layout) {
    ut_form_bind('S', SECTION_LAYOUT, VALUE, g_mode_text);
    ut_form_bind('S', SECTION_LAYOUT, SECOND_VALUE, g_name_text);
    for (int16_t i = 1; i <= QUICK_EDIT_POSITIONS; ++i) {
        if (layout.field[i] == 0) continue;
        g_mode_text[0] = layout.mode[i];
        g_mode_text[1] = '\0';
        std::strcpy(g_name_text, ar_quick_edit_field_name(layout.field[i]));
        ut_form_show_all(SECTION_LAYOUT, i);
    }
}

void show_customer(const QuickEditLayout& layout) {
    for (int16_t i = 1; i <= QUICK_EDIT_POSITIONS; ++i) {
        const int field = layout.field[i];
        if (field == 0) continue;
        // The customer number is shown where its key was typed.
        if (field == 1) ut_fld_get(SECTION_DATA, CU_NUMBER, g_key_text, customers());
        ut_form_show_all(ar_quick_edit_field_section(field), i);
    }
}

// Whether a code of a customer names a record in use of its code file (0 names the header,
// which is in use unless the file carries the deleted marker there).
bool names_a_code(int32_t code, int32_t count, int16_t file) {
    return code >= 0 && code <= count && ut_rec_is_deleted(code, file) == SR_RECORD_IN_USE;
}

bool passes_code_check(int16_t section) {
    if (section == SECTION_SALESPERSON) {
        int16_t salesperson = 0;
        ut_fld_get(SECTION_DATA, CU_SALESPERSON, &salesperson, customers());
        return names_a_code(salesperson, g_edit.salespersons, salespersons());
    }
    if (section >= FIRST_TAX_CODE_SECTION && section <= LAST_TAX_CODE_SECTION) {
        uint8_t code = 0;
        ut_fld_get(SECTION_DATA, static_cast<uint16_t>(CU_TAX_AREA_1 + section - FIRST_TAX_CODE_SECTION), &code, customers());
        return names_a_code(code, g_edit.tax_codes, tax_codes());
    }
    return true;
}

}  // namespace

int16_t ar_quick_edit_select(const QuickEditLayout& layout, int32_t* customer) {
    const KeyChoice choice = key_choice(layout.field[1]);
    const int16_t index = g_handles[choice.handle_at];
    uint8_t* last_key = g_edit.last_keys[key_slot(layout.field[1])];
    ut_form_bind('S', choice.section, choice.data_number, g_key_text);
    for (;;) {
        std::strcpy(g_key_text, g_edit.shown_key);
        g_look_selected_record = 0;
        if (enter(choice.section, 1) == EDIT_BACK) return EDIT_BACK;
        // The key of the customer shown, taken as it stands, steps on as a blank one does;
        // typed again, it asks for that customer.
        const bool offered = !ut_edit_typed() && std::strcmp(g_key_text, g_edit.shown_key) == 0;
        const bool blank = ut_str_blank(g_key_text) != 0 || offered;
        int32_t record = g_look_selected_record;
        if (record == 0 && blank) {
            record = ut_key_find(last_key, choice.length, KEY_NEXT, index);
        } else if (record == 0) {
            uint8_t key[KEY_MAX_LENGTH] = {};
            const size_t typed = strnlen(g_key_text, static_cast<size_t>(choice.length));
            std::memcpy(key, g_key_text, typed);
            record = ut_key_find(key, static_cast<int16_t>(typed), KEY_EXACT, index);
            if (record > 0) std::memcpy(last_key, key, static_cast<size_t>(choice.length));
        }
        if (record <= 0) {
            ut_msg_show(LOC_NONE, blank ? MSG_CUSTOMER_NOT_FOUND : MSG_NO_SUCH_KEY);
            continue;
        }
        // No scoped guard: the customer chosen stays held after the choice returns, while its
        // values are edited, and the edit lets go of it once it is written or abandoned.
        const int16_t locked = ut_rec_lock(record, customers());
        if (locked != 0) {
            ut_msg_show(LOC_NONE, locked, "");  // the key just typed says which record
            continue;
        }
        const int16_t read = ut_rec_access(SECTION_DATA, &record, customers(), REC_READ);
        if (read != 0) {
            if (read == SR_LOCKED) ut_msg_show(LOC_NONE, read, "");
            ut_rec_unlock(record, customers());
            continue;
        }
        // A customer taken from the look-up list is where a blank key steps on from.
        if (g_look_selected_record != 0) {
            int16_t length = 0;
            ut_fld_pack_key(last_key, record, customers(), index, &length);
        }
        show_customer(layout);
        ut_fld_get(SECTION_DATA, choice.data_number, g_edit.shown_key, customers());
        for (size_t end = std::strlen(g_edit.shown_key); end > 0 && g_edit.shown_key[end - 1] == ' ';) g_edit.shown_key[--end] = '\0';
        *customer = record;
        return 0;
    }
}

int16_t ar_quick_edit_edit() {
    show_screen(Screen::EDIT);
    g_edit.shown_key[0] = '\0';
    QuickEditLayout layout;
    if (!ar_quick_edit_read_layout(layouts(), station_record(), layout)) return ut_msg_show(LOC_NONE, MSG_INVALID_ENTRY);
    show_layout(layout);
    int16_t editable[QUICK_EDIT_POSITIONS];
    int count = 0;
    for (int16_t i = 2; i <= QUICK_EDIT_POSITIONS; ++i)
        if (layout.field[i] != 0 && layout.mode[i] == QUICK_EDIT_EDIT) editable[count++] = i;
    for (;;) {
        int32_t customer = 0;
        if (ar_quick_edit_select(layout, &customer) == EDIT_BACK) {
            blank_edit_lines();
            return 0;
        }
        bool abandoned = false;
        for (int at = 0; at < count;) {
            const int16_t i = editable[at];
            const int16_t section = ar_quick_edit_field_section(layout.field[i]);
            const int16_t result = enter(section, i);
            if (result == EDIT_BACK) {
                if (at == 0) {
                    abandoned = true;
                    break;
                }
                --at;
                continue;
            }
            if (result != 0) continue;  // shown by form entry; the field again
            if (!passes_code_check(section)) {
                ut_msg_show(LOC_NONE, MSG_INVALID_ENTRY);
                continue;
            }
            if (++at == count && g_edit.sure == 'Y' && ut_msg_confirm() == 0) at = 0;
        }
        if (!abandoned && count > 0) ut_rec_access(SECTION_DATA, &customer, customers(), REC_WRITE);
        ut_rec_unlock(customer, customers());
    }
}

int16_t ar_quick_edit_start() {
    ut_prog_identify("TMAR", 21, "02.01", "Quick Edit Values");
    ut_prog_start();
    ut_prog_load_screens();
    g_edit = QuickEdit{};
    std::strcpy(g_sure_item, "Turn Sure Off");
    show_screen(Screen::SPECIFY);
    ut_dict_open_files(g_program.application, g_program.company, g_requests);

    FileHeader header{};
    if (ut_rec_read_header(&header, salespersons()) == 0) g_edit.salespersons = header.capacity;
    if (ut_rec_read_header(&header, tax_codes()) == 0) g_edit.tax_codes = header.capacity;
    int32_t control = 0;
    uint8_t decimals[2] = {2, 2};
    if (ut_rec_access(SECTION_CONTROL, &control, customers(), REC_READ_WAIT) == 0) {
        ut_fld_get(SECTION_CONTROL, CH_AMOUNT_DECIMALS, &decimals[0], customers());
        ut_fld_get(SECTION_CONTROL, CH_SECONDARY_DECIMALS, &decimals[1], customers());
    }
    ut_form_set_decimals(decimals);
    char count[12];
    ut_fmt_sprintf(count, "%ld", g_edit.salespersons);
    ut_form_set_range(SECTION_SALESPERSON, CU_SALESPERSON, "0", count);
    ut_form_bind('S', SECTION_FIELD_NUMBER, VALUE, g_number_text);
    ut_form_bind('S', SECTION_MODE, VALUE, g_mode_text);
    ut_form_bind('S', SECTION_NAME, VALUE, g_name_text);

    const char* const items[] = {nullptr, "Specify", "Edit", g_sure_item};
    for (;;) {
        switch (ut_menu_select(items, 3, MENU_QUIT_TO_MODULE_MENU)) {
        case 1: ar_quick_edit_specify(); break;
        case 2: ar_quick_edit_edit(); break;
        case 3:
            g_edit.sure = g_edit.sure == 'Y' ? 'N' : 'Y';
            std::strcpy(g_sure_item, g_edit.sure == 'Y' ? "Turn Sure Off" : "Turn Sure On");
            break;
        default: break;
        }
    }
}
