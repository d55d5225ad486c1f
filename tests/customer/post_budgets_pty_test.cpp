// Program 20 as an operator runs it on the demo installation, in a pseudo-terminal: from the
// module menu to Post, every demo budget posted with a running reference, then Clear refused
// without the function's code and run with it. Meanwhile a second station that starts program
// 20, and a third that starts program 17, are turned away by the files in use and lose
// nothing. Afterwards the company passes the administrator's check and its files hold what
// the budgets posted.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "customer/budget_support.h"
#include "support/demo_installation.h"
#include "sys/date.h"

namespace {

constexpr int32_t PEMBERTON = 2;   // budgets in groups "A", "A", "A" (a discount), "B", "*", "*"
constexpr int32_t BELLAMY = 3;     // the last run of a limited budget
constexpr int32_t CRANDALL_TILE = 4;  // a budget of kind 1
constexpr int DUE_BUDGETS = 15;
constexpr int NEW_ITEMS = 13;
constexpr double POSTED = 2740;

// The records of a file of the demo company's sources.
int demo_records(const char* file) {
    std::ifstream source(std::string(TMAR_SOURCE_DIR) + "/install/companies/01/data/" + file);
    int records = 0;
    for (std::string line; std::getline(source, line);) records += line.rfind("record ", 0) == 0;
    return records;
}

class PostBudgetsTerminal : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(demo_.build(), ""); }

    // Stations 6 (a PC console) and 29 (an ANSI terminal) are used by no other test: a
    // station's start-up writes a test file named by its number into the shared APROGS
    // directory.
    pty::PtyOptions station(int number) const { return demo_.station(number, "12/15/2026"); }

    // From the module menu into program 20 (its own code first) and its menu.
    static void start_program_20(pty::PtySession& session) {
        ASSERT_NO_FATAL_FAILURE(tmar_test::choose_program(session, "20  Post/Clear Budgets"));
        ASSERT_TRUE(session.wait_for_text("Authorization For Program TMAR20"));
        session.type("4321\r");
    }

    // A program turned away by files another station holds: its refusal read, Return, and
    // the module menu again (`menu_line` on it).
    static void turned_away(pty::PtySession& session, const char* refusal, const char* menu_line) {
        ASSERT_TRUE(session.wait_for_text(refusal));
        ASSERT_TRUE(session.wait_for_text("Please Enter RTN To Continue"));
        session.type("\r");
        ASSERT_TRUE(session.wait_for_text(menu_line));
    }

    tmar_test::DemoInstallation demo_;
};

struct Counts {
    size_t items = 0;
    size_t transactions = 0;
    size_t journal = 0;
    size_t budgets = 0;
    double total = 0;
    std::map<int32_t, double> balances;
};

Counts count(const std::string& folder) {
    posting_test::Station s(folder, budget_test::budget_files());
    Counts c{s.records(OPEN_ITEM_FILE).size(), s.records(ITEM_TRANSACTION_FILE).size(),
             s.records(POSTING_JOURNAL_FILE).size(), s.records(BUDGET_FILE).size(),
             s.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL), {}};
    for (int32_t customer : {PEMBERTON, BELLAMY, CRANDALL_TILE}) c.balances[customer] = s.number(CUSTOMER_FILE, customer, CU_BALANCE);
    return c;
}

