// Record chains on the open-item file: members unlinked from the head, the middle and the
// tail, a member added by the chain itself before it is linked, and a member added with the
// links for the chain's end before it is linked there.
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

// A member added with its links for the chain's end as the owner named it before the add:
// linked in at the end while that is still the end; where the chain grew in the meantime, or a
// killed station left a member behind the tail, it goes after the chain's real last member.
struct EndCase {
    const char* name;
    bool grown;    // another member is appended between the add and the link
    bool lagging;  // a member lies behind the tail, its owner not yet written
};

class ChainEndTest : public ChainTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ChainEndTest, AMemberAddedWithItsEndLinksGoesAtTheEndTheChainHasWhenItIsLinked) {
    std::vector<int32_t> items = three_documents();
    const int16_t handle = station_.handle(OPEN_ITEM_FILE);
    if (GetParam().lagging) {
        ut_fld_clear_section(SECTION_DATA, handle);
        ChainList behind = customer_chain();
        behind.position = behind.tail;
        ASSERT_EQ(ar_chain_insert(behind, ChainVariant::ADD_FIRST), 0);
        items.push_back(behind.member);  // the customer still names the item before it
    }
    const ChainList expected = customer_chain();
    ut_fld_clear_section(SECTION_DATA, handle);
    ar_chain_put_end_links(expected);
    int32_t member = 0;
    ASSERT_EQ(ut_rec_access(SECTION_DATA, &member, handle, REC_ADD), 0);
    if (GetParam().grown) {
        station_.start_document(1, "CH", "04.05.26");
        ASSERT_EQ(station_.post(InvoiceLine{LINE_MERCHANDISE, 10}), 0);
        items.push_back(station_.context.open_item);
    }
    ChainList list = customer_chain();
    list.member = member;
    ASSERT_EQ(ar_chain_append_added(list, expected.tail), 0);
    items.push_back(member);
    EXPECT_EQ(list.tail, member);
    auto [forward, backward] = walk(station_, list);
    EXPECT_EQ(forward, items);
    EXPECT_EQ(backward, forward);
}

INSTANTIATE_TEST_SUITE_P(Ends, ChainEndTest,
                         ::testing::Values(EndCase{"StillTheEnd", false, false}, EndCase{"Grown", true, false},
                                           EndCase{"Lagging", false, true}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// A member added with links for an end that is gone by the time it is linked, into a chain
// now empty: alone in the chain, it names no other, whichever way it is linked in.
TEST_F(ChainTest, AMemberLinkedIntoAnEmptyChainLosesTheLinksItWasAddedWith) {
    const std::vector<int32_t> items = three_documents();
    const int16_t handle = station_.handle(OPEN_ITEM_FILE);
    for (bool added_at_end : {true, false}) {
        SCOPED_TRACE(added_at_end ? "ar_chain_append_added" : "ar_chain_append");
        ut_fld_clear_section(SECTION_DATA, handle);
        ar_chain_put_end_links(customer_chain());
        ChainList empty;
        empty.handle = handle;
        ASSERT_EQ(ut_rec_access(SECTION_DATA, &empty.member, handle, REC_ADD), 0);
        ASSERT_EQ(station_.number(OPEN_ITEM_FILE, empty.member, CHAIN_PREVIOUS), items[2]);
        ASSERT_EQ(added_at_end ? ar_chain_append_added(empty, items[2]) : ar_chain_append(empty, false), 0);
        EXPECT_EQ(empty.head, empty.member);
        EXPECT_EQ(empty.tail, empty.member);
        EXPECT_EQ(station_.number(OPEN_ITEM_FILE, empty.member, CHAIN_PREVIOUS), 0);
        EXPECT_EQ(station_.number(OPEN_ITEM_FILE, empty.member, CHAIN_NEXT), 0);
    }
}

}  // namespace
