// Budget posting on the files, without the screen: limited and unlimited budgets over several
// runs, the grouping of budgets into open items, the kinds, the running reference, discount
// budgets, the due dates, the room check and Clear. After each the company passes the
// administrator's check.
#include <gtest/gtest.h>

#include <string>

#include "customer/budget_support.h"
#include "support/scratch.h"
#include "sys/date.h"
#include "sys/messages.h"

namespace {

using budget_test::Budget;
using posting_test::PostingCompany;
using posting_test::Station;

// Customers are named by their record number in the customer file, the number that add_budget,
// items_of and the station's number() take directly.
constexpr int32_t ABBOTT = 1;   // carrier 0
constexpr int32_t BARLOW = 2;
constexpr int32_t CORBIN = 3;   // carrier 3

// Gives each test a company of its own with one station open on its folder. Tests work through a
// reference to that station and finish with expect_sound, which closes it.
class BudgetPosting : public ::testing::Test {
protected:
    std::unique_ptr<Station> open() { return std::make_unique<Station>(company_.folder(), budget_test::budget_files()); }
    // The station is closed first, so the check reads the files with no station holding them open.
    // That leaves a test's reference `s` dangling, so nothing may use it after this call.
    void expect_sound() {
        station_.reset();
        EXPECT_EQ(company_.check(), std::vector<std::string>{});
    }

    PostingCompany company_;
    // Must stay declared after company_: its initializer calls open(), which needs the company's
    // folder, and members are destroyed in reverse, so the station closes before the company goes.
    std::unique_ptr<Station> station_ = open();
};

// The budget starts at 250 with three runs and posts 100, 100 and then the 50 that is left. Only
// then is it used up, which is what lets Clear unlink and delete it.
TEST_F(BudgetPosting, ALimitedBudgetPostsItsAmountUntilTheBalanceIsUsedUpAndClearRemovesIt) {
    Station& s = *station_;
    Budget b;
    b.amount = 100;
    b.balance = 250;
    b.limited = 'Y';
    b.runs = 3;
    const int32_t budget = budget_test::add_budget(s, ABBOTT, b);
    // Indexed by run: 250 - 100 = 150, 150 - 100 = 50, and the last run posts 50 rather than the
    // full amount of 100, so the balance ends at exactly 0.
    const double posted[] = {100, 100, 50};
    const double balances[] = {150, 50, 0};
    const double runs[] = {2, 1, 0};
    for (int run = 0; run < 3; ++run) {
        BudgetRun r = budget_test::run_on(s, "01.15.27");
        int32_t due = 0;
        ASSERT_EQ(ar_budget_precount(r, &due), 0);
        EXPECT_EQ(due, 1);
        ASSERT_EQ(ar_budgets_post_run(r), 0);
        EXPECT_EQ(r.posted, 1);
        const std::vector<int32_t> items = budget_test::items_of(s, ABBOTT);
        // Each run adds an item of its own, even on the same posting date, so the newest item is
        // the last one in the customer's chain.
        ASSERT_EQ(items.size(), static_cast<size_t>(run + 1));
        EXPECT_EQ(s.number(OPEN_ITEM_FILE, items.back(), OI_AMOUNT), posted[run]) << run;
        EXPECT_EQ(s.number(BUDGET_FILE, budget, BU_BALANCE), balances[run]) << run;
        EXPECT_EQ(s.number(BUDGET_FILE, budget, BU_REMAINING_RUNS), runs[run]) << run;
    }
    EXPECT_EQ(s.number(CUSTOMER_FILE, ABBOTT, CU_BALANCE), 250);
    // Record 0 of the open-item file holds the total over all items. It must move together with
    // the customer's balance.
    EXPECT_EQ(s.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL), 250);

    // Used up: nothing is due any more, and Clear takes it out of the chain and the file.
    BudgetRun again = budget_test::run_on(s, "02.15.27");
    // Starts at -1 so that the 0 expected below can only have been written by the precount itself.
    int32_t due = -1;
    ASSERT_EQ(ar_budget_precount(again, &due), 0);
    EXPECT_EQ(due, 0);
    int32_t removed = 0;
    ASSERT_EQ(ar_budgets_clear_run(again, &removed), 0);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(s.records(BUDGET_FILE), std::vector<int32_t>{});
    // With its only budget gone, both ends of the customer's chain must read 0; a leftover number
    // would point at a deleted record.
    EXPECT_EQ(s.number(CUSTOMER_FILE, ABBOTT, CU_FIRST_BUDGET), 0);
    EXPECT_EQ(s.number(CUSTOMER_FILE, ABBOTT, CU_LAST_BUDGET), 0);
    expect_sound();
}

