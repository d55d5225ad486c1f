// Program 17, Post Charges: the entry of the program table. It starts the program, opens the
// receivables files, hands the company's decimals to the screen, binds the entry's values to
// the screen groups and runs the document loop for the mode chosen, until Quit.
#include <cstring>

#include "data/field.h"
#include "data/record.h"
#include "form/form.h"
#include "form/form_draw.h"
#include "host/program.h"
#include "host/start.h"
#include "layout/layout.h"
#include "layout/layout_record.h"
#include "menu/heading.h"
#include "menu/menu.h"
#include "posting/charge_entry.h"
#include "posting/key_group.h"
#include "posting/programs.h"
#include "posting/receipt_step.h"
#include "receivables/invoice_step.h"
#include "screen/editor.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "window/look.h"

namespace {

// The state of one run: cleared when the program starts.
ChargeEntry g_entry;
char g_detail_text[2];  // the detail code as group 15 edits it: one character, blank for none
uint8_t g_decimals[2];  // table entry 1: amounts, entry 2: secondary amounts

int16_t g_handles[12];
FileRequest g_requests[] = {
    {CUSTOMER_FILE, 0, 0, &g_handles[0]},          {CUSTOMER_NUMBER_INDEX, 0, 0, &g_handles[1]},
    {CUSTOMER_NAME_INDEX, 0, 0, &g_handles[2]},    {CUSTOMER_TELEPHONE_INDEX, 0, 0, &g_handles[3]},
    {OPEN_ITEM_FILE, 0, 0, &g_handles[4]},         {ITEM_TRANSACTION_FILE, 0, 0, &g_handles[5]},
    {SALESPERSON_FILE, 0, 0, &g_handles[6]},       {DETAIL_CODE_FILE, 0, 0, &g_handles[7]},
    {CLASS_FILE, 0, 0, &g_handles[8]},             {TAX_CODE_FILE, 0, 0, &g_handles[9]},
    {POSTING_JOURNAL_FILE, 0, 0, &g_handles[10]},  {JOURNAL_KIND_INDEX, 0, 0, &g_handles[11]},
    {0, 0, 0, nullptr},
};

// Leaving the program in the middle of a document (through the abort prompt) still journals
// the document's tax lines, which wait in the tax slots until the document ends.
void journal_waiting_tax_lines() { ar_flush_tax_slots(g_entry.posting); }

// The line's number, shown first on the line's row: rows are used again after the ninth line.
constexpr uint16_t LINE_NUMBER_VALUE = 2;

bool is_key_group(int16_t group) { return group >= GROUP_KEY_FIRST && group < GROUP_KEY_FIRST + KEY_SELECTORS; }
bool is_line_group(int16_t group) { return group >= GROUP_LINE_TYPE && group <= GROUP_CONFIRM; }
int16_t occurrence_of(int16_t group, int16_t line) { return is_line_group(group) ? line : 0; }

void detail_code_to_text(const ChargeEntry& entry) {
    g_detail_text[0] = entry.detail_code == 0 ? '\0' : static_cast<char>(entry.detail_code);
    g_detail_text[1] = '\0';
}

int16_t form_edit(ChargeEntry& entry, int16_t group, int16_t line) {
    if (is_key_group(group)) return ar_edit_key_group(group, entry.key_entry, sizeof entry.key_entry, &entry.picked_record);
    if (group == GROUP_DETAIL_CODE) detail_code_to_text(entry);
    int16_t position = 0;
    const int16_t result = ut_form_enter(group, occurrence_of(group, line), &position);
    if (group == GROUP_DETAIL_CODE) entry.detail_code = g_detail_text[0] == ' ' ? 0 : static_cast<uint8_t>(g_detail_text[0]);
    return result;
}

void form_show(ChargeEntry& entry, int16_t group, int16_t line) {
    if (group == GROUP_DETAIL_CODE) detail_code_to_text(entry);
    ut_form_show_all(group, occurrence_of(group, line));
}

void form_blank(ChargeEntry&, int16_t group, int16_t line) {
    const uint8_t* header = ut_form_find(group, SCREEN_KIND_HEADER);
    if (header == nullptr) {
        ut_form_blank(group, occurrence_of(group, line));
        return;
    }
    // A section with a rectangle of its own (the year question) is erased as a whole.
    for (int16_t row = header[SCR_ROW]; row <= header[SCR_HEADER_LAST_ROW]; ++row) ut_scr_clear_line(row);
}

void form_draw(int16_t screen) { ut_form_draw(screen); }

const ChargeScreen FORM_SCREEN = {form_edit, form_show, form_blank, form_draw};

void bind_values(ChargeEntry& e) {
    ut_form_bind('S', GROUP_KEY_FIRST, CU_NUMBER, e.key_entry);
    ut_form_bind('S', GROUP_KEY_FIRST + 1, CU_NAME, e.key_entry);
    ut_form_bind('S', GROUP_KEY_FIRST + 2, CU_TELEPHONE, e.key_entry);
    ut_form_bind('S', GROUP_BALANCE, CU_BALANCE, &e.posting.balance);
    ut_form_bind('S', GROUP_REFERENCE, OI_REFERENCE, e.reference);
    ut_form_bind('S', GROUP_TOTAL, OI_AMOUNT, &e.posting.document_total);
    ut_form_bind('S', GROUP_LINE_TYPE, IT_LINE_TYPE, e.type_text);
    ut_form_bind('S', GROUP_LINE_TYPE, LINE_NUMBER_VALUE, &e.posting.line_number);
    ut_form_bind('S', GROUP_TAX_CODE, IT_CODE, &e.tax_code);
    ut_form_bind('S', GROUP_CLASS, IT_CLASS, &e.class_number);
    ut_form_bind('S', GROUP_SALESPERSON, IT_SALESPERSON, &e.salesperson);
    ut_form_bind('S', GROUP_DETAIL_CODE, IT_DETAIL_CODE, g_detail_text);
    ut_form_bind('S', GROUP_SECONDARY, IT_SECONDARY_AMOUNT, &e.secondary);
    ut_form_bind('S', GROUP_AMOUNT, IT_AMOUNT, &e.amount);
    ut_form_bind('S', GROUP_CONFIRM, 1, e.confirmation);
    ut_form_bind('S', GROUP_TAX_TOTAL, 1, &e.posting.tax_total);
    ut_form_bind('S', GROUP_YEAR, 1, e.year_choice);
}

}  // namespace

