// Program 18, Post Payments: the entry of the program table. It starts the program, opens
// the receivables files, hands the company's decimals to the screen, binds the entry's
// values to the screen groups and runs Payments, Reapply or Deposit, until Quit.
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
#include "menu/message.h"
#include "posting/key_group.h"
#include "posting/payment_entry.h"
#include "posting/programs.h"
#include "posting/receipt_step.h"
#include "receivables/invoice_step.h"
#include "screen/editor.h"
#include "screen/screen.h"
#include "sys/date.h"

namespace {

// The state of one run: cleared when the program starts.
PaymentEntry g_entry;
uint8_t g_decimals[2];  // table entry 1: amounts, entry 2: secondary amounts

// Positions matter: 0 is the customer file, 1-3 its key indexes in selector order, 4-6 the files
// that are posted to. The start routine picks handles out by these numbers.
int16_t g_handles[8];
// No count is passed when the files are opened, so the null entry has to stay last.
FileRequest g_requests[] = {
    {CUSTOMER_FILE, 0, 0, &g_handles[0]},         {CUSTOMER_NUMBER_INDEX, 0, 0, &g_handles[1]},
    {CUSTOMER_NAME_INDEX, 0, 0, &g_handles[2]},   {CUSTOMER_TELEPHONE_INDEX, 0, 0, &g_handles[3]},
    {OPEN_ITEM_FILE, 0, 0, &g_handles[4]},        {ITEM_TRANSACTION_FILE, 0, 0, &g_handles[5]},
    {POSTING_JOURNAL_FILE, 0, 0, &g_handles[6]},  {JOURNAL_KIND_INDEX, 0, 0, &g_handles[7]},
    {0, 0, 0, nullptr},
};

// With the first key group at 2 and three selectors, groups 2, 3 and 4 pass.
bool is_key_group(int16_t group) { return group >= GROUP_KEY_FIRST && group < GROUP_KEY_FIRST + KEY_SELECTORS; }

// Key groups bypass form entry because the look-up needs KEY_SWITCH and the picked record back.
// The other groups reach their values through the addresses bound in bind_values, not through
// `entry`.
int16_t form_edit(PaymentEntry& entry, int16_t group) {
    if (is_key_group(group)) return ar_edit_key_group(group, entry.key_entry, sizeof entry.key_entry, &entry.picked_record);
    int16_t position = 0;
    return ut_form_enter(group, 0, &position);
}

void form_show(PaymentEntry&, int16_t group, int16_t row) { ut_form_show_all(group, row); }

// A group with a header ignores `row` and loses its whole rectangle; one without is blanked for
// that row alone.
void form_blank(PaymentEntry&, int16_t group, int16_t row) {
    const uint8_t* header = ut_form_find(group, SCREEN_KIND_HEADER);
    if (header == nullptr) {
        ut_form_blank(group, row);
        return;
    }
    // A section with a rectangle of its own (the texts of a mode, a payment's detail) is
    // erased as a whole.
    const auto width = static_cast<int16_t>(header[SCR_HEADER_LAST_COLUMN] - header[SCR_COLUMN] + 1);
    // Both edge columns belong to the rectangle, hence the + 1 in the width: columns 5 to 14 make
    // 10.
    for (int16_t r = header[SCR_ROW]; r <= header[SCR_HEADER_LAST_ROW]; ++r) ut_scr_printf_at(r, header[SCR_COLUMN], 0, "%*r", width, ' ');
}

void form_draw(int16_t screen) { ut_form_draw(screen); }

// Any answer other than 1 counts as no.
bool form_confirm() { return ut_msg_confirm() == 1; }

// The order must follow the members of PaymentScreen. form_show and form_blank have the same
// signature, so swapping them would still compile.
const PaymentScreen FORM_SCREEN = {form_edit, form_show, form_blank, form_draw, form_confirm};

// The screen works on these addresses directly, so the entry bound here must outlive every form
// call; g_entry is static for that reason.
void bind_values(PaymentEntry& e) {
    // The three key groups share one text, which the look-up clears before each edit.
    ut_form_bind('S', GROUP_KEY_FIRST, CU_NUMBER, e.key_entry);
    ut_form_bind('S', GROUP_KEY_FIRST + 1, CU_NAME, e.key_entry);
    ut_form_bind('S', GROUP_KEY_FIRST + 2, CU_TELEPHONE, e.key_entry);
    ut_form_bind('S', GROUP_CHECK_TEXT, 1, e.check_text);
    ut_form_bind('S', GROUP_CARD_TEXT, 1, e.card_text);
    ut_form_bind('S', GROUP_DEPOSIT_TEXT, 1, e.deposit_text);
    ut_form_bind('S', GROUP_PAYMENT_TYPE, 1, e.type_text);
    ut_form_bind('S', GROUP_PAYMENT_AMOUNT, 1, &e.amount);
    ut_form_bind('S', GROUP_PAYMENT_AMOUNT, 2, &e.date);
    ut_form_bind('S', GROUP_REMAINING, 1, &e.remaining);
    ut_form_bind('S', GROUP_ITEM_SELECTION, 1, e.selection);
    ut_form_bind('S', GROUP_CREDIT_REFERENCE, 1, e.reference);
    ut_form_bind('S', GROUP_CREDIT_DESCRIPTION, 1, e.description);
    ut_form_bind('S', GROUP_CREDIT_DESCRIPTION, 2, e.extra);
    ut_form_bind('S', GROUP_APPLIED, 1, &e.applied);
    ut_form_bind('S', GROUP_DISCOUNT, 1, &e.discount);
    ut_form_bind('S', GROUP_TOTAL_CREDIT, 1, &e.total);
    // One buffer serves all nine rows, so a row's label has to be set just before that row is
    // shown.
    ut_form_bind('S', GROUP_ITEM_ROW, 1, e.row_kind);
    ut_form_bind('S', GROUP_SOURCE_SELECTION, 1, e.source_selection);
    ut_form_bind('S', GROUP_SOURCE_REFERENCE, 1, e.source_reference);
    ut_form_bind('S', GROUP_TARGET_SELECTION, 1, e.target_selection);
    ut_form_bind('S', GROUP_TARGET_REFERENCE, 1, e.target_reference);
    ut_form_bind('S', GROUP_REAPPLY_DESCRIPTION, 1, e.reapply_description);
    ut_form_bind('S', GROUP_REAPPLY_AMOUNT, 1, &e.reapply_amount);
    ut_form_bind('S', GROUP_DISCOUNT_OFFER, 1, &e.discount_available);
    ut_form_bind('S', GROUP_DISCOUNT_OFFER, 2, &e.discount_date);
}

}  // namespace

