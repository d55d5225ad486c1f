// ar_post_receipt and the record updates of one application of a payment, in the order they
// are made. Records other stations change too (the customer, an item whose neighbours they
// link, record 0 of the open-item file, the card company) are locked and read again before
// they are changed.
#include "posting/receipt_posting.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "base/number.h"
#include "data/field.h"
#include "data/key_index.h"
#include "data/record.h"
#include "host/program.h"
#include "menu/message.h"
#include "posting/receipt_step.h"
#include "posting/record_update.h"
#include "sys/date.h"
#include "sys/messages.h"

namespace {

// Prepares and posts one application of a payment: the credit item and its transactions, the
// customer's balance and the open-item total, then a deposit memo item or a card company
// receivable where the payment type asks for one. ReceiptContext carries the amounts in and the
// new record numbers from one write to the next. A transaction is added, linked to its owner and
// journalled, and CREDIT_ modes choose its owner, amount and class. The functions share one record
// buffer per file, so many reads serve to put back a record that a later write relies on. Results
// other than 0 generally stop the sequence.
constexpr int32_t HEADER_RECORD = 0;
constexpr int16_t PERCENT_DECIMALS = 4;
constexpr int16_t CARD_COMPANY_LENGTH = 6;

void round_to(double& value, int16_t decimals) { ut_num_round(&value, decimals, NUM_ROUND_NEAREST); }

// Ignores trailing spaces in the stored text, though not in `wanted`; leading spaces and letter
// case count.
bool same_text(const char* text, const char* wanted) {
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') --length;
    return length == std::strlen(wanted) && std::memcmp(text, wanted, length) == 0;
}

// `held` passes on whether this station already has the customer's lock.
CustomerChain chain_of(const ReceiptContext& context, int32_t customer, bool held) {
    return {context.files.customer, context.files.open_item, customer, held};
}

int16_t read_item(int32_t item, int16_t items) { return ut_rec_access(SECTION_DATA, &item, items, REC_READ_WAIT); }

// The class of a transaction: deposits and deposit use have theirs, a discount its own, a
// payment (and the card receivable it raises) the class of its type.
uint16_t class_field(const ReceiptContext& context, int mode) {
    // The order of the tests decides. Deposit use, discount and card are settled before the kind
    // is looked at, so a deposit paid by card gives its cash transaction the deposit class and its
    // receivable the class of the card type.
    if (mode == CREDIT_DEPOSIT_USE) return CLH_DEPOSIT_CLASS;
    if (mode == CREDIT_DISCOUNT) return CLH_DISCOUNT_CLASS;
    if (mode == CREDIT_CARD) return static_cast<uint16_t>(CLH_PAYMENT_CLASS + context.payment_type);
    if (context.kind == KIND_DEPOSIT_ACCOUNT || context.kind == KIND_DEPOSIT_INVOICE) return CLH_DEPOSIT_CLASS;
    if (context.payment_type == PAYMENT_OTHER) return CLH_DISCOUNT_CLASS;
    if (context.payment_type == PAYMENT_FROM_DEPOSIT) return CLH_PAYMENT_9_CLASS;
    // The payment classes are consecutive fields, so the type is an offset: type 3 reads field
    // CLH_PAYMENT_CLASS + 3.
    return static_cast<uint16_t>(CLH_PAYMENT_CLASS + context.payment_type);
}

// The classes of the application's transactions from the class file's header, read once; file
// 11 is opened for them when the caller has not opened it, and closed again.
void take_classes(ReceiptContext& context) {
    // Zeroed first, so that a class file that cannot be opened or read leaves zeros and not the
    // classes of an earlier receipt. Such a failure is not reported to the caller.
    std::fill(std::begin(context.classes), std::end(context.classes), int16_t{0});
    int16_t handle = context.class_file;
    // The request points at the local handle, so context.class_file stays negative and the next
    // call opens the file again.
    FileRequest requests[] = {{CLASS_FILE, OPTION_NO_KEY_TRACKING, 0, &handle}, {0, 0, 0, nullptr}};
    const bool open_here = handle < 0;
    if (open_here && ut_dict_open_files(g_program.application, g_program.company, requests) != 0) return;
    int32_t control = HEADER_RECORD;
    if (handle >= 0 && ut_rec_access(SECTION_CONTROL, &control, handle, REC_READ_WAIT) == 0) {
        for (int mode = CREDIT_CASH; mode <= CREDIT_CARD; ++mode) {
            // The card class is found by adding the payment type to a field number, so it is read
            // for card types alone.
            if (mode == CREDIT_CARD && !is_card_payment(context.payment_type)) continue;
            ut_fld_get(SECTION_CONTROL, class_field(context, mode), &context.classes[mode], handle);
        }
    }
    if (open_here) ut_dict_close_files(requests);
}

double credit_percent(const ReceiptContext& context) {
    // The part of the total that was not paid in money, as a fraction: 98 applied of a total of
    // 100 gives 0.02. A zero total returns early because it would be a divisor.
    if (context.total == 0) return 0;
    double percent = 1 - context.applied / context.total;
    round_to(percent, PERCENT_DECIMALS);
    return percent;
}

// The fields every item this posting makes shares: the customer, kind, reference, one date in
// all three date fields, the credit percent, description and extra value; no amounts or links.
void fill_item(const ReceiptContext& context, uint8_t kind, const char* reference) {
    const int16_t items = context.files.open_item;
    // The buffer may still hold another item; clearing it keeps that item's amounts and chain
    // links out of the new record.
    ut_fld_clear_section(SECTION_DATA, items);
    ut_fld_put(SECTION_DATA, OI_CUSTOMER, &context.customer, items);
    ut_fld_put(SECTION_DATA, OI_KIND, &kind, items);
    ut_fld_put(SECTION_DATA, OI_REFERENCE, reference, items);
    for (uint16_t field : {OI_DATE, OI_DISCOUNT_DATE, OI_DUE_DATE}) ut_fld_put(SECTION_DATA, field, &context.payment_date, items);
    const double percent = credit_percent(context);
    ut_fld_put(SECTION_DATA, OI_DISCOUNT_PERCENT, &percent, items);
    ut_fld_put(SECTION_DATA, OI_DESCRIPTION, context.description, items);
    ut_fld_put(SECTION_DATA, OI_CREDIT_DETAIL, context.extra, items);
}

// Adds the item in the buffer and links it into the customer's chain (after `after`, or by
// date); the item is read back into the buffer.
int16_t add_and_link(const ReceiptContext& context, int32_t* item, int32_t after) {
    const int16_t items = context.files.open_item;
    *item = 0;
    const int16_t added = ut_rec_access(SECTION_DATA, item, items, REC_ADD);
    if (added != 0) return added;
    // With `after` at 0 the date places the item; otherwise it goes behind the item named.
    const int16_t linked = ar_link_item(chain_of(context, context.customer, context.customer_held), *item, context.payment_date, after);
    // Done even when linking failed, and the link's result is reported ahead of this one.
    const int16_t reread = read_item(*item, items);
    return linked != 0 ? linked : reread;
}

// Changes the buffer alone: the caller must have the record read, under its lock where it is
// shared, and must write it afterwards. Rounding the sum keeps binary remainders out of the file,
// so 0.1 + 0.2 is stored as 0.3 at two decimals.
void add_to(uint16_t field, int16_t handle, double amount, int16_t decimals) {
    double value = ar_get_double(field, handle) + amount;
    round_to(value, decimals);
    ut_fld_put(SECTION_DATA, field, &value, handle);
}

int16_t add_to_open_item_total(const ReceiptContext& context, double amount) {
    const int16_t items = context.files.open_item;
    // The total is read under the lock of record 0, so an amount added by another station in the
    // meantime is kept.
    LockedRecord header(HEADER_RECORD, SECTION_CONTROL, items);
    if (header.result() != 0) return header.result();
    double total = 0;
    ut_fld_get(SECTION_CONTROL, OH_OPEN_ITEM_TOTAL, &total, items);
    total += amount;
    round_to(total, context.amount_decimals);
    ut_fld_put(SECTION_CONTROL, OH_OPEN_ITEM_TOTAL, &total, items);
    // Announces to the step log that the next write is the part's final one, so nothing else may
    // be written between the two calls.
    ut_step_final_write();
    return header.write_and_release();
}

// Cash and discount both belong to the credit item. The item must already have been added, since
// its number is read from the context.
int32_t owner_of(const ReceiptContext& context, int mode) {
    if (mode == CREDIT_DEPOSIT_USE) return context.memo_item;
    return mode == CREDIT_CARD ? context.card_item : context.credit_item;
}

// With a total of 100 and 98 applied, cash gives 98, discount 2, deposit use -98 and the card
// receivable 98. Cash and discount together make up the total.
double transaction_amount(const ReceiptContext& context, int mode) {
    double amount = mode == CREDIT_DEPOSIT_USE ? -context.applied : mode == CREDIT_DISCOUNT ? context.total - context.applied : context.applied;
    round_to(amount, context.amount_decimals);
    return amount;
}

double card_amount(const ReceiptContext& context) { return transaction_amount(context, CREDIT_CARD); }

}  // namespace