// Two runs of 50 leave 100 owed and the budget as it was. Its balance reads 0, which on a limited
// budget means used up, so Clear has to go by more than the balance when it decides what to
// remove.
TEST_F(BudgetPosting, AnUnlimitedBudgetPostsOnEveryRunAndIsNeverCleared) {
    Station& s = *station_;
    Budget b;
    b.amount = 50;
    const int32_t budget = budget_test::add_budget(s, BARLOW, b);
    for (int run = 0; run < 2; ++run) {
        BudgetRun r = budget_test::run_on(s, "01.15.27");
        ASSERT_EQ(ar_budgets_post_run(r), 0);
    }
    EXPECT_EQ(budget_test::items_of(s, BARLOW).size(), 2u);
    EXPECT_EQ(s.number(CUSTOMER_FILE, BARLOW, CU_BALANCE), 100);
    EXPECT_EQ(s.number(BUDGET_FILE, budget, BU_AMOUNT), 50);
    EXPECT_EQ(s.number(BUDGET_FILE, budget, BU_BALANCE), 0);
    BudgetRun clear = budget_test::run_on(s, "01.15.27");
    int32_t removed = -1;
    ASSERT_EQ(ar_budgets_clear_run(clear, &removed), 0);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(s.records(BUDGET_FILE), std::vector<int32_t>{budget});
    expect_sound();
}

// With one run remaining the amount of 100 no longer counts: the whole balance of 300 is posted,
// so that nothing is left over once the runs reach 0.
TEST_F(BudgetPosting, TheLastRunPostsTheWholeBalance) {
    Station& s = *station_;
    Budget b;
    b.amount = 100;
    b.balance = 300;
    b.limited = 'Y';
    b.runs = 1;
    const int32_t budget = budget_test::add_budget(s, ABBOTT, b);
    BudgetRun r = budget_test::run_on(s, "01.15.27");
    ASSERT_EQ(ar_budgets_post_run(r), 0);
    EXPECT_EQ(s.number(CUSTOMER_FILE, ABBOTT, CU_BALANCE), 300);
    EXPECT_EQ(s.number(BUDGET_FILE, budget, BU_BALANCE), 0);
    EXPECT_EQ(s.number(BUDGET_FILE, budget, BU_REMAINING_RUNS), 0);
    expect_sound();
}

// Budgets with the same letter share one item within a run, while each "*" stands alone. Five
// budgets therefore make four items but still five transactions and five journal records.
TEST_F(BudgetPosting, GroupingLettersCollectBudgetsOfKindZeroIntoOneItem) {
    Station& s = *station_;
    for (char group : {'A', 'A', 'B', '*', '*'}) {
        Budget b;
        b.group = group;
        b.amount = 10;
        budget_test::add_budget(s, CORBIN, b);
    }
    BudgetRun r = budget_test::run_on(s, "01.15.27");
    int32_t due = 0;
    ASSERT_EQ(ar_budget_precount(r, &due), 0);
    EXPECT_EQ(due, 5);
    ASSERT_EQ(ar_budgets_post_run(r), 0);
    const std::vector<int32_t> items = budget_test::items_of(s, CORBIN);
    ASSERT_EQ(items.size(), 4u);  // A, B, and one for each "*"
    // The two budgets of group A: one item of 10 + 10 = 20, with a transaction for each. Items
    // come in the order the run made them, so A's is the first.
    EXPECT_EQ(budget_test::transactions_of(s, items[0]).size(), 2u);
    EXPECT_EQ(s.number(OPEN_ITEM_FILE, items[0], OI_AMOUNT), 20);
    for (size_t i = 1; i < items.size(); ++i) EXPECT_EQ(budget_test::transactions_of(s, items[i]).size(), 1u) << i;
    // The journal has a record for each budget, not for each item.
    EXPECT_EQ(s.records(POSTING_JOURNAL_FILE).size(), 5u);
    expect_sound();
}

