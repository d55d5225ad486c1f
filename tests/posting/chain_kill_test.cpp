// A station killed at each gap between the writes of a document's first line, a document
// that goes into the middle of its customer's chain; then another station posts before and
// after it. The chain must stay whole: every item the customer's head reaches is reached from
// its tail too, in date order, and what the other station posts is in it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "data/field.h"
#include "data/record.h"
#include "platform/dos_file.h"
#include "platform/fault_point.h"
#include "posting/posting_support.h"
#include "support/scratch.h"
#include "sys/date.h"

namespace {

using posting_test::PostingCompany;
using posting_test::Station;

constexpr int32_t CUSTOMER = 1;

InvoiceLine merchandise(double amount) {
    InvoiceLine line;
    line.type = LINE_MERCHANDISE;
    line.amount = amount;
    line.salesperson = 1;
    return line;
}

void post_document(Station& station, const char* date, double amount) {
    station.start_document(CUSTOMER, "CUT", date);
    ASSERT_EQ(station.post(merchandise(amount)), 0) << date;
    ASSERT_EQ(ar_flush_tax_slots(station.context), 0) << date;
}

// The customer's items from the head through the next links, and from the tail through the
// previous links (turned round); each walk stops after `limit` steps.
struct Walks {
    std::vector<int32_t> forward, backward;
};

Walks walk_chain(Station& station, size_t limit) {
    Walks walks;
    for (auto item = static_cast<int32_t>(station.number(CUSTOMER_FILE, CUSTOMER, CU_FIRST_ITEM));
         item != 0 && walks.forward.size() < limit;
         item = static_cast<int32_t>(station.number(OPEN_ITEM_FILE, item, CHAIN_NEXT)))
        walks.forward.push_back(item);
    for (auto item = static_cast<int32_t>(station.number(CUSTOMER_FILE, CUSTOMER, CU_LAST_ITEM));
         item != 0 && walks.backward.size() < limit;
         item = static_cast<int32_t>(station.number(OPEN_ITEM_FILE, item, CHAIN_PREVIOUS)))
        walks.backward.insert(walks.backward.begin(), item);
    return walks;
}

// Posts the document dated 02.05.26 in a child that kills itself before its `write`th write
// to a file. True when the child was killed, false when it posted the whole document.
bool post_killed_at(const std::string& folder, int write) {
    const pid_t child = fork();
    if (child == 0) {
        dos::reset_handles();
        {
            Station station(folder);
            station.start_document(CUSTOMER, "CUT", "02.05.26");
            dos::kill_before_write(write);
            station.post(merchandise(25));
            ar_flush_tax_slots(station.context);
        }
        _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL));
    return WIFSIGNALED(status);
}

TEST(ChainKill, AStationKilledBetweenAnyTwoWritesLeavesTheChainWholeForTheNext) {
    PostingCompany company;
    {
        Station station(company.folder());
        post_document(station, "01.05.26", 10);
        post_document(station, "03.05.26", 30);
    }
    const tmar_test::FolderCopy start(company.folder());

    int killed = 0;
    for (int write = 1;; ++write) {
        start.put_back();
        const bool was_killed = post_killed_at(company.folder(), write);
        Station station(company.folder());
        post_document(station, "02.10.26", 40);
        const int32_t between = station.context.open_item;
        post_document(station, "04.05.26", 50);
        const int32_t last = station.context.open_item;

        const size_t items = station.records(OPEN_ITEM_FILE).size();
        const Walks walks = walk_chain(station, items + 1);
        EXPECT_EQ(walks.forward, walks.backward) << "killed before write " << write;
        // The killed station's item, when it was added, may be in no chain yet; all others are.
        EXPECT_GE(walks.forward.size() + 1, items) << "killed before write " << write;
        EXPECT_NE(std::find(walks.forward.begin(), walks.forward.end(), between), walks.forward.end());
        ASSERT_FALSE(walks.forward.empty());
        EXPECT_EQ(walks.forward.back(), last);
        std::vector<double> dates;
        for (int32_t item : walks.forward) dates.push_back(station.number(OPEN_ITEM_FILE, item, OI_DATE));
        EXPECT_TRUE(std::is_sorted(dates.begin(), dates.end())) << "killed before write " << write;
        if (!was_killed) break;
        ++killed;
    }
    // The document's first line writes the item, its keys, the customer, the chain, the
    // transaction and the totals: a kill fell between each two of them.
    EXPECT_GT(killed, 8);
}

}  // namespace