// Fills the item buffer only; adding and linking the record are left to the caller.
void ar_fill_credit_item(const ReceiptContext& context) { fill_item(context, context.kind, context.reference); }

void ar_fill_memo_item(const ReceiptContext& context) {
    // The memo item's kind follows from the deposit's reference, since context.kind describes the
    // credit item.
    fill_item(context, ar_credit_kind(true, context.deposit_reference), context.deposit_reference);
}

// A reference other than the fixed on-account text, even a blank one, counts as an invoice.
uint8_t ar_credit_kind(bool deposit_mode, const char* reference) {
    if (deposit_mode) return same_text(reference, DEPOSIT_REFERENCE) ? KIND_DEPOSIT_ACCOUNT : KIND_DEPOSIT_INVOICE;
    return same_text(reference, PAYMENT_REFERENCE) ? KIND_PAYMENT_ACCOUNT : KIND_PAYMENT_INVOICE;
}

void ar_take_charge_item(ReceiptContext& context, int32_t item, char discount_base) {
    const int16_t items = context.files.open_item;
    const int16_t transactions = context.files.transaction;
    // Set before the read, so the context names the item even if it cannot be read; the other
    // fields then keep their earlier values.
    context.charge_item = item;
    if (read_item(item, items) != 0) return;
    const double amount = ar_get_double(OI_AMOUNT, items);
    const double balance = ar_get_double(OI_BALANCE, items);
    // An exact comparison: a balance that differs from the amount in either direction counts as
    // partly paid.
    context.partly_paid = balance != amount;
    char reference[16] = "";
    ut_fld_get(SECTION_DATA, OI_REFERENCE, reference, items);
    ar_copy_text(context.reference, sizeof context.reference, reference);
    char extra[32] = "";
    ut_fld_get(SECTION_DATA, OI_CREDIT_DETAIL, extra, items);
    ar_copy_text(context.extra, sizeof context.extra, extra);
    // The full amount and what is still open are kept apart: an invoice of 100 with 40 open gives
    // applied 100 and amount_due 40.
    context.applied = amount;
    context.amount_due = balance;
    // Otherwise amount_due stays at the balance. For base 'N' on an unpaid invoice it is replaced
    // by the merchandise sum below.
    if (discount_base != 'N' || context.partly_paid) return;
    // The discount of an unpaid invoice on its merchandise lines only.
    ChainWalk walk;
    double merchandise = 0;
    int32_t member = ar_get_long(OI_FIRST_TRANSACTION, items);
    while (member > 0 && walk.goes_on(member)) {
        // The record access gets its own copy, which leaves `member` to the walk.
        int32_t record = member;
        // An unreadable transaction ends the walk, and the sum collected so far is used.
        if (ut_rec_access(SECTION_DATA, &record, transactions, REC_READ_WAIT) != 0) break;
        if (is_merchandise_line(ar_get_byte(IT_LINE_TYPE, transactions))) merchandise += ar_get_double(IT_AMOUNT, transactions);
        member = ar_get_long(CHAIN_NEXT, transactions);
    }
    round_to(merchandise, context.amount_decimals);
    context.amount_due = merchandise;
}