TEST_F(PostBudgetsTerminal, TheDemoBudgetsArePostedAndTheUsedUpOnesClearedWhileOtherStationsAreTurnedAway) {
    const Counts before = count(demo_.directory() + "/");
    pty::PtySession session(station(6));
    start_program_20(session);
    ASSERT_TRUE(session.wait_for_text("Select- Quit,Post,Clear:"));

    // Program 20 holds the files: another station can neither start it nor post charges.
    {
        pty::PtySession second(station(29));
        start_program_20(second);
        ASSERT_NO_FATAL_FAILURE(turned_away(second, "File in use at another station: TMAR0101.DAT", "20  Post/Clear Budgets"));
        second.type("17\r");
        ASSERT_NO_FATAL_FAILURE(turned_away(second, "in use at another station", "17  Post Charges"));
        ASSERT_NO_FATAL_FAILURE(tmar_test::leave_module_menu(second));
    }

    session.type("P\r");
    ASSERT_TRUE(session.wait_for_text("Running reference"));
    session.type("\r\r\r\r\r\r");  // the ranges as offered: everything
    session.type("\r");            // the posting date: today
    session.type("\r");            // no running reference yet
    ASSERT_TRUE(session.wait_for_text("Invalid entry"));
    session.type("00000099\r");
    ASSERT_TRUE(session.wait_for_text("ARE YOU SURE"));
    ASSERT_TRUE(session.wait_for_text(std::to_string(DUE_BUDGETS)));
    session.type("Y\r");
    ASSERT_TRUE(session.wait_for_text_gone("Budgets to post"));
    ASSERT_TRUE(session.wait_for_text("Select- Quit,Post,Clear:"));

    // Clear: the wrong code is refused, the right one removes the used-up budgets.
    session.type("C\r");
    ASSERT_TRUE(session.wait_for_text("Authorization For Clear"));
    session.type("1111\r");
    ASSERT_TRUE(session.wait_for_text("Authorization refused"));
    session.pump(200);
    session.type("C\r");
    ASSERT_TRUE(session.wait_for_text("Authorization For Clear"));
    session.type("2468\r");
    ASSERT_TRUE(session.wait_for_text("Budget code"));
    session.type("\r\r\r\r\r\r");
    ASSERT_TRUE(session.wait_for_text("ARE YOU SURE"));
    session.type("Y\r");
    ASSERT_TRUE(session.wait_for_text_gone("Budget code"));
    ASSERT_TRUE(session.wait_for_text("Select- Quit,Post,Clear:"));
    session.type("Q\r");
    ASSERT_TRUE(session.wait_for_text("20  Post/Clear Budgets"));
    ASSERT_NO_FATAL_FAILURE(tmar_test::leave_module_menu(session));
    EXPECT_TRUE(session.terminal_modes_restored());

    EXPECT_EQ(demo_.check(), "");
    const Counts after = count(demo_.directory() + "/");
    EXPECT_EQ(after.items, before.items + NEW_ITEMS);
    EXPECT_EQ(after.transactions, before.transactions + DUE_BUDGETS);
    EXPECT_EQ(after.journal, before.journal + DUE_BUDGETS);
    EXPECT_EQ(after.budgets, before.budgets - 2);  // Bellamy's last run and Ashworth's used-up budget
    EXPECT_NEAR(after.total, before.total + POSTED, 0.005);
    EXPECT_NEAR(after.balances.at(PEMBERTON), before.balances.at(PEMBERTON) + 120 + 80 - 10 + 60 + 25 + 15, 0.005);
    EXPECT_NEAR(after.balances.at(BELLAMY), before.balances.at(BELLAMY) + 150, 0.005);

    posting_test::Station s(demo_.directory() + "/", budget_test::budget_files());
    const std::vector<int32_t> items = budget_test::items_of(s, PEMBERTON);
    ASSERT_GE(items.size(), 4u);
    // The customer's new items come last in its chain, in the order of its budgets: group "A"
    // with three lines, "B", and one for each "*".
    const std::vector<int32_t> posted(items.end() - 4, items.end());
    EXPECT_EQ(budget_test::transactions_of(s, posted[0]).size(), 3u);
    EXPECT_EQ(s.number(OPEN_ITEM_FILE, posted[0], OI_AMOUNT), 190);
    EXPECT_EQ(s.number(OPEN_ITEM_FILE, posted[0], OI_DATE), ut_date_to_days("12.15.26"));
    EXPECT_EQ(s.number(OPEN_ITEM_FILE, posted[0], OI_DUE_DATE), ut_date_to_days("01.10.27"));
    EXPECT_EQ(s.number(OPEN_ITEM_FILE, posted[1], OI_AMOUNT), 60);
    EXPECT_EQ(s.number(OPEN_ITEM_FILE, posted[3], OI_AMOUNT), 15);
    std::map<std::string, int> references;
    for (int32_t item : s.records(OPEN_ITEM_FILE)) ++references[s.text(OPEN_ITEM_FILE, item, OI_REFERENCE)];
    for (int n = 99; n < 99 + NEW_ITEMS; ++n) {
        char reference[9];
        std::snprintf(reference, sizeof reference, "%08d", n);
        EXPECT_EQ(references[reference], 1) << reference;
    }
    const std::vector<int32_t> lease = budget_test::items_of(s, CRANDALL_TILE);
    ASSERT_FALSE(lease.empty());
    EXPECT_EQ(s.number(OPEN_ITEM_FILE, lease.back(), OI_KIND), KIND_BUDGET);
    EXPECT_EQ(s.number(CUSTOMER_FILE, BELLAMY, CU_FIRST_BUDGET), 0);
}

}  // namespace

