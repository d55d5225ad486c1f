// A station killed between any two writes of a change-values run (the customer, then its old
// keys out of the indexes and the new ones in), then the customer in flight finished by the
// next start of program 22 or by `tmar-admin recover`, taking turns: every customer the run
// reached is changed once, the ones after it not at all, and check finds every key in place.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "admin/check.h"
#include "admin/recover.h"
#include "customer/change_values.h"
#include "customer/change_values_support.h"
#include "data/step_log.h"
#include "platform/dos_file.h"
#include "platform/fault_point.h"
#include "receivables/receivables.h"
#include "support/scratch.h"

namespace customer_test {
namespace {

constexpr int NAME = 1, CREDIT_LIMIT = 9;
const std::string NEW_NAME = "Zephyr Holdings";
const double LIMITS[] = {6000, 500, 10000, 2000};

std::vector<TestCustomer> four_customers() {
    return {
        {"000100", "Abbott Supply", {"27 6000.00"}},
        {"000200", "Barlow Mills", {"27 500.00"}},
        {"000300", "Corbin Brothers", {"27 10000.00"}},
        {"000400", "Dunmore Farms", {"27 2000.00"}},
    };
}

// Every customer renamed (a key of the name index) and its credit limit doubled.
ChangeRun renaming_run() {
    ChangeRun run;
    run.decimals = 2;
    run.salespersons = 20;
    run.tax_codes = 20;
    ar_change_init_criteria(run);
    for (const auto& [field, typed] : {std::pair{NAME, NEW_NAME.c_str()}, std::pair{CREDIT_LIMIT, "*2"}}) {
        ChangeCriterion& c = run.criteria[field];
        EXPECT_TRUE(ar_change_check_conversion(c, field, typed, c.conversion));
        c.select = 1;
    }
    return run;
}

// Runs the change in a child killed before its `write`th write; true when the kill came.
bool run_killed_at(const std::string& folder, ChangeRun run, int write) {
    const pid_t child = fork();
    if (child == 0) {
        dos::reset_handles();
        {
            CustomerFiles files(folder, 1);
            run.customer_file = files.handle(CUSTOMER_FILE);
            run.number_index = files.handle(CUSTOMER_NUMBER_INDEX);
            dos::kill_before_write(write);
            if (ar_change_apply(run) != 0) _exit(2);
        }
        _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) ? WEXITSTATUS(status) == 0 : WTERMSIG(status) == SIGKILL);
    return WIFSIGNALED(status);
}

// How many customers, in number order, carry the change; -1 when one carries half of it, a
// limit is changed more than once or a later customer is changed before an earlier one.
int changed_after_recovery(const std::string& folder, bool by_tool) {
    if (by_tool) {
        EXPECT_EQ(admin::recover_installation(folder).left, 0);
    }
    CustomerFiles files(folder, 1);
    if (!by_tool) {
        ar_register_change_finisher();
        ut_step_recover(files.handle(CUSTOMER_FILE));
    }
    EXPECT_EQ(ut_step_unfinished(files.handle(CUSTOMER_FILE)), 0);
    int changed = 0;
    for (int32_t customer = 1; customer <= 4; ++customer) {
        const bool renamed = files.text(customer, CU_NAME).rfind(NEW_NAME, 0) == 0;
        const double limit = files.number(customer, CU_CREDIT_LIMIT);
        const double wanted = LIMITS[customer - 1] * (renamed ? 2 : 1);
        if (limit != wanted || (renamed && changed != customer - 1)) return -1;
        if (renamed) ++changed;
    }
    return changed;
}

TEST(ChangeKill, ARunKilledBetweenAnyTwoWritesHasEveryCustomerItReachedChangedOnceWithItsKeys) {
    ChangeCompany company(four_customers());
    company.close();
    const std::string folder = company.folder();
    const tmar_test::FolderCopy start(folder);
    const ChangeRun run = renaming_run();
    int changed_before = 1;
    int kills = 0;
    for (int write = 1;; ++write) {
        start.put_back();
        const bool killed = run_killed_at(folder, run, write);
        const int changed = changed_after_recovery(folder, write % 2 == 1);
        const std::string when = "killed before write " + std::to_string(write);
        // The customer in flight is finished, so at least the first is changed, and a later
        // kill never leaves fewer.
        ASSERT_GE(changed, changed_before) << when;
        changed_before = changed;
        EXPECT_EQ(admin::check_company(folder), std::vector<std::string>{}) << when;
        if (!killed) {
            EXPECT_EQ(changed, 4);
            break;
        }
        ++kills;
    }
    // Per customer its record, then its name key out and in again, each a few index writes.
    EXPECT_GE(kills, 8);
}

}  // namespace
}  // namespace customer_test
