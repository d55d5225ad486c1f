// Record chains on the open-item file: members unlinked from the head, the middle and the
// tail, and a member added by the chain itself before it is linked.
#include <gtest/gtest.h>

#include "data/field.h"
#include "data/record.h"
#include "posting/posting_support.h"
#include "sys/date.h"

namespace {

using posting_test::PostingCompany;
using posting_test::Station;

// The customer's items from head to tail, and the same read from tail to head (reversed).
std::pair<std::vector<int32_t>, std::vector<int32_t>> walk(Station& station, const ChainList& list) {
    std::vector<int32_t> forward, backward;
    for (int32_t item = list.head; item != 0 && forward.size() < 10;
         item = static_cast<int32_t>(station.number(OPEN_ITEM_FILE, item, CHAIN_NEXT)))
        forward.push_back(item);
    for (int32_t item = list.tail; item != 0 && backward.size() < 10;
         item = static_cast<int32_t>(station.number(OPEN_ITEM_FILE, item, CHAIN_PREVIOUS)))
        backward.insert(backward.begin(), item);
    return {forward, backward};
}

class ChainTest : public ::testing::Test {
protected:
    ChainTest() : station_(company_.folder()) {}

    // Three documents of customer 1: their open items in date order.
    std::vector<int32_t> three_documents() {
        std::vector<int32_t> items;
        for (const char* date : {"01.05.26", "02.05.26", "03.05.26"}) {
            station_.start_document(1, "CH", date);
            EXPECT_EQ(station_.post(InvoiceLine{LINE_MERCHANDISE, 10}), 0);
            items.push_back(station_.context.open_item);
        }
        return items;
    }

    ChainList customer_chain() {
        ChainList list;
        list.head = static_cast<int32_t>(station_.number(CUSTOMER_FILE, 1, CU_FIRST_ITEM));
        list.tail = static_cast<int32_t>(station_.number(CUSTOMER_FILE, 1, CU_LAST_ITEM));
        list.handle = station_.handle(OPEN_ITEM_FILE);
        return list;
    }

    PostingCompany company_;
    Station station_;
};

TEST_F(ChainTest, RemovingMembersRelinksTheirNeighboursAndTheLastLeavesTheChainEmpty) {
    const std::vector<int32_t> items = three_documents();
    ChainList list = customer_chain();
    list.member = items[1];  // the middle
    ASSERT_EQ(ar_chain_remove(list), 0);
    auto [forward, backward] = walk(station_, list);
    EXPECT_EQ(forward, (std::vector<int32_t>{items[0], items[2]}));
    EXPECT_EQ(backward, forward);
    list.member = items[0];  // the head
    ASSERT_EQ(ar_chain_remove(list), 0);
    EXPECT_EQ(list.head, items[2]);
    EXPECT_EQ(station_.number(OPEN_ITEM_FILE, items[2], CHAIN_PREVIOUS), 0);
    list.member = items[2];  // the only one left
    ASSERT_EQ(ar_chain_remove(list), 0);
    EXPECT_EQ(list.head, 0);
    EXPECT_EQ(list.tail, 0);
    // The members themselves stay in the file.
    EXPECT_EQ(station_.records(OPEN_ITEM_FILE).size(), 3u);
}

TEST_F(ChainTest, AMemberAddedByTheChainGoesWhereItsPositionSays) {
    const std::vector<int32_t> items = three_documents();
    ChainList list = customer_chain();
    const int16_t handle = station_.handle(OPEN_ITEM_FILE);
    ut_fld_clear_section(SECTION_DATA, handle);
    const int32_t date = ut_date_to_days("02.20.26");
    ut_fld_put(SECTION_DATA, OI_DATE, &date, handle);
    list.position = ar_chain_position_by_date(list, OI_DATE, date);
    EXPECT_EQ(list.position, items[1]);
    ASSERT_EQ(ar_chain_insert(list, ChainVariant::ADD_FIRST), 0);
    EXPECT_GT(list.member, 0);
    EXPECT_EQ(station_.records(OPEN_ITEM_FILE).size(), 4u);
    auto [forward, backward] = walk(station_, list);
    EXPECT_EQ(forward, (std::vector<int32_t>{items[0], items[1], list.member, items[2]}));
    EXPECT_EQ(backward, forward);

    // Into an empty chain: head and tail become the new member.
    ChainList empty;
    empty.handle = handle;
    ut_fld_clear_section(SECTION_DATA, handle);
    ASSERT_EQ(ar_chain_insert(empty, ChainVariant::ADD_FIRST), 0);
    EXPECT_EQ(empty.head, empty.member);
    EXPECT_EQ(empty.tail, empty.member);
}

// A station killed after it linked a member behind the tail left the customer's tail on the
// member before it: the walk from there moves the tail on, comes back past the old tail, and
// finds the place of an earlier date all the same (not the head, as if the chain looped).
TEST_F(ChainTest, APlaceIsFoundBehindATailThatLagsOneMember) {
    const std::vector<int32_t> items = three_documents();
    ChainList lagging = customer_chain();
    const int16_t handle = station_.handle(OPEN_ITEM_FILE);
    ut_fld_clear_section(SECTION_DATA, handle);
    const int32_t later = ut_date_to_days("04.05.26");
    ut_fld_put(SECTION_DATA, OI_DATE, &later, handle);
    ChainList linked = lagging;
    linked.position = linked.tail;
    ASSERT_EQ(ar_chain_insert(linked, ChainVariant::ADD_FIRST), 0);
    ASSERT_EQ(lagging.tail, items[2]);
    EXPECT_EQ(ar_chain_position_by_date(lagging, OI_DATE, ut_date_to_days("02.20.26")), items[1]);
    EXPECT_EQ(lagging.tail, linked.member);
}

}  // namespace
