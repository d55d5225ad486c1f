// Posting one due budget: its open item (new, or the one its group already has), the
// budget's remaining balance and runs, the transaction, the open-item total, the customer's
// totals and the journal record.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/byte_string.h"
#include "base/number.h"
#include "customer/budget_posting.h"
#include "data/record.h"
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
    const int16_t budgets = run.files.budget;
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
    return write(run.customer, customers);
}

int16_t ar_budget_add_transaction(BudgetRun& run) {
    const int16_t items = run.files.open_item;
    const int16_t transactions = run.files.transaction;
    const int16_t budgets = run.files.budget;
    int16_t result = read(run.open_item, items);
    if (result != 0) return result;
    ChainList list;
    list.handle = transactions;
    list.head = get<int32_t>(items, OI_FIRST_TRANSACTION);
    list.tail = get<int32_t>(items, OI_LAST_TRANSACTION);
    list.position = list.tail;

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
    if (is_discount_line(run.line_type)) {
        run.amounts.amount = -run.amounts.amount;
        put(transactions, IT_AMOUNT, run.amounts.amount);
    }
    put(transactions, CHAIN_PREVIOUS, list.tail);
    int32_t transaction = 0;
    if (ut_rec_access(SECTION_DATA, &transaction, transactions, REC_ADD) != 0) return 1;
    run.transaction = transaction;

    list.member = transaction;
    result = ar_chain_insert(list);
    if (result != 0) return result;
    put(items, OI_FIRST_TRANSACTION, list.head);
    put(items, OI_LAST_TRANSACTION, list.tail);
    result = ar_add_amount(SECTION_DATA, OI_AMOUNT, items, ADD_AMOUNT, run.amounts);
    if (result == 0) result = ar_add_amount(SECTION_DATA, OI_BALANCE, items, ADD_AMOUNT, run.amounts);
    if (result == 0) result = write(run.open_item, items);
    return result;
}

int16_t ar_budget_add_to_open_item_total(BudgetRun& run) {
    const int16_t items = run.files.open_item;
    int32_t header = HEADER_RECORD;
    int16_t result = 0;
    {
        RecordLock lock(header, items);
        result = lock.result();
        if (result == 0) result = ut_rec_access(SECTION_CONTROL, &header, items, REC_READ_WAIT);
        if (result == 0) result = ar_add_amount(SECTION_CONTROL, OH_OPEN_ITEM_TOTAL, items, ADD_AMOUNT, run.amounts);
        if (result == 0) result = ut_rec_access(SECTION_CONTROL, &header, items, REC_WRITE);
    }
    // Record 0 was read into the item's buffer: the item goes back into it.
    const int16_t reread = read(run.open_item, items);
    return result != 0 ? result : reread;
}

int16_t ar_budget_customer_totals(BudgetRun& run) {
    const int16_t customers = run.files.customer;
    const uint8_t type = run.line_type;
    int16_t result = 0;
    auto add_pair = [&](uint16_t field, int16_t section, char which) {
        if (result == 0) result = ar_add_amount(section, field, customers, which, run.amounts);
        if (result == 0) result = ar_add_amount(section, static_cast<uint16_t>(field + CU_PAIR_OFFSET), customers, which, run.amounts);
    };
    if (run.kind == KIND_INVOICE) {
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
    return write(run.customer, customers);
}

int16_t ar_budget_journal(BudgetRun& run) {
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

int16_t ar_budget_post_one(BudgetRun& run) {
    const int16_t budgets = run.files.budget;
    run.amounts.secondary = get<double>(budgets, BU_SECONDARY_AMOUNT);
    run.group = ar_budget_group(letter(budgets, BU_GROUP));
    run.line_type = get<uint8_t>(budgets, BU_LINE_TYPE);
    run.kind = get<uint8_t>(budgets, BU_KIND);
    if (run.kind == BUDGET_KIND_OWN_ITEM) run.kind = KIND_BUDGET;

    int16_t result = 0;
    if (run.kind == KIND_INVOICE && run.slots[run.group] != 0) {
        run.open_item = run.slots[run.group];
        result = read(run.open_item, run.files.open_item);
    } else {
        result = ar_budget_create_item(run);
    }
    if (result == 0) result = ar_budget_update(run);
    if (result == 0) result = ar_budget_add_transaction(run);
    if (result == 0) result = ar_budget_add_to_open_item_total(run);
    if (result == 0) result = ar_budget_customer_totals(run);
    if (result == 0) result = ar_budget_journal(run);
    if (run.group == BUDGET_GROUP_ALONE) run.slots[run.group] = 0;
    if (result == 0) ++run.posted;
    return result;
}
