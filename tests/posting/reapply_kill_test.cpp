// Stations killed in the middle of a reapplication of credit, and what the others make of it:
// the moves are finished as if the station had lived, so that afterwards `check` finds nothing
// and the books are those of the reapplication posted whole: the target once with what moved,
// the source with the rest (or out of the chain when emptied), two journal records a move.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstring>

#include "data/record.h"
#include "data/step_log.h"
#include "platform/fault_point.h"
#include "posting/kill_support.h"
#include "posting/reapply_posting.h"
#include "posting/receipt_step.h"
#include "posting/receipt_support.h"
#include "receivables/invoice_step.h"
#include "support/scratch.h"
#include "sys/service.h"

namespace {

using namespace posting_test;

constexpr int32_t ABBOTT = 1;
constexpr int32_t SECOND = 2;
constexpr int32_t CORBIN = 3;  // 2 % discount within 10 days
constexpr int32_t LAST_CUSTOMER = 3;

// A reapplication of each shape: what it moves out of the customer's one item that gives credit.
struct Reapplication {
    const char* name;
    int32_t customer;
    double amount;
};
const Reapplication REAPPLICATIONS[] = {
    {"a cash transaction moved whole and a discount split", CORBIN, 99},
    {"a payment moved whole, emptied and out of the chain", ABBOTT, 70},
    {"a balance below zero moved to a new invoice, its tax line split", SECOND, 52},
};

// The customer's item that gives credit.
int32_t source_of(Station& station, int32_t customer) {
    for (int32_t item : items_of(station, customer)) {
        ReapplyContext c;
        c.files = station.context.files;
        if (ar_take_reapply_source(c, item)) return item;
    }
    return 0;
}

// Reapplies the credit, the customer held as program 18 holds it; `kill_at` arms the kill
// before that write of the posting (0: none).
int16_t reapply(const std::string& folder, const Reapplication& reapplication, int kill_at) {
    Station station(folder);
    const int16_t customers = station.handle(CUSTOMER_FILE);
    if (ut_rec_lock_wait(reapplication.customer, customers) != 0) return SR_LOCKED;
    ReapplyContext c;
    c.files = station.context.files;
    c.customer = reapplication.customer;
    c.customer_held = true;
    if (!ar_take_reapply_source(c, source_of(station, reapplication.customer))) return SR_LOCKED;
    std::strcpy(c.target_reference, "MOVED");
    c.amount = reapplication.amount;
    dos::kill_before_write(kill_at);
    const int16_t result = ar_post_reapply(c);
    ut_rec_unlock(reapplication.customer, customers);
    return result;
}

// A payment on account of a later date than every item of the customer, the customer held.
int16_t pay_on_account(const std::string& folder, int32_t customer) {
    Station station(folder);
    const int16_t customers = station.handle(CUSTOMER_FILE);
    if (ut_rec_lock_wait(customer, customers) != 0) return SR_LOCKED;
    ReceiptContext c = payment(station, customer, "03.16.26", 5);
    c.customer_held = true;
    on_account(c);
    const int16_t result = post(c);
    ut_rec_unlock(customer, customers);
    return result;
}

// The reapplication posted by a station killed before its `write`th write; then another
// station pays on account for the same customer, and a third recovers the step log. True when
// the kill came.
bool reapply_killed_then_recover(const std::string& folder, const Reapplication& reapplication, int write) {
    const int status = in_new_station([&] { return reapply(folder, reapplication, write) == 0 ? 0 : 2; });
    EXPECT_TRUE(WIFEXITED(status) ? WEXITSTATUS(status) == 0 : WTERMSIG(status) == SIGKILL) << status;
    EXPECT_TRUE(exited_well(in_new_station([&] { return pay_on_account(folder, reapplication.customer) == 0 ? 0 : 2; })));
    EXPECT_TRUE(exited_well(in_new_station([&] {
        Station station(folder);
        ar_register_step_finishers();
        ar_register_payment_finishers();
        ut_step_recover(station.handle(CUSTOMER_FILE));
        return ut_step_unfinished(station.handle(CUSTOMER_FILE)) == 0 ? 0 : 3;
    })));
    return WIFSIGNALED(status);
}

TEST(ReapplyKill, AReapplicationKilledBetweenAnyTwoWritesIsFinishedAsIfTheStationHadLived) {
    PostingCompany company;
    // This process posts nothing itself: each station starts as a new one would.
    ASSERT_TRUE(exited_well(in_new_station([&] {
        Station station(company.folder());
        ReceiptContext paid = payment(station, CORBIN, "03.12.26", 100);
        apply_to(paid, invoice(station, CORBIN, "K1", "03.10.26", 100));  // 98 cash and 2 discount
        invoice(station, ABBOTT, "W1", "03.01.26", 70);
        ReceiptContext on_file = payment(station, ABBOTT, "03.05.26", 70);
        on_account(on_file);
        debit_balanced_invoice(station, SECOND);
        return post(paid) == 0 && post(on_file) == 0 ? 0 : 2;
    })));
    const tmar_test::FolderCopy start(company.folder());
    for (const Reapplication& reapplication : REAPPLICATIONS) {
        start.put_back();
        ASSERT_FALSE(reapply_killed_then_recover(company.folder(), reapplication, 0));
        const std::string expected = books(company.folder(), LAST_CUSTOMER);
        ASSERT_EQ(company.check(), std::vector<std::string>{}) << reapplication.name;
        ASSERT_NE(expected.find("'MOVED'"), std::string::npos) << reapplication.name;
        int kills = 0;
        for (int write = 1;; ++write) {
            start.put_back();
            const bool killed = reapply_killed_then_recover(company.folder(), reapplication, write);
            const std::string when = std::string(reapplication.name) + " killed before write " + std::to_string(write);
            EXPECT_EQ(books(company.folder(), LAST_CUSTOMER), expected) << when;
            EXPECT_EQ(company.check(), std::vector<std::string>{}) << when;
            if (!killed) break;
            ++kills;
        }
        // The target and its link, two moves out and in, four journal records.
        EXPECT_GE(kills, 12) << reapplication.name;
    }
}

}  // namespace
