// Payments for the posting tests: invoices to pay, a payment context on a station's files,
// the applications as the entry presets them, and the chains read back.
#pragma once

#include <cstdint>
#include <vector>

#include "posting/posting_support.h"
#include "posting/receipt_posting.h"

namespace posting_test {

InvoiceLine line(double amount, uint8_t type = LINE_TAXABLE_MERCHANDISE);
// An invoice of one merchandise line and, when given, a freight line; its open item.
int32_t invoice(Station& station, int32_t customer, const char* reference, const char* date, double amount, double freight = 0);
// A payment of `amount` received on `date`, not applied yet.
ReceiptContext payment(Station& station, int32_t customer, const char* date, double amount, uint8_t type = PAYMENT_CHECK);
// The application to an item, or on account, as the entry presets it.
void apply_to(ReceiptContext& c, int32_t item, char discount_base = 'Y');
void on_account(ReceiptContext& c);
// Posts the application and takes it off the remaining amount.
int16_t post(ReceiptContext& c);
// The transactions of an item, the items of a customer, in chain order.
std::vector<int32_t> chain_of(Station& station, int32_t item);
std::vector<int32_t> items_of(Station& station, int32_t customer);
// An invoice whose balance went below zero (its lines' amounts as credits), with the
// customer's balance and the open-item total following it.
int32_t debit_balanced_invoice(Station& station, int32_t customer);
int journal_records_of(Station& station, const std::string& reference);

}  // namespace posting_test