void ar_offer_discount(ReceiptContext& context) {
    // Reset first, so that every early return below offers no discount.
    context.discount_available = 0;
    if (context.kind != KIND_PAYMENT_INVOICE || context.charge_item == 0 || context.partly_paid) return;
    const int16_t items = context.files.open_item;
    if (read_item(context.charge_item, items) != 0) return;
    const int32_t discount_date = ar_get_long(OI_DISCOUNT_DATE, items);
    // A payment on the discount date itself still earns the discount; one dated later gets 0
    // percent.
    const double percent = context.payment_date <= discount_date ? ar_get_double(OI_DISCOUNT_PERCENT, items) : 0;
    // The stored value is in percent: 2 on an amount due of 500 gives 500 * 2 * 0.01 = 10.
    context.discount_available = context.amount_due * percent * 0.01;
    round_to(context.discount_available, context.amount_decimals);
}

void ar_preset_application(ReceiptContext& context, bool on_account) {
    const int16_t decimals = context.amount_decimals;
    // A deposit or a payment on account settles no invoice, so the whole remaining amount is
    // applied and no discount is given.
    if (context.deposit_mode || on_account) {
        context.applied = context.remaining;
        context.discount = 0;
        context.total = context.applied;
        return;
    }
    double balance = 0;
    if (context.charge_item != 0 && read_item(context.charge_item, context.files.open_item) == 0)
        balance = ar_get_double(OI_BALANCE, context.files.open_item);
    // Uses the result of ar_offer_discount, which therefore has to run first. With a balance of
    // 100, a discount of 2 and 500 remaining, 98 is applied and the total below becomes 100, which
    // clears the item.
    context.applied = balance > context.remaining ? context.remaining : balance - context.discount_available;
    round_to(context.applied, decimals);
    context.total = context.applied + context.discount_available;
    round_to(context.total, decimals);
    // A partly paid item gets no discount of its own.
    context.discount = context.partly_paid ? 0 : context.discount_available;
}

