// Posting one due budget: its open item (new, or the one its group already has), the
// budget's remaining balance and runs, the transaction, the open-item total, the customer's
// totals and the journal record, as one step of the recovery log.
//
// No other station posts while the files are open exclusively; each record is still locked
// around its write so that the step log knows what the station held while it made it: a write
// a killed station was making is then made again before its step is finished.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/byte_string.h"
#include "base/number.h"
#include "customer/budget_step.h"
#include "data/record.h"
#include "receivables/invoice_step.h"
#include "sys/date.h"

namespace {

constexpr int32_t HEADER_RECORD = 0;
// The running reference counts on right-aligned, so that one typed shorter than the field
// ("A7") goes on as "A8" and not with a digit behind its trailing blanks.
constexpr int16_t RUNNING_REFERENCE_LENGTH = -8;

template <typename T>
T get(int16_t handle, uint16_t field) {
    T value{};
    ut_fld_get(SECTION_DATA, field, &value, handle);
    return value;
}

char letter(int16_t handle, uint16_t field) {
    char text[KEY_MAX_LENGTH + 1] = "";
    ut_fld_get(SECTION_DATA, field, text, handle);
    return text[0];
}

template <typename T>
void put(int16_t handle, uint16_t field, T value) {
    ut_fld_put(SECTION_DATA, field, &value, handle);
}

// A field copied as it is stored: both fields have the same type.
void copy(int16_t from, uint16_t from_field, int16_t to, uint16_t to_field) {
    uint8_t value[KEY_MAX_LENGTH + 8] = {};
    ut_fld_get(SECTION_DATA, from_field, value, from);
    ut_fld_put(SECTION_DATA, to_field, value, to);
}

int16_t read(int32_t record, int16_t handle) { return ut_rec_access(SECTION_DATA, &record, handle, REC_READ_WAIT); }
int16_t write(int32_t record, int16_t handle) { return ut_rec_access(SECTION_DATA, &record, handle, REC_WRITE); }

// The record locked and read again; 0, or the lock's error reported, or the read's.
int16_t lock_and_read(const RecordLock& lock, int32_t record, int16_t handle) {
    return lock.result() != 0 ? ut_rec_error(lock.result(), handle) : read(record, handle);
}

bool is_tax_line(uint8_t type) { return type == LINE_TAX; }
bool is_discount_line(uint8_t type) { return type == LINE_DISCOUNT; }

}  // namespace

int ar_budget_group(char letter) {
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    if (letter >= '0' && letter <= '9') return 26 + (letter - '0');
    return BUDGET_GROUP_ALONE;
}

bool ar_budget_due_amount(BudgetRun& run) {
    const int16_t budgets = run.files.budget;
    run.amounts.amount = get<double>(budgets, BU_AMOUNT);
    if (letter(budgets, BU_LIMITED) == BUDGET_UNLIMITED) return true;
    const auto runs = get<int16_t>(budgets, BU_REMAINING_RUNS);
    const auto balance = get<double>(budgets, BU_BALANCE);
    if (runs == 0 || balance == 0) return false;
    if (runs != 1 && balance > 0 && balance >= run.amounts.amount) return true;
    // The last run, or less left than the amount: what is left.
    run.amounts.amount = balance;
    return true;
}

int16_t ar_budget_update(BudgetRun& run) {
    ut_step_part(BUDGET_PART_BUDGET);
    const int16_t budgets = run.files.budget;
    RecordLock lock(run.budget, budgets);
    const int16_t result = lock_and_read(lock, run.budget, budgets);
    if (result != 0) return result;
    if (letter(budgets, BU_LIMITED) == BUDGET_UNLIMITED) return 0;
    auto runs = get<int16_t>(budgets, BU_REMAINING_RUNS);
    auto balance = get<double>(budgets, BU_BALANCE);
    const double amount = run.amounts.amount;
    if (runs > 1 && balance > 0 && balance >= amount) {
        balance -= amount;
        ut_num_round(&balance, run.amounts.amount_decimals, NUM_ROUND_NEAREST);
        --runs;
    } else {
        balance = 0;
        runs = 0;
    }
    put(budgets, BU_BALANCE, balance);
    put(budgets, BU_REMAINING_RUNS, runs);
    ut_step_final_write();
    return write(run.budget, budgets);
}

