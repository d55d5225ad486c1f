// The start of a document of invoice entry: the customer it is for, its dates from the
// customer's terms, and what a keyed line puts into the posting context.
#include <cstdio>
#include <cstring>

#include "base/number.h"
#include "data/field.h"
#include "data/record.h"
#include "receivables/invoice_posting.h"
#include "sys/date.h"

namespace {

// The last day of the date's month; December 2099 ends on the last date there is.
int32_t last_day_of_month(int32_t date) {
    const int32_t next_month = ut_date_first_of_next_month(date);
    return next_month == 0 ? DATE_LAST_DAY : next_month - 1;
}

// base + days, the base being the last day of the month when the terms say "first of month".
int32_t terms_date(int32_t date, uint16_t days_field, uint16_t flag_field, int16_t customers) {
    int16_t days = 0;
    // One character and its terminator.
    char flag[2] = "";
    ut_fld_get(SECTION_DATA, days_field, &days, customers);
    ut_fld_get(SECTION_DATA, flag_field, flag, customers);
    // With 10 days, 10 March gives 20 March; with the flag at Y the days count from 31 March and
    // give 10 April.
    const int32_t base = flag[0] == 'Y' ? last_day_of_month(date) : date;
    return base + days;
}

}  // namespace

// On a failed read the context keeps the customer it had.
int16_t ar_load_customer(PostingContext& context, int32_t customer) {
    const int16_t read = ut_rec_access(SECTION_DATA, &customer, context.files.customer, REC_READ_WAIT);
    if (read != 0) return read;
    ar_take_customer(context, customer);
    return 0;
}

// Expects that customer's record in the customer buffer already; the number is taken as given,
// without a read.
void ar_take_customer(PostingContext& context, int32_t customer) {
    context.customer = customer;
    ut_fld_get(SECTION_DATA, CU_CREDIT_LIMIT, &context.credit_limit, context.files.customer);
    // Only a starting value: ar_update_customer_totals replaces it after each line with the
    // balance read under the lock.
    ut_fld_get(SECTION_DATA, CU_BALANCE, &context.balance, context.files.customer);
}

// Needs the customer in its buffer for the terms. The dates go into the open-item buffer only; the
// record itself is written elsewhere.
void ar_set_due_dates(PostingContext& context, int32_t date) {
    const int16_t items = context.files.open_item;
    const int16_t customers = context.files.customer;
    const int32_t due = terms_date(date, CU_PAYMENT_DAYS, CU_PAYMENT_FIRST_OF_MONTH, customers);
    const int32_t discount = terms_date(date, CU_DISCOUNT_DAYS, CU_DISCOUNT_FIRST_OF_MONTH, customers);
    ut_fld_put(SECTION_DATA, OI_DATE, &date, items);
    ut_fld_put(SECTION_DATA, OI_DUE_DATE, &due, items);
    ut_fld_put(SECTION_DATA, OI_DISCOUNT_DATE, &discount, items);
}

// Copies the customer's discount percent and carrier to the item as well, where ar_write_journal
// later picks up the carrier.
void ar_date_document(PostingContext& context, int32_t date) {
    const int16_t items = context.files.open_item;
    const int16_t customers = context.files.customer;
    ar_set_due_dates(context, date);
    double percent = 0;
    uint8_t carrier = 0;
    ut_fld_get(SECTION_DATA, CU_DISCOUNT_PERCENT, &percent, customers);
    ut_fld_get(SECTION_DATA, CU_CARRIER, &carrier, customers);
    ut_fld_put(SECTION_DATA, OI_DISCOUNT_PERCENT, &percent, items);
    ut_fld_put(SECTION_DATA, OI_CARRIER, &carrier, items);
}

// The customer must be loaded first, since the dates and terms come from its buffer. No record is
// added yet: that waits for the first line.
void ar_start_document(PostingContext& context, const char* reference, int32_t date) {
    const int16_t items = context.files.open_item;
    // Clears before any put, so no field of the item last held in the buffer carries over into the
    // new one.
    ut_fld_clear_section(SECTION_DATA, items);
    std::snprintf(context.reference, sizeof context.reference, "%s", reference);
    ut_fld_put(SECTION_DATA, OI_REFERENCE, context.reference, items);
    ar_date_document(context, date);

    context.open_item = 0;
    // Line number 1 is what makes ar_post_invoice_line create the open item, which then sets
    // context.open_item.
    context.line_number = 1;
    context.tax_code = 0;
    // Without this, a discount on the first line would be judged by the last line of the document
    // before.
    context.previous = MerchandiseLine{};
    context.taxable_subtotal = 0;
    context.document_taxable_total = 0;
    context.tax_total = 0;
    context.document_total = 0;
    ar_clear_tax_slots(context);
}

bool ar_secondary_amount_asked(const PostingContext& context) {
    return context.mode == MODE_POST_INVOICES && context.line_type <= LINE_FREIGHT;
}

// An amount that is not asked for is replaced here. A tax line gets the taxable amount gathered
// since the last tax line: after taxable lines of 100 and 50 it is 150. Other lines get 0.
void ar_preset_secondary_amount(PostingContext& context) {
    if (ar_secondary_amount_asked(context)) return;
    context.line.secondary = context.line_type == LINE_TAX ? context.taxable_subtotal : 0;
}

int16_t ar_post_keyed_line(PostingContext& context, const InvoiceLine& line) {
    context.line_type = line.type;
    context.line.amount = line.amount;
    ut_num_round(&context.line.amount, context.line.amount_decimals, NUM_ROUND_NEAREST);
    context.line.secondary = line.secondary;
    context.class_number = line.class_number;
    context.salesperson = line.salesperson;
    context.detail_code = line.detail_code;
    // Other lines leave the code of the last tax line standing, 0 before the first one, and
    // ar_add_item_transaction stores it with them too.
    if (line.type == LINE_TAX) context.tax_code = line.tax_code;
    context.year_choice = line.year_choice;
    // Must follow the line type, which decides the case, and the keyed secondary amount, which it
    // may overwrite.
    ar_preset_secondary_amount(context);
    return ar_post_invoice_line(context);
}
