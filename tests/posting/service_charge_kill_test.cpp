// A station killed between any two writes of a service charge, then the charge finished by the
// next station to start program 19's run (as the recovery at its start does): the charge is on
// file once and whole, and check finds nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>


#include "data/step_log.h"
#include "platform/dos_file.h"
#include "platform/fault_point.h"
#include "posting/service_charge.h"
#include "posting/service_charge_support.h"
#include "support/scratch.h"

namespace {

using service_charge_test::Company;
using service_charge_test::Station;

constexpr double CHARGE = 5;

// Posts the charge in a child killed before its `write`th write; true when the kill came.
bool charge_killed_at(const std::string& folder, int write) {
    const pid_t child = fork();
    if (child == 0) {
        dos::reset_handles();
        {
            Station station(folder);
            const int32_t customer = station.customer("000800");
            dos::kill_before_write(write);
            if (ar_post_service_charge(station.run, customer, CHARGE) != 0) _exit(2);
        }
        _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) ? WEXITSTATUS(status) == 0 : WTERMSIG(status) == SIGKILL);
    return WIFSIGNALED(status);
}

struct Books {
    double balance = 0;
    double total = 0;
    size_t items = 0, transactions = 0, journal = 0;
};

Books books_of(const std::string& folder, bool recover) {
    Station station(folder);
    if (recover) {
        ar_register_service_charge_finisher();
        ut_step_recover(station.run.files.customer);
        EXPECT_EQ(ut_step_unfinished(station.run.files.customer), 0);
    }
    return {station.number(CUSTOMER_FILE, station.customer("000800"), CU_BALANCE),
            station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL), station.records(OPEN_ITEM_FILE).size(),
            station.records(ITEM_TRANSACTION_FILE).size(), station.records(POSTING_JOURNAL_FILE).size()};
}

TEST(ServiceChargeKill, AChargeKilledBetweenAnyTwoWritesIsFinishedOnceAndWhole) {
    Company company(service_charge_test::standard_customers());
    const tmar_test::FolderCopy start(company.folder());
    const Books before = books_of(company.folder(), false);
    int kills = 0;
    for (int write = 1;; ++write) {
        start.put_back();
        const bool killed = charge_killed_at(company.folder(), write);
        const Books after = books_of(company.folder(), true);
        const std::string when = "killed before write " + std::to_string(write);
        EXPECT_NEAR(after.balance, before.balance + CHARGE, 0.005) << when;
        EXPECT_NEAR(after.total, before.total + CHARGE, 0.005) << when;
        EXPECT_EQ(after.items, before.items + 1) << when;
        EXPECT_EQ(after.transactions, before.transactions + 1) << when;
        EXPECT_EQ(after.journal, before.journal + 1) << when;
        EXPECT_EQ(company.check(), std::vector<std::string>{}) << when;
        if (!killed) break;
        ++kills;
    }
    // The item with its keys and links, the customer, the transaction, the item again, the
    // journal record and its key, the total, the customer again.
    EXPECT_GE(kills, 9);
}

}  // namespace