int32_t ar_card_company(const ReceiptContext& context, uint8_t type, double* fee) {
    *fee = 0;
    // The type serves below as an offset into fields of the control record, so other payment types
    // must not get that far.
    if (!is_card_payment(type)) return 0;
    const int16_t customers = context.files.customer;
    int32_t control = HEADER_RECORD;
    if (ut_rec_access(SECTION_CONTROL, &control, customers, REC_READ_WAIT) != 0) return 0;
    char number[KEY_MAX_LENGTH] = "";
    ut_fld_get(SECTION_CONTROL, static_cast<uint16_t>(CH_CARD_COMPANY + type), number, customers);
    ut_fld_get(SECTION_CONTROL, static_cast<uint16_t>(CH_CARD_FEE_PERCENT + type), fee, customers);
    // Zero stands for no company, whether the number is blank, the key is not found or the control
    // record cannot be read. The fee was read before this test, so it may be set although no
    // company is returned.
    if (number[std::strspn(number, " ")] == '\0') return 0;
    // Card companies are customers themselves: the first six characters of the number are looked
    // up in the customer index and must match exactly.
    const int32_t record = ut_key_find(number, CARD_COMPANY_LENGTH, KEY_EXACT, context.customer_index);
    return record > 0 ? record : 0;
}

// Has to run before the space check, which counts card_company, and before the transactions, which
// take their classes from the context.
void ar_take_receipt_codes(ReceiptContext& context) {
    context.card_company = ar_card_company(context, context.payment_type, &context.card_fee);
    take_classes(context);
}

int16_t ar_check_space_receipt(ReceiptContext& context) {
    // Deposit use and a card receivable each need one more item, transaction and journal record.
    const int32_t extra = (context.payment_type == PAYMENT_FROM_DEPOSIT ? 1 : 0) + (context.card_company != 0 ? 1 : 0);
    const int32_t discount = context.discount != 0 ? 1 : 0;
    struct Need {
        int16_t handle;
        int32_t records;
    };
    // A card payment with a discount has extra = 1 and discount = 1, so it needs 2 items, 3
    // transactions and 3 journal records. The discount adds no item because its transaction
    // belongs to the credit item.
    const Need needs[] = {
        {context.files.open_item, 1 + extra},
        {context.files.transaction, 1 + discount + extra},
        {context.files.journal, 1 + discount + extra},
    };
    for (const Need& need : needs) {
        // A count only: the add counts again under the lock of record 0.
        int32_t free_records = 0;
        const int16_t counted = ut_rec_free_count(&free_records, need.handle, need.records);
        if (counted != 0) return counted;
        if (free_records < need.records) return ut_msg_show(LOC_RECEIPT_SPACE, MSG_NO_ROOM, ut_dict_file_name(need.handle));
    }
    return 0;
}

int16_t ar_create_credit_item(ReceiptContext& context, uint8_t kind) {
    // The step log is told which part follows before its records are written.
    ut_step_part(PAY_PART_CREDIT_ITEM);
    fill_item(context, kind, context.reference);
    // The new number goes into context.credit_item, where owner_of and the later parts look for
    // it. Passing 0 lets the date place the item in the chain.
    return add_and_link(context, &context.credit_item, 0);
}

