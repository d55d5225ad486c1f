// A change of a customer's chain of items that fails (its member is not in the file, or the
// customer cannot be read) must leave the customer free for the other stations,
// unless this station held it before the change: program 18 keeps its customer from the
// look-up until the operator leaves it, and a failed application must not let go of it.
#include <gtest/gtest.h>

#include <string>

#include "data/record.h"
#include "posting/posting_support.h"
#include "posting/record_update.h"
#include "support/scratch.h"
#include "sys/service.h"

namespace {

using posting_test::PostingCompany;
using posting_test::Station;

constexpr int32_t CUSTOMER = 1;
constexpr int32_t MISSING = 900;  // beyond the records of the small company's files

// What another station's try for the record's lock gives (0 when granted, at once).
int16_t lock_from_another_station(const std::string& folder, uint8_t file, int32_t record) {
    tmar_test::ChildProcess other([&](tmar_test::ChildProcess&) {
        Station station(folder);
        const int16_t locked = ut_rec_lock(record, station.handle(file));
        if (locked == 0) ut_rec_unlock(record, station.handle(file));
        return static_cast<int>(locked);
    });
    return static_cast<int16_t>(other.wait_for_exit());
}

struct FailedChange {
    const char* name;
    int32_t customer;
};

TEST(RecordGuard, AFailedChainChangeReleasesTheCustomerOrKeepsItHeld) {
    const FailedChange cases[] = {
        {"unlink a missing item", CUSTOMER},
        {"a customer that cannot be read", MISSING},
    };
    for (const FailedChange& change : cases) {
        for (bool held : {false, true}) {
            SCOPED_TRACE(std::string(change.name) + (held ? ", customer held" : ""));
            PostingCompany company;
            Station station(company.folder());
            CustomerChain chain;
            chain.customers = station.handle(CUSTOMER_FILE);
            chain.items = station.handle(OPEN_ITEM_FILE);
            chain.customer = change.customer;
            chain.held = held;
            if (held) {
                ASSERT_EQ(ut_rec_lock(change.customer, chain.customers), 0);
            }
            const int16_t result = ar_unlink_item(chain, MISSING);
            EXPECT_NE(result, 0);
            EXPECT_EQ(lock_from_another_station(company.folder(), CUSTOMER_FILE, change.customer), held ? SR_LOCKED : 0);
            if (held) ut_rec_unlock(change.customer, chain.customers);
        }
    }
}

}  // namespace