int32_t ar_budget_terms_date(int32_t date, int16_t days, char flag) {
    if (flag != BUDGET_FIRST_OF_MONTH) return date + days;
    const int32_t first = ut_date_first_of_next_month(date);
    if (first == 0) return DATE_LAST_DAY;
    const int32_t after = ut_date_first_of_next_month(first);
    const int32_t last = after == 0 ? DATE_LAST_DAY : after - 1;
    const int32_t day = first + (days < 1 ? 0 : days - 1);
    return day < last ? day : last;
}

void ar_budget_due_dates(BudgetRun& run, int32_t date) {
    const int16_t items = run.files.open_item;
    const int16_t budgets = run.files.budget;
    const int32_t due = ar_budget_terms_date(date, get<int16_t>(budgets, BU_PAYMENT_DAYS), letter(budgets, BU_PAYMENT_FIRST_OF_MONTH));
    const int32_t discount =
        ar_budget_terms_date(date, get<int16_t>(budgets, BU_DISCOUNT_DAYS), letter(budgets, BU_DISCOUNT_FIRST_OF_MONTH));
    put(items, OI_DATE, date);
    put(items, OI_DUE_DATE, due);
    put(items, OI_DISCOUNT_DATE, discount);
}

int16_t ar_budget_create_item(BudgetRun& run) {
    const int16_t items = run.files.open_item;
    const int16_t customers = run.files.customer;
    const int16_t budgets = run.files.budget;
    ut_step_part(BUDGET_PART_ITEM);
    RecordLock lock(run.customer, customers);
    const int16_t result = lock_and_read(lock, run.customer, customers);
    if (result != 0) return result;
    // The item's place in the customer's chain by date is found first, so that the new item
    // is written with its own links already set, before any neighbour names it.
    ChainList list;
    list.handle = items;
    list.head = get<int32_t>(customers, CU_FIRST_ITEM);
    list.tail = get<int32_t>(customers, CU_LAST_ITEM);
    list.position = ar_chain_position_by_date(list, OI_DATE, run.posting_date);
    if (list.position < 0) return static_cast<int16_t>(-list.position);
    const int32_t following = list.position == 0 ? list.head : get<int32_t>(items, CHAIN_NEXT);

    ut_fld_clear_section(SECTION_DATA, items);
    put(items, OI_CUSTOMER, run.customer);
    char reference[KEY_MAX_LENGTH + 1] = "";
    ut_fld_get(SECTION_DATA, BU_REFERENCE, reference, budgets);
    if (ut_str_blank(reference) != 0) {
        std::snprintf(reference, sizeof reference, "%s", run.running_reference);
        ut_text_increment(run.running_reference, RUNNING_REFERENCE_LENGTH);
        if (run.reference_taken != nullptr) run.reference_taken(run);
    }
    ut_fld_put(SECTION_DATA, OI_REFERENCE, reference, items);
    ar_budget_due_dates(run, run.posting_date);
    put(items, OI_KIND, run.kind);
    copy(customers, CU_CARRIER, items, OI_CARRIER);
    copy(budgets, BU_DISCOUNT_PERCENT, items, OI_DISCOUNT_PERCENT);
    copy(budgets, BU_DESCRIPTION, items, OI_DESCRIPTION);
    put(items, CHAIN_PREVIOUS, list.position);
    put(items, CHAIN_NEXT, following);
    int32_t item = 0;
    if (ut_rec_access(SECTION_DATA, &item, items, REC_ADD) != 0) return 1;
    run.open_item = item;
    run.slots[run.group] = item;

    list.member = item;
    const int16_t linked = ar_chain_insert(list);
    if (linked != 0) return linked;
    put(customers, CU_FIRST_ITEM, list.head);
    put(customers, CU_LAST_ITEM, list.tail);
    ut_step_final_write();
    return write(run.customer, customers);
}