int16_t ar_post_charges_start() {
    std::strcpy(g_program.application, "TMAR");
    std::strcpy(g_program.version, "02.02");
    std::strcpy(g_program.title, "Post Charges");
    g_program.program = 17;
    ut_prog_start();
    ut_prog_load_screens();
    ut_scr_heading(HEADING_DRAW);
    ut_form_draw(1);

    g_entry = ChargeEntry{};
    ut_dict_open_files(g_program.application, g_program.company, g_requests);
    PostingContext& posting = g_entry.posting;
    posting.files = {g_handles[0], g_handles[4], g_handles[5], g_handles[10]};
    for (int k = 0; k < KEY_SELECTORS; ++k) g_entry.index[k] = g_handles[1 + k];
    // A line or a payment application that a station (this one, before it was restarted) was
    // killed in is finished before the operator keys anything.
    ar_register_step_finishers();
    ar_register_payment_finishers();
    ut_step_recover(posting.files.customer);
    g_entry.code_files[CODE_SALESPERSON] = g_handles[6];
    g_entry.code_files[CODE_DETAIL] = g_handles[7];
    g_entry.code_files[CODE_CLASS] = g_handles[8];
    g_entry.code_files[CODE_TAX] = g_handles[9];

    int32_t control = 0;
    uint8_t decimals[2] = {2, 2};
    if (ut_rec_access(SECTION_CONTROL, &control, posting.files.customer, REC_READ_WAIT) == 0) {
        ut_fld_get(SECTION_CONTROL, CH_AMOUNT_DECIMALS, &decimals[0], posting.files.customer);
        ut_fld_get(SECTION_CONTROL, CH_SECONDARY_DECIMALS, &decimals[1], posting.files.customer);
    }
    posting.line.amount_decimals = decimals[0];
    posting.line.secondary_decimals = decimals[1];
    g_decimals[0] = decimals[0];
    g_decimals[1] = decimals[1];
    ut_form_set_decimals(g_decimals);
    ar_read_files_in_use(g_entry);
    bind_values(g_entry);
    ut_prog_at_end(journal_waiting_tax_lines);

    static const char* const MODES[] = {nullptr, "Post Invoices", "Returned Check"};
    for (;;) {
        const int16_t choice = ut_menu_select(MODES, 2, MENU_QUIT_TO_MODULE_MENU);
        posting.mode = static_cast<uint8_t>(choice - 1);
        ar_post_charges_document_loop(g_entry, FORM_SCREEN);
    }
}
