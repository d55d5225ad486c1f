/*
 * Sets up payments for the posting tests and reads back what posting left in the files. A test
 * raises a charge with invoice(), opens a payment, presets an application with apply_to() or
 * on_account() and then posts it. The context carries the remaining amount from one application to
 * the next. Presetting and posting are separate steps, so a test can check or change the context
 * in between. The readers follow the stored record chains and do not rely on the context.
 */
#include "posting/receipt_support.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/field.h"
#include "data/record.h"
#include "sys/date.h"

namespace posting_test {

InvoiceLine line(double amount, uint8_t type) {
    InvoiceLine l;
    l.type = type;
    l.amount = amount;
    l.salesperson = 1;
    return l;
}

int32_t invoice(Station& station, int32_t customer, const char* reference, const char* date, double amount, double freight) {
    station.start_document(customer, reference, date);
    EXPECT_EQ(station.post(line(amount)), 0);
    if (freight != 0) {
        EXPECT_EQ(station.post(line(freight, LINE_TAXABLE_FREIGHT)), 0);
    }
    return station.context.open_item;
}

ReceiptContext payment(Station& station, int32_t customer, const char* date, double amount, uint8_t type) {
    ReceiptContext c;
    c.files = station.context.files;
    c.customer_index = station.handle(CUSTOMER_NUMBER_INDEX);
    c.class_file = station.handle(CLASS_FILE);
    c.customer = customer;
    c.payment_type = type;
    c.payment_date = ut_date_to_days(date);
    c.remaining = amount;
    std::strcpy(c.payment_detail, "Check 4711");
    return c;
}

void apply_to(ReceiptContext& c, int32_t item, char discount_base) {
    c.kind = c.deposit_mode ? KIND_DEPOSIT_INVOICE : KIND_PAYMENT_INVOICE;
    // The item must be taken and the discount offered before the preset, which works out the
    // applied amount from both: a balance of 100 with 2 offered gives 98.
    ar_take_charge_item(c, item, discount_base);
    ar_offer_discount(c);
    ar_preset_application(c, false);
}

void on_account(ReceiptContext& c) {
    // Clears the item of an earlier application, since one context may serve several.
    c.charge_item = 0;
    std::strcpy(c.reference, c.deposit_mode ? DEPOSIT_REFERENCE : PAYMENT_REFERENCE);
    // The kind is derived from the reference, so the reference has to be set first.
    c.kind = ar_credit_kind(c.deposit_mode, c.reference);
    ar_preset_application(c, true);
}

int16_t post(ReceiptContext& c) {
    const int16_t result = ar_post_receipt(c);
    // Only the cash counts here, not the discount; a refused posting leaves the remaining amount
    // as it was.
    if (result == 0) c.remaining -= c.applied;
    return result;
}

std::vector<int32_t> chain_of(Station& station, int32_t item) {
    std::vector<int32_t> members;
    // The limit of 50 ends the walk if a damaged chain runs in a circle.
    for (int32_t t = static_cast<int32_t>(station.number(OPEN_ITEM_FILE, item, OI_FIRST_TRANSACTION)); t != 0 && members.size() < 50;
         t = static_cast<int32_t>(station.number(ITEM_TRANSACTION_FILE, t, CHAIN_NEXT)))
        members.push_back(t);
    return members;
}

std::vector<int32_t> items_of(Station& station, int32_t customer) {
    std::vector<int32_t> items;
    for (int32_t i = static_cast<int32_t>(station.number(CUSTOMER_FILE, customer, CU_FIRST_ITEM)); i != 0 && items.size() < 50;
         i = static_cast<int32_t>(station.number(OPEN_ITEM_FILE, i, CHAIN_NEXT)))
        items.push_back(i);
    return items;
}

int journal_records_of(Station& station, const std::string& reference) {
    int count = 0;
    for (int32_t r : station.records(POSTING_JOURNAL_FILE)) count += station.text(POSTING_JOURNAL_FILE, r, JR_REFERENCE) == reference;
    return count;
}

// An invoice whose balance went below zero (its lines' amounts as credits), with the
// customer's balance and the open-item total following it.
int32_t debit_balanced_invoice(Station& station, int32_t customer) {
    station.start_document(customer, "NEG", "03.01.26");
    EXPECT_EQ(station.post(line(50)), 0);
    InvoiceLine tax = line(5, LINE_TAX);
    tax.tax_code = 1;
    EXPECT_EQ(station.post(tax), 0);
    const int32_t item = station.context.open_item;
    // Changes one stored amount: `change` takes the value and gives the new one.
    auto rewrite = [&](uint8_t file, int32_t record, uint16_t field, double (*change)(double), int16_t section = SECTION_DATA) {
        const int16_t handle = station.handle(file);
        ASSERT_EQ(ut_rec_access(section, &record, handle, REC_READ_WAIT), 0);
        double value = 0;
        ut_fld_get(section, field, &value, handle);
        value = change(value);
        ut_fld_put(section, field, &value, handle);
        ASSERT_EQ(ut_rec_access(section, &record, handle, REC_WRITE), 0);
    };
    auto negated = [](double value) { return -value; };
    auto lowered = [](double value) { return value - 110; };  // from 55 to -55
    // The lines of 50 and 5 become -50 and -5, which add up to the item's new -55.
    for (int32_t t : chain_of(station, item)) rewrite(ITEM_TRANSACTION_FILE, t, IT_AMOUNT, negated);
    rewrite(OPEN_ITEM_FILE, item, OI_AMOUNT, lowered);
    rewrite(OPEN_ITEM_FILE, item, OI_BALANCE, lowered);
    // The customer's balance and the open-item total contain the same 55, so they drop by the same
    // 110 and still agree with the item.
    rewrite(CUSTOMER_FILE, customer, CU_BALANCE, lowered);
    rewrite(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL, lowered, SECTION_CONTROL);
    return item;
}

}  // namespace posting_test