namespace {

// The transaction just added (or found added by a killed station, `mend`) linked at the end of
// the item's chain, and the item's amounts raised by it: the item in the buffer, held by the
// caller, is written last.
int16_t link_transaction(BudgetRun& run, ChainList& list, bool mend) {
    const int16_t items = run.files.open_item;
    int16_t result = ar_chain_append(list, mend);
    if (result == 0) result = read(run.open_item, items);
    if (result != 0) return result;
    put(items, OI_FIRST_TRANSACTION, list.head);
    put(items, OI_LAST_TRANSACTION, list.tail);
    result = ar_add_amount(SECTION_DATA, OI_AMOUNT, items, ADD_AMOUNT, run.amounts);
    if (result == 0) result = ar_add_amount(SECTION_DATA, OI_BALANCE, items, ADD_AMOUNT, run.amounts);
    if (result != 0) return result;
    ut_step_final_write();
    return write(run.open_item, items);
}

ChainList transactions_of(const BudgetRun& run) {
    ChainList list;
    list.handle = run.files.transaction;
    list.head = get<int32_t>(run.files.open_item, OI_FIRST_TRANSACTION);
    list.tail = get<int32_t>(run.files.open_item, OI_LAST_TRANSACTION);
    return list;
}

// A transaction a killed station added: its keys put in afresh, linked unless the chain has
// it already, and counted in the item, whose write (the part's last) was not made.
int16_t finish_transaction(BudgetRun& run, int32_t transaction) {
    ut_step_part(BUDGET_PART_TRANSACTION);
    run.transaction = transaction;
    int16_t result = ar_put_keys_afresh(transaction, run.files.transaction);
    if (result != 0) return result;
    RecordLock lock(run.open_item, run.files.open_item);
    result = lock_and_read(lock, run.open_item, run.files.open_item);
    if (result != 0) return result;
    ChainList list = transactions_of(run);
    list.member = transaction;
    return link_transaction(run, list, true);
}

// A new item added by a killed station, its link into the customer's chain mended or made.
int16_t finish_item(BudgetRun& run, int32_t item) {
    ut_step_part(BUDGET_PART_ITEM);
    PostingContext context;
    context.files.customer = run.files.customer;
    context.files.open_item = run.files.open_item;
    context.customer = run.customer;
    return ar_finish_item_link(context, item);
}

}  // namespace

int16_t ar_budget_add_transaction(BudgetRun& run) {
    ut_step_part(BUDGET_PART_TRANSACTION);
    const int16_t items = run.files.open_item;
    const int16_t transactions = run.files.transaction;
    const int16_t budgets = run.files.budget;
    RecordLock lock(run.open_item, items);
    int16_t result = lock_and_read(lock, run.open_item, items);
    if (result != 0) return result;
    ChainList list = transactions_of(run);

    ut_fld_clear_section(SECTION_DATA, transactions);
    put(transactions, IT_OPEN_ITEM, run.open_item);
    for (uint16_t field : {IT_CLASS, IT_SALESPERSON, IT_DETAIL_CODE, IT_SECONDARY_AMOUNT}) copy(budgets, field, transactions, field);
    put(transactions, IT_AMOUNT, run.amounts.amount);
    copy(budgets, BU_LINE_TYPE, transactions, IT_LINE_TYPE);
    if (is_tax_line(run.line_type)) {
        copy(budgets, BU_DETAIL_CODE, transactions, IT_CODE);
        put(transactions, IT_DETAIL_CODE, uint8_t{0});
        put(transactions, IT_SALESPERSON, int16_t{0});
    } else {
        copy(run.files.customer, CU_CARRIER, transactions, IT_CODE);
    }
    put(transactions, CHAIN_PREVIOUS, list.tail);
    int32_t transaction = 0;
    if (ut_rec_access(SECTION_DATA, &transaction, transactions, REC_ADD) != 0) return 1;
    run.transaction = transaction;
    list.member = transaction;
    return link_transaction(run, list, false);
}