// The kind is carried to both the item and its journal record. The 70 raises what the customer
// owes but not the merchandise total, which a charge on an invoice item does raise.
TEST_F(BudgetPosting, AKindOneBudgetMakesABudgetItemAndLeavesTheInvoiceTotals) {
    Station& s = *station_;
    Budget b;
    b.kind = BUDGET_KIND_OWN_ITEM;
    b.amount = 70;
    b.group = 'A';
    budget_test::add_budget(s, ABBOTT, b);
    BudgetRun r = budget_test::run_on(s, "01.15.27");
    ASSERT_EQ(ar_budgets_post_run(r), 0);
    const std::vector<int32_t> items = budget_test::items_of(s, ABBOTT);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(s.number(OPEN_ITEM_FILE, items[0], OI_KIND), KIND_BUDGET);
    EXPECT_EQ(s.number(POSTING_JOURNAL_FILE, s.records(POSTING_JOURNAL_FILE)[0], JR_KIND), KIND_BUDGET);
    EXPECT_EQ(s.number(CUSTOMER_FILE, ABBOTT, CU_BALANCE), 70);
    EXPECT_EQ(s.number(CUSTOMER_FILE, ABBOTT, CU_MERCHANDISE), 0);
    expect_sound();
}

// Only budgets with an empty reference use up a number: 99, 100, then OWN1 without a step, then
// 101, which leaves 102 for the next one. The leading zeros keep the width at eight. Group "*"
// gives every budget an item of its own, so the references can be read off one per item.
TEST_F(BudgetPosting, TheRunningReferenceNumbersTheBudgetsWithoutAReferenceOfTheirOwn) {
    Station& s = *station_;
    for (const char* reference : {"", "", "OWN1", ""}) {
        Budget b;
        b.reference = reference;
        b.group = '*';
        budget_test::add_budget(s, ABBOTT, b);
    }
    BudgetRun r = budget_test::run_on(s, "01.15.27", "00000099");
    // Static so that the lambda can count without capturing anything. It is set to 0 separately
    // because a static keeps its value if the test is repeated in the same process.
    static int shown;
    shown = 0;
    // Called once for each number taken from the running reference, so three times here and not
    // for OWN1.
    r.reference_taken = [](const BudgetRun&) { ++shown; };
    ASSERT_EQ(ar_budgets_post_run(r), 0);
    std::vector<std::string> references;
    for (int32_t item : budget_test::items_of(s, ABBOTT)) references.push_back(s.text(OPEN_ITEM_FILE, item, OI_REFERENCE));
    EXPECT_EQ(references, (std::vector<std::string>{"00000099", "00000100", "OWN1", "00000101"}));
    EXPECT_STREQ(r.running_reference, "00000102");
    EXPECT_EQ(shown, 3);
    expect_sound();
}

// The discount joins the charge's item: 100 - 10 = 90 for the item, the customer's balance and the
// file total. The merchandise total stays at the full 100, because the discount is gathered in
// totals of its own.
TEST_F(BudgetPosting, ADiscountBudgetLowersTheItemTheBalanceAndTheTotalAndRaisesTheDiscountTotals) {
    Station& s = *station_;
    Budget charge;
    charge.amount = 100;
    charge.secondary = 40;
    budget_test::add_budget(s, CORBIN, charge);
    Budget discount;
    discount.amount = 10;
    discount.line_type = LINE_DISCOUNT;
    budget_test::add_budget(s, CORBIN, discount);
    BudgetRun r = budget_test::run_on(s, "01.15.27");
    ASSERT_EQ(ar_budgets_post_run(r), 0);
    const std::vector<int32_t> items = budget_test::items_of(s, CORBIN);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(s.number(OPEN_ITEM_FILE, items[0], OI_AMOUNT), 90);
    EXPECT_EQ(s.number(OPEN_ITEM_FILE, items[0], OI_BALANCE), 90);
    EXPECT_EQ(s.number(CUSTOMER_FILE, CORBIN, CU_BALANCE), 90);
    EXPECT_EQ(s.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL), 90);
    EXPECT_EQ(s.number(CUSTOMER_FILE, CORBIN, CU_DISCOUNTS), 10);
    // The discount total is one of a pair of fields, CU_PAIR_OFFSET apart, and a posting has to
    // raise both.
    EXPECT_EQ(s.number(CUSTOMER_FILE, CORBIN, CU_DISCOUNTS + CU_PAIR_OFFSET), 10);
    EXPECT_EQ(s.number(CUSTOMER_FILE, CORBIN, CU_MERCHANDISE), 100);
    EXPECT_EQ(s.number(CUSTOMER_FILE, CORBIN, CU_SECONDARY_TOTAL), 40);
    EXPECT_EQ(s.number(CUSTOMER_FILE, CORBIN, CU_LAST_ACTIVITY), ut_date_to_days("01.15.27"));
    const std::vector<int32_t> lines = budget_test::transactions_of(s, items[0]);
    ASSERT_EQ(lines.size(), 2u);
    // The sign turns on the way: the budget holds 10, the transaction -10, and the customer's
    // discount total grows by a positive 10.
    EXPECT_EQ(s.number(ITEM_TRANSACTION_FILE, lines[1], IT_AMOUNT), -10);
    EXPECT_EQ(s.number(ITEM_TRANSACTION_FILE, lines[1], IT_LINE_TYPE), LINE_DISCOUNT);
    expect_sound();
}