namespace {

TEST_F(PostBudgetsTerminal, BudgetsWaitWhileAnotherStationPostsCharges) {
    pty::PtySession charges(station(29));
    ASSERT_NO_FATAL_FAILURE(tmar_test::choose_program(charges, "17  Post Charges"));
    ASSERT_TRUE(charges.wait_for_text("Post Invoices"));

    pty::PtySession budgets(station(6));
    start_program_20(budgets);
    ASSERT_NO_FATAL_FAILURE(turned_away(budgets, "in use at another station", "20  Post/Clear Budgets"));

    // Once program 17 has ended, program 20 gets its files.
    charges.type("Q\r");
    ASSERT_TRUE(charges.wait_for_text("17  Post Charges"));
    budgets.type("20\r");
    ASSERT_TRUE(budgets.wait_for_text("Authorization For Program TMAR20"));
    budgets.type("4321\r");
    ASSERT_TRUE(budgets.wait_for_text("Select- Quit,Post,Clear:"));
    budgets.type("Q\r");
    ASSERT_TRUE(budgets.wait_for_text("20  Post/Clear Budgets"));
    EXPECT_EQ(demo_.check(), "");
}

}  // namespace

namespace {

TEST_F(PostBudgetsTerminal, AJournalWithoutRoomForEveryBudgetIsNamedAndNothingIsPosted) {
    ASSERT_EQ(demo_.build("--capacity 16=" + std::to_string(demo_records("16.txt") + DUE_BUDGETS - 1)), "");
    const Counts before = count(demo_.directory() + "/");
    pty::PtySession session(station(6));
    start_program_20(session);
    ASSERT_TRUE(session.wait_for_text("Select- Quit,Post,Clear:"));
    session.type("P\r");
    ASSERT_TRUE(session.wait_for_text("Running reference"));
    session.type("\r\r\r\r\r\r\r");
    session.type("R1\r");
    ASSERT_TRUE(session.wait_for_text("Not enough room to post the budgets: TMAR0116.DAT"));
    session.type(" ");
    ASSERT_TRUE(session.wait_for_text_gone("Running reference"));
    ASSERT_TRUE(session.wait_for_text("Select- Quit,Post,Clear:"));
    session.type("Q\r");
    ASSERT_TRUE(session.wait_for_text("20  Post/Clear Budgets"));

    const Counts after = count(demo_.directory() + "/");
    EXPECT_EQ(after.items, before.items);
    EXPECT_EQ(after.transactions, before.transactions);
    EXPECT_EQ(after.journal, before.journal);
    EXPECT_EQ(after.total, before.total);
    EXPECT_EQ(demo_.check(), "");
}

}  // namespace