int16_t ar_budget_add_to_open_item_total(BudgetRun& run) {
    ut_step_part(BUDGET_PART_TOTAL);
    const int16_t items = run.files.open_item;
    int32_t header = HEADER_RECORD;
    int16_t result = 0;
    {
        RecordLock lock(header, items);
        result = lock.result();
        if (result == 0) result = ut_rec_access(SECTION_CONTROL, &header, items, REC_READ_WAIT);
        if (result == 0) result = ar_add_amount(SECTION_CONTROL, OH_OPEN_ITEM_TOTAL, items, ADD_AMOUNT, run.amounts);
        if (result == 0) ut_step_final_write();
        if (result == 0) result = ut_rec_access(SECTION_CONTROL, &header, items, REC_WRITE);
    }
    // Record 0 was read into the item's buffer: the item goes back into it.
    const int16_t reread = read(run.open_item, items);
    return result != 0 ? result : reread;
}

int16_t ar_budget_customer_totals(BudgetRun& run) {
    ut_step_part(BUDGET_PART_CUSTOMER);
    const int16_t customers = run.files.customer;
    const uint8_t type = run.line_type;
    RecordLock lock(run.customer, customers);
    int16_t result = lock_and_read(lock, run.customer, customers);
    auto add_pair = [&](uint16_t field, int16_t section, char which) {
        if (result == 0) result = ar_add_amount(section, field, customers, which, run.amounts);
        if (result == 0) result = ar_add_amount(section, static_cast<uint16_t>(field + CU_PAIR_OFFSET), customers, which, run.amounts);
    };
    if (result == 0 && run.kind == KIND_INVOICE) {
        if (type <= LINE_MERCHANDISE_4) {
            add_pair(CU_MERCHANDISE, SECTION_DATA, ADD_AMOUNT);
        } else if (is_discount_line(type)) {
            // The amount is negative by now; the discount totals count discounts as positive.
            add_pair(CU_DISCOUNTS, -SECTION_DATA, ADD_AMOUNT);
        } else if (type <= LINE_TAX) {
            add_pair(CU_OTHER_CHARGES, SECTION_DATA, ADD_AMOUNT);
        }
        if (!is_tax_line(type)) {
            if (result == 0) result = ar_add_amount(SECTION_DATA, CU_SECONDARY_TOTAL, customers, ADD_SECONDARY, run.amounts);
            if (result == 0) result = ar_add_amount(SECTION_DATA, CU_SECONDARY_TOTAL_2, customers, ADD_SECONDARY, run.amounts);
        }
    }
    if (result == 0) result = ar_add_amount(SECTION_DATA, CU_BALANCE, customers, ADD_AMOUNT, run.amounts);
    if (result != 0) return result;
    copy(run.files.open_item, OI_DATE, customers, CU_LAST_ACTIVITY);
    ut_step_final_write();
    return write(run.customer, customers);
}