// Every field gets a value that differs from its neighbours, so a mix-up between two of them
// shows. The dates count from the posting date: January 15 plus 20 days is February 4, plus 5 days
// January 20. The amounts are exact in binary, so they can be compared without a tolerance.
TEST_F(BudgetPosting, TheJournalRecordTakesTheItemAndTheTransaction) {
    Station& s = *station_;
    Budget b;
    b.amount = 125.5;
    b.secondary = 12.25;
    b.reference = "LEASE1";
    b.description = "Forklift lease";
    b.class_number = 2;
    b.salesperson = 3;
    b.payment_days = 20;
    b.discount_days = 5;
    budget_test::add_budget(s, CORBIN, b);
    BudgetRun r = budget_test::run_on(s, "01.15.27");
    ASSERT_EQ(ar_budgets_post_run(r), 0);
    const std::vector<int32_t> journal = s.records(POSTING_JOURNAL_FILE);
    ASSERT_EQ(journal.size(), 1u);
    const int32_t j = journal[0];
    EXPECT_EQ(s.number(POSTING_JOURNAL_FILE, j, JR_CUSTOMER), CORBIN);
    EXPECT_EQ(s.text(POSTING_JOURNAL_FILE, j, JR_REFERENCE), "LEASE1");
    EXPECT_EQ(s.number(POSTING_JOURNAL_FILE, j, JR_DATE), ut_date_to_days("01.15.27"));
    EXPECT_EQ(s.number(POSTING_JOURNAL_FILE, j, JR_DUE_DATE), ut_date_to_days("02.04.27"));
    EXPECT_EQ(s.number(POSTING_JOURNAL_FILE, j, JR_DISCOUNT_DATE), ut_date_to_days("01.20.27"));
    EXPECT_EQ(s.number(POSTING_JOURNAL_FILE, j, JR_KIND), KIND_INVOICE);
    EXPECT_EQ(s.number(POSTING_JOURNAL_FILE, j, JR_AMOUNT), 125.5);
    EXPECT_EQ(s.number(POSTING_JOURNAL_FILE, j, JR_SECONDARY_AMOUNT), 12.25);
    EXPECT_EQ(s.number(POSTING_JOURNAL_FILE, j, JR_CLASS), 2);
    EXPECT_EQ(s.number(POSTING_JOURNAL_FILE, j, JR_SALESPERSON), 3);
    EXPECT_EQ(s.number(POSTING_JOURNAL_FILE, j, JR_LINE_TYPE), LINE_TAXABLE_MERCHANDISE);
    EXPECT_EQ(s.number(POSTING_JOURNAL_FILE, j, JR_CODE), 3);  // the customer's carrier
    EXPECT_EQ(s.text(POSTING_JOURNAL_FILE, j, JR_TEXT), "Forklift lease");
    expect_sound();
}

// On a tax line the detail code moves into the transaction's code field, where other lines carry
// the customer's carrier, and the detail code and salesperson stay 0. The 6 counts as other
// charges, not as merchandise.
TEST_F(BudgetPosting, ATaxBudgetCarriesItsDetailCodeAsTheTaxCode) {
    Station& s = *station_;
    Budget b;
    b.line_type = LINE_TAX;
    b.detail_code = 2;
    b.amount = 6;
    budget_test::add_budget(s, ABBOTT, b);
    BudgetRun r = budget_test::run_on(s, "01.15.27");
    ASSERT_EQ(ar_budgets_post_run(r), 0);
    const int32_t line = budget_test::transactions_of(s, budget_test::items_of(s, ABBOTT)[0])[0];
    EXPECT_EQ(s.number(ITEM_TRANSACTION_FILE, line, IT_CODE), 2);
    EXPECT_EQ(s.number(ITEM_TRANSACTION_FILE, line, IT_DETAIL_CODE), 0);
    EXPECT_EQ(s.number(ITEM_TRANSACTION_FILE, line, IT_SALESPERSON), 0);
    EXPECT_EQ(s.number(CUSTOMER_FILE, ABBOTT, CU_OTHER_CHARGES), 6);
    EXPECT_EQ(s.number(CUSTOMER_FILE, ABBOTT, CU_SECONDARY_TOTAL), 0);
    expect_sound();
}

