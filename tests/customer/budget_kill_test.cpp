// A station killed between any two writes of a budget run, then the budget in flight finished
// by the next start of program 20 (as the recovery at its start does) or by `tmar-admin
// recover`, taking turns: every budget the run
// reached is on file once and whole (its item, transaction, journal record, totals, remaining
// balance and runs), the ones after it untouched, and check finds nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "admin/recover.h"
#include "customer/budget_support.h"
#include "data/step_log.h"
#include "platform/dos_file.h"
#include "platform/fault_point.h"
#include "support/scratch.h"

namespace {

using budget_test::Budget;
using posting_test::PostingCompany;
using posting_test::Station;

constexpr int32_t ABBOTT = 1;
constexpr const char* DATE = "01.15.27";

// Three budgets in chain order: a limited one making a grouped item, a discount joining that
// item, and one making an item of its own. What the customer owes after each, and its items.
constexpr double OWED_AFTER[] = {0, 100, 90, 115};
constexpr size_t ITEMS_AFTER[] = {0, 1, 1, 2};

void add_budgets(Station& station) {
    Budget limited;
    limited.amount = 100;
    limited.balance = 250;
    limited.limited = 'Y';
    limited.runs = 3;
    Budget discount;
    discount.amount = 10;
    discount.line_type = LINE_DISCOUNT;
    Budget own;
    own.amount = 25;
    own.kind = BUDGET_KIND_OWN_ITEM;
    own.group = 'B';
    for (const Budget& budget : {limited, discount, own}) budget_test::add_budget(station, ABBOTT, budget);
}

// Posts the run in a child killed before its `write`th write; true when the kill came.
bool run_killed_at(const std::string& folder, int write) {
    const pid_t child = fork();
    if (child == 0) {
        dos::reset_handles();
        {
            Station station(folder, budget_test::budget_files());
            BudgetRun run = budget_test::run_on(station, DATE);
            dos::kill_before_write(write);
            if (ar_budgets_post_run(run) != 0) _exit(2);
        }
        _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) ? WEXITSTATUS(status) == 0 : WTERMSIG(status) == SIGKILL);
    return WIFSIGNALED(status);
}

std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

struct Books {
    size_t posted = 0;  // transactions on file
    double balance = 0, total = 0, items_owed = 0;
    size_t items = 0, linked_items = 0, linked_transactions = 0, journal = 0;
    double limited_balance = 0, limited_runs = 0;
    std::vector<std::string> references;
};

Books books_after_recovery(const std::string& folder, bool by_tool) {
    if (by_tool) {
        EXPECT_EQ(admin::recover_installation(folder).left, 0);
    }
    Station s(folder, budget_test::budget_files());
    if (!by_tool) {
        ar_register_budget_finisher();
        ut_step_recover(s.handle(CUSTOMER_FILE));
    }
    EXPECT_EQ(ut_step_unfinished(s.handle(CUSTOMER_FILE)), 0);
    Books books;
    books.posted = s.records(ITEM_TRANSACTION_FILE).size();
    books.balance = s.number(CUSTOMER_FILE, ABBOTT, CU_BALANCE);
    books.total = s.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL);
    books.items = s.records(OPEN_ITEM_FILE).size();
    books.journal = s.records(POSTING_JOURNAL_FILE).size();
    for (int32_t item : budget_test::items_of(s, ABBOTT)) {
        ++books.linked_items;
        books.items_owed += s.number(OPEN_ITEM_FILE, item, OI_BALANCE);
        books.linked_transactions += budget_test::transactions_of(s, item).size();
        books.references.push_back(trimmed(s.text(OPEN_ITEM_FILE, item, OI_REFERENCE)));
    }
    const int32_t limited = s.records(BUDGET_FILE).front();
    books.limited_balance = s.number(BUDGET_FILE, limited, BU_BALANCE);
    books.limited_runs = s.number(BUDGET_FILE, limited, BU_REMAINING_RUNS);
    return books;
}

TEST(BudgetKill, ARunKilledBetweenAnyTwoWritesHasEveryBudgetItReachedPostedOnceAndWhole) {
    PostingCompany company;
    {
        Station station(company.folder(), budget_test::budget_files());
        add_budgets(station);
    }
    const tmar_test::FolderCopy start(company.folder());
    const std::vector<std::string> references = {"00000001", "00000002"};
    size_t posted_before = 1;
    int kills = 0;
    for (int write = 1;; ++write) {
        start.put_back();
        const bool killed = run_killed_at(company.folder(), write);
        const Books after = books_after_recovery(company.folder(), write % 2 == 1);
        const std::string when = "killed before write " + std::to_string(write);
        // The budget in flight is finished, so at least the first is posted, and a later kill
        // never leaves fewer.
        ASSERT_GE(after.posted, posted_before) << when;
        ASSERT_LE(after.posted, 3u) << when;
        posted_before = after.posted;
        const size_t p = after.posted;
        EXPECT_NEAR(after.balance, OWED_AFTER[p], 0.005) << when;
        EXPECT_NEAR(after.total, OWED_AFTER[p], 0.005) << when;
        EXPECT_NEAR(after.items_owed, OWED_AFTER[p], 0.005) << when;
        EXPECT_EQ(after.items, ITEMS_AFTER[p]) << when;
        EXPECT_EQ(after.linked_items, ITEMS_AFTER[p]) << when;
        EXPECT_EQ(after.linked_transactions, p) << when;
        EXPECT_EQ(after.journal, p) << when;
        EXPECT_EQ(after.limited_balance, 150) << when;
        EXPECT_EQ(after.limited_runs, 2) << when;
        EXPECT_EQ(after.references, std::vector<std::string>(references.begin(), references.begin() + static_cast<long>(ITEMS_AFTER[p])))
            << when;
        EXPECT_EQ(company.check(), std::vector<std::string>{}) << when;
        if (!killed) {
            EXPECT_EQ(p, 3u);
            break;
        }
        ++kills;
    }
    // Per budget at least its item or transaction with its link, the budget, the item, the
    // total, the customer and the journal record.
    EXPECT_GE(kills, 15);
}

}  // namespace