// Adds the record with its owner's number but does not yet place it in the owner's chain; that
// needs the number returned in `transaction` and is done by ar_link_receipt_transaction.
int16_t ar_add_receipt_transaction(ReceiptContext& context, int mode, int32_t* transaction) {
    ut_step_part(ar_receipt_parts(mode).add);
    const int16_t transactions = context.files.transaction;
    const int32_t owner = owner_of(context, mode);
    // Reading the owner first means that no transaction is added for an item that cannot be read.
    const int16_t result = read_item(owner, context.files.open_item);
    if (result != 0) return result;
    const double amount = transaction_amount(context, mode);
    // A discount is coded PAYMENT_OTHER whatever the payment was, and a card receivable 0; cash
    // and deposit use carry the payment type.
    const uint8_t code = mode == CREDIT_DISCOUNT ? uint8_t{PAYMENT_OTHER} : mode == CREDIT_CARD ? uint8_t{0} : context.payment_type;
    const uint8_t line_type = mode == CREDIT_DISCOUNT      ? uint8_t{LINE_DISCOUNT}
                              : mode == CREDIT_DEPOSIT_USE ? LINE_DEPOSIT_USE
                              : mode == CREDIT_CARD        ? LINE_CARD_RECEIVABLE
                                                           : uint8_t{0};
    ut_fld_clear_section(SECTION_DATA, transactions);
    ut_fld_put(SECTION_DATA, IT_OPEN_ITEM, &owner, transactions);
    ut_fld_put(SECTION_DATA, IT_CLASS, &context.classes[mode], transactions);
    ut_fld_put(SECTION_DATA, IT_AMOUNT, &amount, transactions);
    ut_fld_put(SECTION_DATA, IT_CODE, &code, transactions);
    ut_fld_put(SECTION_DATA, IT_LINE_TYPE, &line_type, transactions);
    *transaction = 0;
    return ut_rec_access(SECTION_DATA, transaction, transactions, REC_ADD);
}

// The transaction goes to the end of the item's chain, under the item's lock, with the change
// of the item's amounts in the same write.
int16_t ar_link_receipt_transaction(ReceiptContext& context, int mode, int32_t transaction, bool mend) {
    ut_step_part(ar_receipt_parts(mode).link);
    const int16_t items = context.files.open_item;
    const int16_t decimals = context.amount_decimals;
    // The item is read under its lock, so the chain ends and amounts changed below are the current
    // ones.
    LockedRecord locked(owner_of(context, mode), SECTION_DATA, items);
    int16_t result = locked.result();
    if (result != 0) return result;
    ChainList list = ar_transactions_of(items, context.files.transaction, transaction);
    // `mend` is handed through to the append; the ordinary posting passes false.
    result = ar_chain_append(list, mend);
    if (result != 0) return result;
    ut_fld_put(SECTION_DATA, OI_FIRST_TRANSACTION, &list.head, items);
    ut_fld_put(SECTION_DATA, OI_LAST_TRANSACTION, &list.tail, items);
    // The cash transaction brings in the whole total, discount included, so with 98 and 2 the item
    // gains 100 here and linking the discount changes no amount. A card item needs no change
    // either, because ar_fill_card_item set its amounts.
    if (mode == CREDIT_CASH) {
        add_to(OI_AMOUNT, items, context.total, decimals);
        add_to(OI_BALANCE, items, context.total, decimals);
    } else if (mode == CREDIT_DEPOSIT_USE) {
        // The memo item starts without amounts, so it ends at minus what was applied, such as -98.
        add_to(OI_AMOUNT, items, -context.applied, decimals);
        add_to(OI_BALANCE, items, -context.applied, decimals);
    }
    ut_step_final_write();
    return locked.write_and_release();
}