// Three customers with two budgets each make six. The number range drops Abbott and the code range
// drops every LEASE, which leaves one budget each for Barlow and Corbin.
TEST_F(BudgetPosting, TheRangesChooseCustomersAndBudgetCodes) {
    Station& s = *station_;
    for (int32_t customer : {ABBOTT, BARLOW, CORBIN}) {
        Budget rent;
        rent.code = "RENT";
        rent.group = '*';
        budget_test::add_budget(s, customer, rent);
        Budget lease;
        lease.code = "LEASE";
        lease.group = '*';
        budget_test::add_budget(s, customer, lease);
    }
    BudgetRun r = budget_test::run_on(s, "01.15.27");
    std::snprintf(r.ranges.number_from, sizeof r.ranges.number_from, "000200");
    // Codes are compared at their full width, so the bounds are padded with blanks to six
    // characters. The same code at both ends selects just that code.
    std::snprintf(r.ranges.code_from, sizeof r.ranges.code_from, "RENT  ");
    std::snprintf(r.ranges.code_to, sizeof r.ranges.code_to, "RENT  ");
    int32_t due = 0;
    ASSERT_EQ(ar_budget_precount(r, &due), 0);
    EXPECT_EQ(due, 2);
    ASSERT_EQ(ar_budgets_post_run(r), 0);
    EXPECT_EQ(budget_test::items_of(s, ABBOTT).size(), 0u);
    EXPECT_EQ(budget_test::items_of(s, BARLOW).size(), 1u);
    EXPECT_EQ(budget_test::items_of(s, CORBIN).size(), 1u);

    // A name range: only "Barlow Mills", its full name as the last one taken.
    BudgetRun by_name = budget_test::run_on(s, "01.16.27");
    // Names are padded to thirty characters for the same reason. The lower bound is only a prefix
    // and need not be the name of a customer.
    std::snprintf(by_name.ranges.name_from, sizeof by_name.ranges.name_from, "%-30s", "B");
    std::snprintf(by_name.ranges.name_to, sizeof by_name.ranges.name_to, "%-30s", "Barlow Mills");
    ASSERT_EQ(ar_budget_precount(by_name, &due), 0);
    // run_on starts with open ranges, so the earlier limit to RENT is gone and both of Barlow's
    // budgets count. The RENT budget posted above is due again.
    EXPECT_EQ(due, 2);
    expect_sound();
}

// The precount and the posting run must each refuse the damaged file by themselves, since a caller
// might go straight to posting.
TEST_F(BudgetPosting, ABudgetFileCapacityBelowZeroIsRefusedNamingTheFile) {
    budget_test::add_budget(*station_, ABBOTT, Budget{});
    // The capacity's first byte damaged: the walk's bound would count down past the lowest number.
    station_.reset();
    const std::string path = company_.file("TMAR0108.DAT");
    std::string bytes = tmar_test::read_file(path);
    // The capacity takes bytes 8 to 11 with the highest first, so 0x80 followed by zeros is the
    // lowest 32-bit number. The station was closed beforehand, and reopening it makes it meet the
    // damaged value.
    bytes[8] = static_cast<char>(0x80);
    bytes[9] = bytes[10] = bytes[11] = 0;
    tmar_test::write_file(path, bytes);
    station_ = open();
    // Taken only after the reopening, because the station that was open before no longer exists.
    Station& s = *station_;
    BudgetRun r = budget_test::run_on(s, "01.15.27");
    int32_t due = -1;
    EXPECT_EQ(ar_budget_precount(r, &due), MSG_BAD_RECORD_NUMBER);
    EXPECT_EQ(s.messages, std::vector<int16_t>{MSG_BAD_RECORD_NUMBER});
    EXPECT_EQ(s.message_texts, std::vector<std::string>{"TMAR0108.DAT"});
    EXPECT_EQ(ar_budgets_post_run(r), MSG_BAD_RECORD_NUMBER);
    EXPECT_EQ(budget_test::items_of(s, ABBOTT), std::vector<int32_t>{});
}