int16_t ar_budget_journal(BudgetRun& run) {
    ut_step_part(BUDGET_PART_JOURNAL);
    const int16_t journal = run.files.journal;
    const int16_t items = run.files.open_item;
    const int16_t transactions = run.files.transaction;
    const int16_t read_back = read(run.transaction, transactions);
    if (read_back != 0) return read_back;
    ut_fld_clear_section(SECTION_DATA, journal);
    put(journal, JR_CUSTOMER, run.customer);
    for (uint16_t field : {OI_REFERENCE, OI_DATE, OI_DISCOUNT_DATE, OI_DUE_DATE}) copy(items, field, journal, field);
    put(journal, JR_KIND, run.kind);
    put(journal, JR_AMOUNT, run.amounts.amount);
    copy(transactions, IT_SECONDARY_AMOUNT, journal, JR_SECONDARY_AMOUNT);
    copy(items, OI_DESCRIPTION, journal, JR_TEXT);
    for (uint16_t field : {IT_SALESPERSON, IT_DETAIL_CODE, IT_CLASS}) copy(transactions, field, journal, field);
    put(journal, JR_LINE_TYPE, run.line_type);
    copy(transactions, IT_CODE, journal, JR_CODE);
    int32_t record = 0;
    return ut_rec_access(SECTION_DATA, &record, journal, REC_ADD);
}

void ar_budget_take(BudgetRun& run) {
    const int16_t budgets = run.files.budget;
    run.amounts.secondary = get<double>(budgets, BU_SECONDARY_AMOUNT);
    run.group = ar_budget_group(letter(budgets, BU_GROUP));
    run.line_type = get<uint8_t>(budgets, BU_LINE_TYPE);
    run.kind = get<uint8_t>(budgets, BU_KIND);
    if (run.kind == BUDGET_KIND_OWN_ITEM) run.kind = KIND_BUDGET;
}

int16_t ar_budget_post_parts(BudgetRun& run, const DeadStep* dead) {
    auto done = [&](uint8_t part) { return dead != nullptr && dead->part_done(part); };
    auto written = [&](uint8_t part, int16_t handle) {
        return dead != nullptr ? dead->record_written(part, ut_dict_file_number(handle)) : 0;
    };
    int16_t result = 0;
    if (run.open_item == 0) {
        const int32_t item = written(BUDGET_PART_ITEM, run.files.open_item);
        if (item == 0) {
            result = ar_budget_create_item(run);
        } else {
            run.open_item = item;
            if (!done(BUDGET_PART_ITEM)) result = finish_item(run, item);
        }
    }
    if (result == 0 && !done(BUDGET_PART_BUDGET)) result = ar_budget_update(run);
    // The balance and runs go down by what is due; what is posted of a discount is negative.
    if (is_discount_line(run.line_type)) run.amounts.amount = -run.amounts.amount;
    const int32_t transaction = written(BUDGET_PART_TRANSACTION, run.files.transaction);
    if (result == 0 && transaction == 0) {
        result = ar_budget_add_transaction(run);
    } else if (result == 0) {
        run.transaction = transaction;
        if (!done(BUDGET_PART_TRANSACTION)) result = finish_transaction(run, transaction);
    }
    // The customer's last activity and the journal take the item's dates from its buffer.
    if (result == 0) result = read(run.open_item, run.files.open_item);
    if (result == 0 && !done(BUDGET_PART_TOTAL)) result = ar_budget_add_to_open_item_total(run);
    if (result == 0 && !done(BUDGET_PART_CUSTOMER)) result = ar_budget_customer_totals(run);
    const int32_t journal = written(BUDGET_PART_JOURNAL, run.files.journal);
    if (result == 0 && journal != 0) {
        ut_step_part(BUDGET_PART_JOURNAL);
        result = ar_put_keys_afresh(journal, run.files.journal);
    } else if (result == 0) {
        result = ar_budget_journal(run);
    }
    return result;
}

int16_t ar_budget_post_one(BudgetRun& run) {
    ar_budget_take(run);
    run.open_item = run.kind == KIND_INVOICE ? run.slots[run.group] : 0;
    int16_t result = 0;
    {
        const BudgetStep step(run);
        result = ar_budget_post_parts(run, nullptr);
    }
    if (run.group == BUDGET_GROUP_ALONE) run.slots[run.group] = 0;
    if (result == 0) ++run.posted;
    return result;
}
