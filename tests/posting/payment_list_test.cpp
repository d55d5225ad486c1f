// The list of a customer's items in program 18: pages of nine rows, the post-application row
// rule, credits shown negative but never as -0.00, and chains that loop ending the walk.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/field.h"
#include "data/record.h"
#include "posting/payment_entry.h"
#include "posting/receipt_support.h"
#include "posting/record_update.h"
#include "screen/editor.h"

namespace {

using namespace posting_test;

constexpr int32_t ABBOTT = 1;

// A row as it stood when it was drawn, with the amounts the operator would see rather than those
// on file.
struct ShownRow {
    int16_t row;
    std::string kind;
    double amount;
    double balance;
};
std::vector<ShownRow> g_rows;
// The row callback gets no file handle, so SetUp leaves it here.
int16_t g_items = -1;

int16_t no_edit(PaymentEntry&, int16_t) { return EDIT_BACK; }
// The amounts are taken from the record buffer at the moment of drawing: the list changes their
// sign only there, and reading the next item replaces them.
void record_row(PaymentEntry& entry, int16_t group, int16_t row) {
    if (group != GROUP_ITEM_ROW) return;
    g_rows.push_back({row, entry.row_kind, ar_get_double(OI_AMOUNT, g_items), ar_get_double(OI_BALANCE, g_items)});
}
void no_blank(PaymentEntry&, int16_t, int16_t) {}
void no_draw(int16_t) {}
bool yes() { return true; }
const PaymentScreen RECORDING = {no_edit, record_row, no_blank, no_draw, yes};

class PaymentListTest : public ::testing::Test {
protected:
    // The list is called directly, without the step machines, so the entry needs only the files
    // and the customer.
    void SetUp() override {
        g_rows.clear();
        station_ = std::make_unique<Station>(company_.folder());
        g_items = station_->handle(OPEN_ITEM_FILE);
        entry_.receipt.files = station_->context.files;
        entry_.receipt.customer = ABBOTT;
    }
    // Points one link of an item elsewhere on file; the record is read first so that its other
    // fields are written back unchanged.
    void link(int32_t item, uint16_t field, int32_t to) {
        int32_t record = item;
        ASSERT_EQ(ut_rec_access(SECTION_DATA, &record, g_items, REC_READ_WAIT), 0);
        ut_fld_put(SECTION_DATA, field, &to, g_items);
        ASSERT_EQ(ut_rec_access(SECTION_DATA, &record, g_items, REC_WRITE), 0);
    }

    PostingCompany company_;
    std::unique_ptr<Station> station_;
    PaymentEntry entry_;
};

TEST_F(PaymentListTest, PagesOfNineRowsFollowTheChainAndStartAgainAtTheHead) {
    std::vector<int32_t> items;
    // All eleven have the same date, so they are expected in the order of posting; the amounts run
    // from 10 to 20.
    for (int k = 0; k < 11; ++k) items.push_back(invoice(*station_, ABBOTT, ("P" + std::to_string(k)).c_str(), "03.01.26", 10 + k));
    ar_show_item_list(entry_, RECORDING, ListMode::PAYMENTS);
    // Rows count from 1, and the range ends before rows[10], so this compares rows 1 to 9.
    EXPECT_EQ(std::vector<int32_t>(entry_.rows + 1, entry_.rows + 10), std::vector<int32_t>(items.begin(), items.begin() + 9));
    ar_show_item_list(entry_, RECORDING, ListMode::PAYMENTS);
    // The second page goes on after row 9 of the first and holds the two items left, with 0 in the
    // next row.
    EXPECT_EQ(entry_.rows[1], items[9]);
    EXPECT_EQ(entry_.rows[2], items[10]);
    EXPECT_EQ(entry_.rows[3], 0);
    ar_show_item_list(entry_, RECORDING, ListMode::PAYMENTS);  // row 9 empty: from the head again
    EXPECT_EQ(entry_.rows[1], items[0]);
    // After an application the credit item is put in a row when its page does not hold it.
    entry_.rows[LIST_ROWS] = 0;
    // The eleventh item is not among the nine from the head, so its place in the last row comes
    // from the rule for the credit item.
    ar_show_item_list(entry_, RECORDING, ListMode::AFTER_APPLICATION, items[10]);
    EXPECT_EQ(entry_.rows[LIST_ROWS], items[10]);
}

TEST_F(PaymentListTest, ACreditIsShownNegativeAndAnEmptyOneAsZeroWithoutSign) {
    const int32_t item = invoice(*station_, ABBOTT, "Z1", "03.01.26", 25);
    ReceiptContext paid = payment(*station_, ABBOTT, "03.02.26", 25);
    on_account(paid);
    ASSERT_EQ(post(paid), 0);
    ReceiptContext empty = payment(*station_, ABBOTT, "03.03.26", 0);
    on_account(empty);
    ASSERT_EQ(post(empty), 0);
    ar_show_item_list(entry_, RECORDING, ListMode::PAYMENTS);
    // The rows are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(g_rows.size(), 3u);
    EXPECT_EQ(g_rows[0].kind, "Inv");
    // The payment is on account, so the invoice still shows its whole 25 beside the credit of -25.
    EXPECT_EQ(g_rows[0].balance, 25);
    EXPECT_EQ(g_rows[1].kind, "ROA");
    EXPECT_EQ(g_rows[1].balance, -25);
    EXPECT_EQ(g_rows[2].balance, 0);
    // Negating a zero gives -0.0, which compares equal to 0; only the sign bit tells them apart.
    EXPECT_FALSE(std::signbit(g_rows[2].balance));
    EXPECT_FALSE(std::signbit(g_rows[2].amount));
    // Rounded to two decimals, -0.004 becomes zero and must lose its minus sign too.
    EXPECT_FALSE(std::signbit(ar_shown_amount(-0.004, 2)));
    // The list changed its buffer for the display only.
    EXPECT_EQ(station_->number(OPEN_ITEM_FILE, paid.credit_item, OI_BALANCE), 25);
    EXPECT_NE(item, 0);
}

TEST_F(PaymentListTest, AChainThatLoopsEndsTheWalk) {
    const int32_t first = invoice(*station_, ABBOTT, "L1", "03.01.26", 10);
    const int32_t second = invoice(*station_, ABBOTT, "L2", "03.05.26", 20);
    // The later date puts the second invoice after the first; the two links then close the chain
    // into a ring in both directions.
    link(second, CHAIN_NEXT, first);      // 1 -> 2 -> 1 -> ...
    link(first, CHAIN_PREVIOUS, second);  // and backwards 2 -> 1 -> 2 -> ...
    ar_show_item_list(entry_, RECORDING, ListMode::PAYMENTS);
    // The walk ends where the chain comes round.
    EXPECT_EQ(std::vector<int32_t>(entry_.rows + 1, entry_.rows + 4), (std::vector<int32_t>{first, second, 0}));
    ChainList list;
    list.tail = second;
    list.handle = g_items;
    // Date 1 lies before both invoices, so the backward walk from the tail finds no place to stop
    // and has to notice the ring by itself.
    EXPECT_EQ(ar_chain_position_by_date(list, OI_DATE, 1), 0);  // every member later: the head
}

}  // namespace
