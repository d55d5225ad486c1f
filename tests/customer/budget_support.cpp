/*
 * Puts budgets on a station's files, prepares budget runs and reads back what a run posted, all
 * without the screen. A test adds its budgets first, gets a run from run_on, posts it, and then
 * follows the chains from customer to items and from item to transactions. Everything goes through
 * the handles of the station passed in, so that station must have been opened with the files
 * listed here. Failures inside the helpers are reported as test failures, not returned.
 */
#include "customer/budget_support.h"

#include <gtest/gtest.h>

#include "data/field.h"
#include "data/record.h"
#include "sys/date.h"

namespace budget_test {

// run_on takes six of these handles; the customer name index and the journal kind index are opened
// beside them.
std::vector<uint8_t> budget_files() {
    return {CUSTOMER_FILE, CUSTOMER_NUMBER_INDEX, CUSTOMER_NAME_INDEX, OPEN_ITEM_FILE,
            ITEM_TRANSACTION_FILE, BUDGET_FILE, POSTING_JOURNAL_FILE, JOURNAL_KIND_INDEX};
}

namespace {

// The value goes by address and without a size, so T has to be the field's own type. A failed
// assertion leaves only this helper, and add_budget carries on.
template <typename T>
void put(int16_t handle, uint16_t field, T value) {
    ASSERT_EQ(ut_fld_put(SECTION_DATA, field, &value, handle), 0) << field;
}

void put_text(int16_t handle, uint16_t field, const std::string& text) {
    ASSERT_EQ(ut_fld_put(SECTION_DATA, field, text.c_str(), handle), 0) << field;
}

// Follows a chain from the head field in the owner's record through CHAIN_NEXT until a 0. The
// bound of 1000 ends the walk if damaged links form a loop.
std::vector<int32_t> chain(posting_test::Station& station, uint8_t owner_file, int32_t owner, uint16_t head,
                           uint8_t member_file) {
    std::vector<int32_t> members;
    auto member = static_cast<int32_t>(station.number(owner_file, owner, head));
    while (member != 0 && members.size() < 1000) {
        members.push_back(member);
        member = static_cast<int32_t>(station.number(member_file, member, CHAIN_NEXT));
    }
    return members;
}

}  // namespace

// Appends the budget to the customer's chain, so a run meets the budgets in the order they were
// added. The record is added first because its number is needed for the links, and the customer's
// ends are written last.
int32_t add_budget(posting_test::Station& station, int32_t customer, const Budget& b) {
    const int16_t budgets = station.handle(BUDGET_FILE);
    const int16_t customers = station.handle(CUSTOMER_FILE);
    int32_t record = customer;
    EXPECT_EQ(ut_rec_access(SECTION_DATA, &record, customers, REC_READ_WAIT), 0);
    ChainList list;
    list.handle = budgets;
    ut_fld_get(SECTION_DATA, CU_FIRST_BUDGET, &list.head, customers);
    ut_fld_get(SECTION_DATA, CU_LAST_BUDGET, &list.tail, customers);
    // Inserting after the tail makes the new budget the last one; for a first budget both ends are
    // 0.
    list.position = list.tail;

    // Keeps values of the budget handled before from staying in fields that are not set below.
    ut_fld_clear_section(SECTION_DATA, budgets);
    put(budgets, BU_PAYMENT_DAYS, b.payment_days);
    put_text(budgets, BU_PAYMENT_FIRST_OF_MONTH, std::string(1, b.payment_flag));
    put(budgets, BU_DISCOUNT_DAYS, b.discount_days);
    put_text(budgets, BU_DISCOUNT_FIRST_OF_MONTH, std::string(1, b.discount_flag));
    put(budgets, BU_DISCOUNT_PERCENT, b.discount_percent);
    put(budgets, BU_CUSTOMER, customer);
    put(budgets, CHAIN_PREVIOUS, list.tail);
    put_text(budgets, BU_REFERENCE, b.reference);
    put(budgets, BU_KIND, b.kind);
    put(budgets, BU_AMOUNT, b.amount);
    put(budgets, BU_BALANCE, b.balance);
    put_text(budgets, BU_DESCRIPTION, b.description);
    put(budgets, BU_CLASS, b.class_number);
    put(budgets, BU_SALESPERSON, b.salesperson);
    put(budgets, BU_DETAIL_CODE, b.detail_code);
    put(budgets, BU_SECONDARY_AMOUNT, b.secondary);
    put_text(budgets, BU_LIMITED, std::string(1, b.limited));
    put(budgets, BU_LINE_TYPE, b.line_type);
    put_text(budgets, BU_CODE, b.code);
    put(budgets, BU_REMAINING_RUNS, b.runs);
    put_text(budgets, BU_GROUP, std::string(1, b.group));
    int32_t budget = 0;
    EXPECT_EQ(ut_rec_access(SECTION_DATA, &budget, budgets, REC_ADD), 0);
    list.member = budget;
    EXPECT_EQ(ar_chain_insert(list), 0);
    // The customer is read again before the new ends are put in, so the write stores them with the
    // record's present contents.
    record = customer;
    EXPECT_EQ(ut_rec_access(SECTION_DATA, &record, customers, REC_READ_WAIT), 0);
    ut_fld_put(SECTION_DATA, CU_FIRST_BUDGET, &list.head, customers);
    ut_fld_put(SECTION_DATA, CU_LAST_BUDGET, &list.tail, customers);
    EXPECT_EQ(ut_rec_access(SECTION_DATA, &record, customers, REC_WRITE), 0);
    return budget;
}

BudgetRun run_on(posting_test::Station& station, const char* date, const char* running_reference) {
    BudgetRun run;
    run.files = {station.handle(CUSTOMER_FILE), station.handle(CUSTOMER_NUMBER_INDEX), station.handle(OPEN_ITEM_FILE),
                 station.handle(ITEM_TRANSACTION_FILE), station.handle(BUDGET_FILE), station.handle(POSTING_JOURNAL_FILE)};
    // Open ranges take every customer and budget code; a test narrows them afterwards on the run
    // it gets.
    ar_budget_reset_ranges(run.ranges);
    run.posting_date = ut_date_to_days(date);
    std::snprintf(run.running_reference, sizeof run.running_reference, "%s", running_reference);
    run.amounts.amount_decimals = station.context.line.amount_decimals;
    run.amounts.secondary_decimals = station.context.line.secondary_decimals;
    return run;
}

std::vector<int32_t> items_of(posting_test::Station& station, int32_t customer) {
    return chain(station, CUSTOMER_FILE, customer, CU_FIRST_ITEM, OPEN_ITEM_FILE);
}

std::vector<int32_t> transactions_of(posting_test::Station& station, int32_t item) {
    return chain(station, OPEN_ITEM_FILE, item, OI_FIRST_TRANSACTION, ITEM_TRANSACTION_FILE);
}

}  // namespace budget_test
