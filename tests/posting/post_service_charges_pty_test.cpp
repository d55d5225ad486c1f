// Program 19 as an operator runs it on a fresh demo installation, in a pseudo-terminal: a
// trial register of the example customers (002000-002099) to a file, compared line by line
// with the register worked out by hand from the demo data; then the real run to the screen
// on a station of the other kind. Afterwards the company passes the administrator's check and
// its files hold the new charges.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "posting/posting_support.h"
#include "posting/service_charge.h"
#include "support/demo_installation.h"
#include "sys/date.h"

namespace {


// The register of the example customers on the cutoff 01.15.27: Keel & Anchor's payment
// nets its invoice to 0; Hollis's second invoice is due on the cutoff; Northgate's payment on
// invoice pays its own invoice, its payment on account the older one; Osprey's earlier
// service charge is past due too.
const std::vector<std::string> EXPECTED_REGISTER = {
    "01.15.27                    SERVICE CHARGE REGISTER                   Page     1",
    "01 Harbor Point Distributing Co.",
    "Cutoff date 01.15.27   Posting date 01.15.27   Svc items excluded N   Class    7",
    "",
    "Number  Name                                Past due   Pct.        Charge  Note",
    "--------------------------------------------------------------------------------",
    "002000  Hollis Marine Works                  1200.00    1.50        18.00",
    "002020  Lantern Bay Foods                     950.00    0.00         0.00  0%",
    "002030  Marsh Creek Nursery                   450.00    1.00         4.50",
    "002040  Northgate Cycles                      200.00    2.00         4.00",
    "002050  Osprey Point Cafe                     406.00    1.50         6.09",
    "                                       =========================================",
    "Customers printed                            3206.00                32.59",
    "Charged                                      2256.00                32.59",
    "Below the minimum                               0.00                 0.00",
    "At 0 percent                                  950.00",
};
constexpr size_t PAGE_LENGTH = 66;

struct Charge {
    int32_t customer;  // record number in the demo company
    double amount;
};
const Charge CHARGES[] = {{101, 18}, {104, 4.5}, {105, 4}, {106, 6.09}};

class PostServiceChargesTerminal : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(demo_.build(), ""); }

    // Stations 5 (a PC console) and 22 (an ANSI terminal) are used by no other test.
    pty::PtyOptions station(int number) const { return demo_.station(number, "01/15/2027"); }

    // From the module menu through the layout choice and the selection of the example
    // customers to the destination question; `trial` is typed into the last field.
    static void select_run(pty::PtySession& session, const char* trial) {
        ASSERT_NO_FATAL_FAILURE(tmar_test::choose_program(session, "19  Post Service Charges"));
        ASSERT_TRUE(session.wait_for_text("Select- Quit,Service Charge"));
        session.pump(100);
        session.type("S\r");
        ASSERT_TRUE(session.wait_for_text("Layout number"));
        ASSERT_TRUE(session.wait_for_text("Service Charges"));  // the list of layouts
        session.type("\r");
        session.pump(100);
        session.type("\r002000\r002099\r");  // key order by number, the customer range
        session.type("\r\r\r\r");            // names and categories: all
        session.type("\r\r");                // posting and cutoff date: today
        session.type("\r\r\r\r");            // minimum amount and charge, exclude, class
        session.type(trial);
        session.type("\r");
        ASSERT_TRUE(session.wait_for_text("Select- Screen,Printer"));
    }

    static void leave(pty::PtySession& session) {
        ASSERT_TRUE(session.wait_for_text("Select- Quit,Service Charge"));
        session.type("Q\r");
        ASSERT_TRUE(session.wait_for_text("19  Post Service Charges"));
        ASSERT_NO_FATAL_FAILURE(tmar_test::leave_module_menu(session));
        EXPECT_TRUE(session.terminal_modes_restored());
    }

    tmar_test::DemoInstallation demo_;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