TEST(BudgetRoom, WithoutRoomForEveryItemNothingIsPostedAndTheFileIsNamed) {
    // Three budgets of no group make three items; the open-item file has room for two.
    PostingCompany small(posting_test::standard_customers(), {{OPEN_ITEM_FILE, 2}});
    Station s(small.folder(), budget_test::budget_files());
    for (int i = 0; i < 3; ++i) {
        Budget b;
        b.group = '*';
        budget_test::add_budget(s, ABBOTT, b);
    }
    BudgetRun r = budget_test::run_on(s, "01.15.27");
    int32_t due = 0;
    EXPECT_EQ(ar_budget_precount(r, &due), MSG_NO_ROOM_FOR_BUDGETS);
    // The count is still reported when the room check fails: all three budgets are due although
    // only two items would fit.
    EXPECT_EQ(due, 3);
    EXPECT_EQ(s.messages, std::vector<int16_t>{MSG_NO_ROOM_FOR_BUDGETS});
    EXPECT_EQ(s.message_texts, std::vector<std::string>{"TMAR0106.DAT"});
    EXPECT_EQ(s.records(OPEN_ITEM_FILE), std::vector<int32_t>{});
}

// Both budgets share group A, so they need just one item but two journal records, and the journal
// has room for one. The message must name the journal, not the first file looked at.
TEST(BudgetRoom, AFullJournalIsNamedAfterTheItemAndTransactionFilesHaveRoom) {
    PostingCompany small(posting_test::standard_customers(), {{POSTING_JOURNAL_FILE, 1}});
    Station s(small.folder(), budget_test::budget_files());
    for (char group : {'A', 'A'}) {
        Budget b;
        b.group = group;
        budget_test::add_budget(s, ABBOTT, b);
    }
    BudgetRun r = budget_test::run_on(s, "01.15.27");
    int32_t due = 0;
    EXPECT_EQ(ar_budget_precount(r, &due), MSG_NO_ROOM_FOR_BUDGETS);
    EXPECT_EQ(s.message_texts, std::vector<std::string>{"TMAR0116.DAT"});
}

// One row for ar_budget_terms_date. With flag N the days are added to the date; with Y they are a
// day of the following month.
struct TermsCase {
    const char* date;
    int16_t days;
    char flag;
    const char* expected;
};

// With flag Y the day is fitted into the following month: 0 becomes the first, and a day past the
// month's end becomes its last, so 31 after March 20 gives April 30 and 45 after November 5 gives
// December 31.
TEST(BudgetTerms, DueDatesFollowTheDaysOrTheDayOfTheNextMonth) {
    const TermsCase cases[] = {
        {"12.15.26", 10, 'N', "12.25.26"},
        {"12.15.26", 10, 'Y', "01.10.27"},  // across December into the next year
        {"01.31.27", 10, 'Y', "02.10.27"},
        {"01.15.27", 0, 'Y', "02.01.27"},   // day 0 is the first
        {"03.20.27", 31, 'Y', "04.30.27"},  // April has 30 days: its last
        {"01.10.27", 31, 'Y', "02.28.27"},
        {"01.10.28", 30, 'Y', "02.29.28"},  // a leap year
        {"11.05.27", 45, 'Y', "12.31.27"},
        {"12/15/99", 10, 'Y', "01.10.00"},  // December 1999 goes on into 2000
        {"12.15.99", 10, 'Y', "12.31.99"},  // after December 2099 there is only the last date
    };
    for (const TermsCase& c : cases) {
        // The separators tell the centuries apart: 12/15/99 is in 1999 and 12.15.99 in 2099. Both
        // are needed to test the turn of the century and the end of the calendar.
        const int32_t date = ut_date_to_days(c.date);
        const int32_t due = ar_budget_terms_date(date, c.days, c.flag);
        EXPECT_STREQ(ut_date_from_days(due), c.expected) << c.date << " " << c.days << c.flag;
        // A due date may not fall before its starting date, not even where the calendar ends and
        // the result is held at the last date.
        EXPECT_GE(due, date) << c.date;
    }
}

// The group is an index: A to Z give 0 to 25 and the digits follow from 26 to 35. Lower case is
// not folded, so 'a' stands alone like "*". The failing character is printed as a number because a
// blank or a zero byte would not show.
TEST(BudgetGroups, LettersAndDigitsNameGroupsAndAnythingElseNeverCollects) {
    EXPECT_EQ(ar_budget_group('A'), 0);
    EXPECT_EQ(ar_budget_group('Z'), 25);
    EXPECT_EQ(ar_budget_group('0'), 26);
    EXPECT_EQ(ar_budget_group('9'), 35);
    for (char other : {'*', ' ', 'a', '\0'}) EXPECT_EQ(ar_budget_group(other), BUDGET_GROUP_ALONE) << int{other};
}

}  // namespace