int16_t ar_journal_receipt_transaction(ReceiptContext& context, int mode) {
    ut_step_part(ar_receipt_parts(mode).journal);
    const int16_t decimals = context.amount_decimals;
    const int16_t journal = context.files.journal;
    ut_fld_clear_section(SECTION_DATA, journal);
    ut_fld_put(SECTION_DATA, JR_CUSTOMER, &context.customer, journal);
    ut_fld_put(SECTION_DATA, JR_REFERENCE, mode == CREDIT_DEPOSIT_USE ? context.deposit_reference : context.reference, journal);
    // The date of the credit and the memo item.
    ut_fld_put(SECTION_DATA, JR_DATE, &context.payment_date, journal);
    // Kind and payment type come from the context in every mode, so the journal records of one
    // receipt agree in both, even where the transaction itself has another code.
    ut_fld_put(SECTION_DATA, JR_KIND, &context.kind, journal);
    // Deposit use is journalled as a positive amount, unlike its transaction: -98 there is 98
    // here.
    double journalled = mode == CREDIT_DISCOUNT ? context.total - context.applied : context.applied;
    round_to(journalled, decimals);
    ut_fld_put(SECTION_DATA, JR_AMOUNT, &journalled, journal);
    // Checks and cards journal their payment detail; other types journal the description.
    const bool detailed = context.payment_type == PAYMENT_CHECK || is_card_payment(context.payment_type);
    ut_fld_put(SECTION_DATA, JR_TEXT, detailed ? context.payment_detail : context.description, journal);
    ut_fld_put(SECTION_DATA, JR_CLASS, &context.classes[mode], journal);
    ut_fld_put(SECTION_DATA, JR_CODE, &context.payment_type, journal);
    int32_t record = 0;
    return ut_rec_access(SECTION_DATA, &record, journal, REC_ADD);
}

// The order is fixed by what each part needs: linking needs the number of the added record, and
// the journal follows once the item's chain and amounts are written. The first failure skips the
// rest.
int16_t ar_add_credit_transaction(ReceiptContext& context, int mode) {
    int32_t transaction = 0;
    int16_t result = ar_add_receipt_transaction(context, mode, &transaction);
    if (result == 0) result = ar_link_receipt_transaction(context, mode, transaction, false);
    if (result == 0) result = ar_journal_receipt_transaction(context, mode);
    return result;
}

int16_t ar_update_customer_after_receipt(ReceiptContext& context) {
    ut_step_part(PAY_PART_CUSTOMER);
    const int16_t customers = context.files.customer;
    // The last argument says whether this station already has the customer's lock from the entry
    // screen.
    LockedRecord customer(context.customer, SECTION_DATA, customers, context.customer_held);
    if (customer.result() != 0) return customer.result();
    // The date of the credit item.
    ut_fld_put(SECTION_DATA, CU_LAST_ACTIVITY, &context.payment_date, customers);
    // A deposit leaves the balance alone. Otherwise it falls by the total, discount included: 250
    // less a total of 100 leaves 150.
    if (!context.deposit_mode) add_to(CU_BALANCE, customers, -context.total, context.amount_decimals);
    // Hands the new balance back to the caller through the context.
    context.balance = ar_get_double(CU_BALANCE, customers);
    ut_step_final_write();
    return customer.write_and_release();
}

int16_t ar_update_open_item_total(ReceiptContext& context) {
    // Deposits are left out as in the customer's balance, so that the total and the balances move
    // by the same amount.
    if (context.deposit_mode) return 0;
    ut_step_part(PAY_PART_TOTAL);
    const int16_t result = add_to_open_item_total(context, -context.total);
    // Record 0 was read into the item buffer: the credit item goes back into it.
    const int16_t reread = read_item(context.credit_item, context.files.open_item);
    // A failure to update the total is reported ahead of a failed reread.
    return result != 0 ? result : reread;
}

int16_t ar_record_deposit_use(ReceiptContext& context) {
    ut_step_part(PAY_PART_MEMO_ITEM);
    // Leaves the memo item in the buffer for add_and_link, so no other item may be read between
    // the two calls.
    ar_fill_memo_item(context);
    // Placed directly after the credit item, which must therefore exist already. The memo item's
    // number is what owner_of returns for the transaction added next.
    const int16_t result = add_and_link(context, &context.memo_item, context.credit_item);
    if (result != 0) return result;
    return ar_add_credit_transaction(context, CREDIT_DEPOSIT_USE);
}