TEST_F(PostServiceChargesTerminal, ATrialRegisterToAFileThenTheRunToTheScreen) {
    const std::string files_before = tmar_test::read_file(demo_.file("TMAR0106.DAT")) +
                                     tmar_test::read_file(demo_.file("TMAR0101.DAT"));
    {
        pty::PtySession session(station(22));
        select_run(session, "Y");
        session.type("F\r");
        ASSERT_TRUE(session.wait_for_text("File Name"));
        session.type("TRIAL.TXT\r");
        leave(session);
    }
    const std::vector<std::string> printed = lines_of(tmar_test::read_file(demo_.file("TRIAL.TXT")));
    ASSERT_EQ(printed.size(), PAGE_LENGTH);
    for (size_t i = 0; i < printed.size(); ++i)
        EXPECT_EQ(printed[i], i < EXPECTED_REGISTER.size() ? EXPECTED_REGISTER[i] : "") << "line " << i + 1;
    EXPECT_EQ(tmar_test::read_file(demo_.file("TMAR0106.DAT")) + tmar_test::read_file(demo_.file("TMAR0101.DAT")),
              files_before);

    double balances[std::size(CHARGES)] = {};
    double total_before = 0;
    {
        posting_test::Station station(demo_.directory() + "/");
        for (size_t i = 0; i < std::size(CHARGES); ++i) balances[i] = station.number(CUSTOMER_FILE, CHARGES[i].customer, CU_BALANCE);
        total_before = station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL);
    }
    {
        pty::PtySession session(station(5));
        select_run(session, "N");
        session.type("S\r");
        ASSERT_TRUE(session.wait_for_text("Osprey Point Cafe"));
        ASSERT_TRUE(session.wait_for_text("Please Enter RTN To Continue"));
        EXPECT_TRUE(session.wait_for_text("3206.00"));
        session.type("\r");
        leave(session);
    }

    EXPECT_EQ(demo_.check(), "");
    posting_test::Station station(demo_.directory() + "/");
    const int32_t posting_date = ut_date_to_days("01.15.27");
    for (size_t i = 0; i < std::size(CHARGES); ++i) {
        const Charge& c = CHARGES[i];
        SCOPED_TRACE(c.customer);
        EXPECT_NEAR(station.number(CUSTOMER_FILE, c.customer, CU_BALANCE), balances[i] + c.amount, 0.001);
        const auto item = static_cast<int32_t>(station.number(CUSTOMER_FILE, c.customer, CU_LAST_ITEM));
        EXPECT_EQ(station.text(OPEN_ITEM_FILE, item, OI_REFERENCE), " SVC.CHG");
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, item, OI_KIND), double{KIND_SERVICE_CHARGE});
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, item, OI_DATE), posting_date);
        EXPECT_NEAR(station.number(OPEN_ITEM_FILE, item, OI_BALANCE), c.amount, 0.001);
        const auto transaction = static_cast<int32_t>(station.number(OPEN_ITEM_FILE, item, OI_FIRST_TRANSACTION));
        EXPECT_NEAR(station.number(ITEM_TRANSACTION_FILE, transaction, IT_AMOUNT), c.amount, 0.001);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transaction, IT_CLASS), 7);
    }
    EXPECT_NEAR(station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL), total_before + 32.59, 0.001);
    int journalled = 0;
    for (int32_t r : station.records(POSTING_JOURNAL_FILE))
        if (station.text(POSTING_JOURNAL_FILE, r, JR_REFERENCE) == " SVC.CHG" &&
            station.number(POSTING_JOURNAL_FILE, r, JR_DATE) == posting_date &&
            station.number(POSTING_JOURNAL_FILE, r, JR_CUSTOMER) > 100)
            ++journalled;
    EXPECT_EQ(journalled, 4);
}