// Order counts here: the entry is reset before handles and settings go into it, files are open
// before recovery and the control record need them, and values are bound before the first menu
// choice. The menu loop has no exit of its own; Quit leaves from inside ut_menu_select.
int16_t ar_post_payments_start() {
    std::strcpy(g_program.application, "TMAR");
    std::strcpy(g_program.version, "02.03");
    std::strcpy(g_program.title, "Post Payments");
    g_program.program = 18;
    ut_prog_start();
    ut_prog_load_screens();
    ut_scr_heading(HEADING_DRAW);
    ut_form_draw(1);

    // The reset also empties the remembered keys and puts the key selector back to 1.
    g_entry = PaymentEntry{};
    // Two bytes: the dot and its terminator.
    std::memcpy(g_date_entry, ".", 2);
    ut_date_check();
    g_entry.today = ut_date_to_days(g_date_entry);
    ut_dict_open_files(g_program.application, g_program.company, g_requests);
    // Handles 1-3 are skipped: the key indexes go to the look-up through g_entry.index instead.
    const PostingFiles files{g_handles[0], g_handles[4], g_handles[5], g_handles[6]};
    g_entry.receipt.files = files;
    g_entry.reapply.files = files;
    g_entry.receipt.customer_index = g_handles[1];
    // A payment application or a line that a station (this one, before it was restarted) was
    // killed in is finished before the operator keys anything.
    ar_register_step_finishers();
    // Both sets of finishers are registered before recovery runs, as the interrupted step may be
    // of either kind.
    ar_register_payment_finishers();
    ut_step_recover(files.customer);
    for (int k = 0; k < KEY_SELECTORS; ++k) g_entry.index[k] = g_handles[1 + k];

    int32_t control = 0;
    // These defaults, and the Y below, stand when the control record cannot be read.
    uint8_t decimals[2] = {2, 2};
    char base[2] = "Y";
    if (ut_rec_access(SECTION_CONTROL, &control, files.customer, REC_READ_WAIT) == 0) {
        ut_fld_get(SECTION_CONTROL, CH_AMOUNT_DECIMALS, &decimals[0], files.customer);
        ut_fld_get(SECTION_CONTROL, CH_SECONDARY_DECIMALS, &decimals[1], files.customer);
        ut_fld_get(SECTION_CONTROL, CH_DISCOUNT_BASE, base, files.customer);
    }
    g_entry.discount_base = base[0];
    // Receipts and reapplications round amounts alike; the secondary decimals go to the screen
    // table only.
    g_entry.receipt.amount_decimals = decimals[0];
    g_entry.reapply.amount_decimals = decimals[0];
    g_decimals[0] = decimals[0];
    g_decimals[1] = decimals[1];
    ut_form_set_decimals(g_decimals);
    bind_values(g_entry);

    // Choices count from 1, so entry 0 is a filler.
    static const char* const MODES[] = {nullptr, "Payments", "Reapply", "Deposit"};
    for (;;) {
        const int16_t choice = ut_menu_select(MODES, 3, MENU_QUIT_TO_MODULE_MENU);
        if (choice == 2) {
            ar_reapply(g_entry, FORM_SCREEN);
        } else {
            // Choice 1 runs with deposit mode off and choice 3 with it on. The loop does not reset
            // g_entry between modes.
            ar_receive(g_entry, FORM_SCREEN, choice == 3);
        }
    }
}