int16_t ar_write_journal_move(const PostingFiles& files, int16_t amount_decimals, double amount, double secondary,
                              int32_t customer) {
    const int16_t journal = files.journal;
    const int16_t items = files.open_item;
    const int16_t transactions = files.transaction;
    // Builds the record from the item and the transaction now in their buffers, so the caller must
    // have read both just before. The customer and the amounts come as arguments.
    ut_fld_clear_section(SECTION_DATA, journal);
    ut_fld_put(SECTION_DATA, JR_CUSTOMER, &customer, journal);
    // Rounds the local copy only; the secondary amount is stored as it was given.
    round_to(amount, amount_decimals);
    ut_fld_put(SECTION_DATA, JR_AMOUNT, &amount, journal);
    ut_fld_put(SECTION_DATA, JR_SECONDARY_AMOUNT, &secondary, journal);
    // Fields of the same name and form in the item, the transaction and the journal.
    uint8_t value[256] = {};
    for (uint16_t field : {JR_REFERENCE, JR_DATE, JR_DISCOUNT_DATE, JR_DUE_DATE, JR_KIND}) {
        ut_fld_get(SECTION_DATA, field, value, items);
        ut_fld_put(SECTION_DATA, field, value, journal);
    }
    ut_fld_get(SECTION_DATA, OI_DESCRIPTION, value, items);
    ut_fld_put(SECTION_DATA, JR_TEXT, value, journal);
    for (uint16_t field : {JR_LINE_TYPE, JR_SALESPERSON, JR_DETAIL_CODE, JR_CLASS, JR_CARRIED}) {
        ut_fld_get(SECTION_DATA, field, value, transactions);
        ut_fld_put(SECTION_DATA, field, value, journal);
    }
    // The code and the description above have different field numbers in the journal, so they are
    // copied outside the loops.
    ut_fld_get(SECTION_DATA, IT_CODE, value, transactions);
    ut_fld_put(SECTION_DATA, JR_CODE, value, journal);
    int32_t record = 0;
    return ut_rec_access(SECTION_DATA, &record, journal, REC_ADD);
}

void ar_fill_card_item(const ReceiptContext& context) {
    const int16_t items = context.files.open_item;
    ut_fld_clear_section(SECTION_DATA, items);
    // The receivable belongs to the card company and not to the customer who paid.
    ut_fld_put(SECTION_DATA, OI_CUSTOMER, &context.card_company, items);
    // A payment on account has no invoice reference to pass on, so the receivable gets the fixed
    // card reference.
    ut_fld_put(SECTION_DATA, OI_REFERENCE, context.kind == KIND_PAYMENT_ACCOUNT ? CARD_REFERENCE : context.reference, items);
    ut_fld_put(SECTION_DATA, OI_DATE, &context.payment_date, items);
    for (uint16_t field : {OI_DISCOUNT_DATE, OI_DUE_DATE}) ut_fld_put(SECTION_DATA, field, &DATE_LAST_DAY, items);
    const uint8_t kind = KIND_BUDGET;
    ut_fld_put(SECTION_DATA, OI_KIND, &kind, items);
    // The discount percent of the receivable holds the card company's fee.
    ut_fld_put(SECTION_DATA, OI_DISCOUNT_PERCENT, &context.card_fee, items);
    const double applied = card_amount(context);
    // Amount and balance are set before the record is added, which is why linking its transaction
    // later leaves them alone.
    ut_fld_put(SECTION_DATA, OI_AMOUNT, &applied, items);
    ut_fld_put(SECTION_DATA, OI_BALANCE, &applied, items);
    ut_fld_put(SECTION_DATA, OI_DESCRIPTION, context.payment_detail, items);
}

// Works on the customer buffer, which must hold the card company's record, and writes nothing
// itself; ar_post_card_charge passes it to ar_link_item as a callback. The balance and both
// other-charges fields rise by the same amount, 98 for a payment of 98.
void ar_charge_card_company(const ReceiptContext& context) {
    const int16_t customers = context.files.customer;
    const int16_t decimals = context.amount_decimals;
    const double applied = card_amount(context);
    add_to(CU_BALANCE, customers, applied, decimals);
    add_to(CU_OTHER_CHARGES, customers, applied, decimals);
    add_to(static_cast<uint16_t>(CU_OTHER_CHARGES + CU_PAIR_OFFSET), customers, applied, decimals);
    ut_fld_put(SECTION_DATA, CU_LAST_ACTIVITY, &context.payment_date, customers);
}

int16_t ar_journal_card_charge(ReceiptContext& context, int32_t transaction) {
    ut_step_part(PAY_PART_CARD_JOURNAL);
    // Puts the card item and its transaction into their buffers, from which ar_write_journal_move
    // copies.
    int16_t result = read_item(context.card_item, context.files.open_item);
    if (result == 0) result = ut_rec_access(SECTION_DATA, &transaction, context.files.transaction, REC_READ_WAIT);
    if (result != 0) return result;
    return ar_write_journal_move(context.files, context.amount_decimals, card_amount(context), 0, context.card_company);
}