TEST_F(PostServiceChargesTerminal, AnEmptyDateAndClassZeroAreRefusedAndBackingOutRetracesTheSteps) {
    const std::string items_before = tmar_test::read_file(demo_.file("TMAR0106.DAT"));
    {
        pty::PtySession session(station(22));
        ASSERT_NO_FATAL_FAILURE(tmar_test::choose_program(session, "19  Post Service Charges"));
        ASSERT_TRUE(session.wait_for_text("Select- Quit,Service Charge"));
        session.pump(100);
        session.type("S\r");
        ASSERT_TRUE(session.wait_for_text("Layout number"));
        session.type("\r");
        session.pump(100);
        for (int field = 1; field < SEL_POSTING_DATE; ++field) session.type("\r");
        session.type("0\r");  // no date
        for (int field = SEL_CUTOFF_DATE; field < SEL_CLASS; ++field) session.type("\r");
        session.press_all({"Backspace", "Backspace", "Backspace", "Backspace"});
        session.type("0\r\r");  // class 0, the trial flag as it stands
        ASSERT_TRUE(session.wait_for_text("Invalid entry"));
        // The posting date is asked again, then the fields after it.
        session.type(".\r");
        for (int field = SEL_CUTOFF_DATE; field < SEL_CLASS; ++field) session.type("\r");
        session.type("\r\r");
        ASSERT_TRUE(session.wait_for_text("Invalid entry"));
        session.press_all({"Backspace", "Backspace", "Backspace", "Backspace"});
        session.type("7\r\r");  // the class asked again, and the trial flag

        ASSERT_TRUE(session.wait_for_text("Select- Screen,Printer"));
        // Back from the destination: the trial flag again; back through the selection to the
        // layout choice; back from it to the menu, the layout list erased.
        session.press("Up");
        ASSERT_TRUE(session.wait_for_text_gone("Select- Screen,Printer"));
        for (int field = 0; field < SEL_TRIAL; ++field) {
            session.press("Up");
            session.pump(30);
        }
        ASSERT_TRUE(session.wait_for_text("Layout number"));
        session.press("Up");
        ASSERT_TRUE(session.wait_for([](const pty::TerminalScreen& screen) { return screen.row_text(3).find("Service Charges") == std::string::npos; },
                                     "the layout list erased"));
        EXPECT_TRUE(session.wait_for_text("Select- Quit,Service Charge"));
        leave(session);
    }
    EXPECT_EQ(tmar_test::read_file(demo_.file("TMAR0106.DAT")), items_before);
}

// A message raised while the register scrolls on the screen is drawn as its window, on a PC
// console as on a terminal: the journal has room for two charges, and the third one stops the
// run with "file is full".
TEST_F(PostServiceChargesTerminal, AMessageDuringARegisterOnTheScreenIsDrawnAsItsWindow) {
    ASSERT_EQ(demo_.build("--capacity 16=444"), "");
    for (int number : {7, 23}) {
        pty::PtySession session(station(number));
        select_run(session, "N");
        session.type("S\r");
        ASSERT_TRUE(session.wait_for_text("File is full: TMAR0116.DAT")) << "station " << number;
        bool boxed = false;
        for (int row = 0; row < 25; ++row)
            boxed |= session.row_text(row).find("\u2502File is full: TMAR0116.DAT") != std::string::npos;
        EXPECT_TRUE(boxed) << "station " << number << ":\n" << session.screen().dump();
        session.type(" ");
        // The end of the register, then the message once more on the program's own screen.
        for (int prompt = 0; prompt < 3 && !session.screen().contains("Select- Quit,Service Charge"); ++prompt) {
            ASSERT_TRUE(session.wait_for_text("Please Enter RTN To Continue")) << "station " << number;
            session.type("\r");
            session.pump(300);
        }
        leave(session);
    }
}

// The aging of the first customer cannot create the station's work file: the register on
// the screen stops with the message, which stays readable under the wait for Return until the
// operator answers, on a PC console as on a terminal, and nothing is charged.
TEST_F(PostServiceChargesTerminal, AWorkFileThatCannotBeCreatedIsShownUntilAnswered) {
    const std::string items_before = tmar_test::read_file(demo_.file("TMAR0106.DAT"));
    for (int number : {5, 22}) {
        const std::string work_file = demo_.block_work_file(number);
        pty::PtySession session(station(number));
        select_run(session, "N");
        session.type("S\r");
        const std::string message = "TMAR19:02.02:96/7E-File in use at another station: " + work_file;
        SCOPED_TRACE("station " + std::to_string(number));
        ASSERT_NO_FATAL_FAILURE(tmar_test::answer_standing_message(session, message, "Select- Quit,Service Charge"));
        leave(session);
    }
    EXPECT_EQ(tmar_test::read_file(demo_.file("TMAR0106.DAT")), items_before);
}

}  // namespace
