// The list of a customer's open items in rows 1-9 of program 18, page by page, and the
// customer look-up with the program's own key buffers.
#include <algorithm>

#include "data/field.h"
#include "data/record.h"
#include "posting/payment_entry.h"
#include "posting/record_update.h"

namespace {

int16_t read_item(int32_t item, int16_t items) { return ut_rec_access(SECTION_DATA, &item, items, REC_READ_WAIT); }

bool is_deposit_kind(uint8_t kind) { return kind == KIND_DEPOSIT_ACCOUNT || kind == KIND_DEPOSIT_INVOICE; }
bool is_credit_kind(uint8_t kind) { return kind >= KIND_DEPOSIT_ACCOUNT && kind <= KIND_PAYMENT_INVOICE; }

// The row of one item: its kind label first; the amounts of a credit shown as the negative
// amounts they are to the customer (the buffer is changed for the display only).
void show_row(PaymentEntry& entry, const PaymentScreen& screen, int16_t row) {
    const int16_t items = entry.receipt.files.open_item;
    if (entry.rows[row] == 0 || read_item(entry.rows[row], items) != 0) {
        screen.blank(entry, GROUP_ITEM_ROW, row);
        return;
    }
    const uint8_t kind = ar_get_byte(OI_KIND, items);
    ar_copy_text(entry.row_kind, sizeof entry.row_kind, kind < 8 ? OPEN_ITEM_KIND_LABELS[kind] : "???");
    const int16_t decimals = entry.receipt.amount_decimals;
    for (uint16_t field : {OI_AMOUNT, OI_BALANCE}) {
        const double stored = ar_get_double(field, items);
        const double shown = ar_shown_amount(is_credit_kind(kind) ? -stored : stored, decimals);
        ut_fld_put(SECTION_DATA, field, &shown, items);
    }
    screen.show(entry, GROUP_ITEM_ROW, row);
}

}  // namespace

void ar_show_item_list(PaymentEntry& entry, const PaymentScreen& screen, ListMode mode, int32_t keep) {
    const int16_t items = entry.receipt.files.open_item;
    const int16_t customers = entry.receipt.files.customer;
    int32_t next = 0;
    if (entry.rows[LIST_ROWS] != 0 && read_item(entry.rows[LIST_ROWS], items) == 0) next = ar_get_long(CHAIN_NEXT, items);
    if (next == 0) {
        int32_t customer = entry.receipt.customer;
        if (ut_rec_access(SECTION_DATA, &customer, customers, REC_READ_WAIT) == 0) next = ar_get_long(CU_FIRST_ITEM, customers);
    }
    std::fill(std::begin(entry.rows), std::end(entry.rows), 0);
    // A chain that comes round to an item met before, or names a record that cannot be read,
    // ends the page.
    ChainWalk walk;
    int row = 1;
    while (next > 0 && row <= LIST_ROWS && walk.goes_on(next)) {
        if (read_item(next, items) != 0) break;
        if (mode != ListMode::REAPPLY || !is_deposit_kind(ar_get_byte(OI_KIND, items))) entry.rows[row++] = next;
        next = ar_get_long(CHAIN_NEXT, items);
    }
    if (mode == ListMode::AFTER_APPLICATION && keep != 0 && std::find(entry.rows + 1, entry.rows + LIST_ROWS + 1, keep) == entry.rows + LIST_ROWS + 1)
        entry.rows[row <= LIST_ROWS ? row : LIST_ROWS] = keep;
    for (int16_t r = 1; r <= LIST_ROWS; ++r) show_row(entry, screen, r);
    ut_fld_clear_section(SECTION_DATA, items);
}

int16_t ar_select_payment_customer(PaymentEntry& entry, const PaymentScreen& screen) {
    CustomerLookup lookup;
    lookup.customers = entry.receipt.files.customer;
    lookup.index = entry.index;
    lookup.key_selector = &entry.key_selector;
    lookup.key_buffers = &entry.key_buffers[0][0];
    lookup.buffer_size = PAYMENT_KEY_BUFFER_SIZE;
    lookup.key_entry = entry.key_entry;
    lookup.picked_record = &entry.picked_record;
    lookup.read_letter = REC_READ_WAIT;
    const LookupScreen look_screen{[&](int16_t group) { return screen.edit(entry, group); },
                                   [&] { screen.blank(entry, GROUP_PAYMENT_CUSTOMER, 0); }};
    int32_t customer = 0;
    const int16_t selected = ar_select_customer(lookup, look_screen, &customer);
    if (selected != 0) return selected;
    entry.receipt.customer = customer;
    entry.receipt.customer_held = true;
    entry.reapply.customer = customer;
    entry.reapply.customer_held = true;
    screen.show(entry, GROUP_PAYMENT_CUSTOMER, 0);
    return 0;
}