int16_t ar_add_card_to_open_item_total(ReceiptContext& context) {
    ut_step_part(PAY_PART_CARD_TOTAL);
    const int16_t result = add_to_open_item_total(context, card_amount(context));
    // Updating the total left record 0 in the item buffer, and the card company was in the
    // customer buffer; the card item and the paying customer are put back. The result returned is
    // that of the total alone.
    read_item(context.card_item, context.files.open_item);
    int32_t customer = context.customer;
    ut_rec_access(SECTION_DATA, &customer, context.files.customer, REC_READ_WAIT);
    return result;
}

int16_t ar_post_card_charge(ReceiptContext& context) {
    const int32_t card = context.card_company;
    // Without a card company there is no receivable to raise, and this counts as success.
    if (card == 0) return 0;
    ut_step_part(PAY_PART_CARD_ITEM);
    ar_fill_card_item(context);
    // Zeroed before the add, which returns the new record's number in it.
    context.card_item = 0;
    int16_t result = ut_rec_access(SECTION_DATA, &context.card_item, context.files.open_item, REC_ADD);
    if (result != 0) return result;
    // The paying customer may be its own card company: its lock is then this station's.
    const bool held = card == context.customer && context.customer_held;
    // The callback changes the card company's balance as part of linking the item.
    result = ar_link_item(chain_of(context, card, held), context.card_item, context.payment_date, 0,
                          [&] { ar_charge_card_company(context); });
    if (result != 0) return result;
    int32_t transaction = 0;
    result = ar_add_receipt_transaction(context, CREDIT_CARD, &transaction);
    if (result != 0) return result;
    // A journal record that cannot be added leaves the receivable to be linked and counted.
    ar_journal_card_charge(context, transaction);
    // Runs after the journal here, unlike in ar_add_credit_transaction. The item is read again
    // under its lock, so what the journal step left in the buffer does not matter.
    result = ar_link_receipt_transaction(context, CREDIT_CARD, transaction, false);
    if (result != 0) return result;
    return ar_add_card_to_open_item_total(context);
}

namespace {

// The application's writes as one step of the recovery log, from the first to the last.
class ApplicationStep : StepScope {
public:
    explicit ApplicationStep(const ReceiptContext& context) {
        // Registered before the step begins, so the finishers are known before there is a step to
        // finish.
        ar_register_payment_finishers();
        uint8_t inputs[STEP_INPUTS_SIZE];
        // The inputs are packed before the first record is written, from the context as it stands
        // after the codes were taken.
        const uint16_t length = ar_payment_step_inputs(context, inputs);
        ut_step_begin(context.files.customer, STEP_PAYMENT_APPLICATION, inputs, length);
    }
};

}  // namespace

int16_t ar_post_receipt(ReceiptContext& context) {
    // Codes come first because the space check and the step inputs use them.
    ar_take_receipt_codes(context);
    // A full file is found here, before the step begins and before anything has been written.
    int16_t result = ar_check_space_receipt(context);
    if (result != 0) return result;
    // A named object that lives until the function returns, so the writes below, and an early
    // failure among them, fall within its scope. An unnamed temporary would be gone at the end of
    // this statement.
    const ApplicationStep step(context);
    // The credit item comes first: the transactions hang on its number, and the memo item is
    // linked behind it.
    result = ar_create_credit_item(context, context.kind);
    if (result == 0) result = ar_add_credit_transaction(context, CREDIT_CASH);
    // A zero discount gets no transaction, matching the count made by the space check.
    if (result == 0 && context.discount != 0) result = ar_add_credit_transaction(context, CREDIT_DISCOUNT);
    if (result == 0) result = ar_update_customer_after_receipt(context);
    if (result == 0) result = ar_update_open_item_total(context);
    // The payment type decides the last two parts: one drawn from a deposit adds the memo item, a
    // card type the receivable, and other types end with the total.
    if (result == 0 && context.payment_type == PAYMENT_FROM_DEPOSIT) result = ar_record_deposit_use(context);
    if (result == 0 && is_card_payment(context.payment_type)) result = ar_post_card_charge(context);
    return result;
}
