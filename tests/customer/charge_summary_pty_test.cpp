// Program 23 as an operator runs it on a fresh demo installation, in a pseudo-terminal: the
// summary with every option to a file (compared with the text it must hold), to the screen
// with its waits for Return, without any listing option, stopped by a work file it cannot
// create, and Clear refused without the company's code and, with it, deleting exactly the
// done records of the range.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "customer/charge_support.h"
#include "data/field.h"
#include "data/record.h"
#include "receivables/receivables.h"
#include "support/demo_installation.h"
#include "sys/date.h"

namespace {

const char MENU[] = "Select- Quit,Print,Clear:";

class ChargeSummaryTerminal : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(demo_.build(), ""); }

    // Stations 23 and 16 are used by no other test (a station's start-up writes a test file
    // named by its number into the shared APROGS directory).
    pty::PtyOptions station(int number = 23) const {
        return demo_.station(number, "12/24/2026", {"TMAR0302", "TMAR2302.OVR"});
    }

    // From the menu through the layout, the options and the whole journal to the destination
    // question.
    void ask_for(pty::PtySession& session, const std::string& options) {
        ASSERT_TRUE(session.wait_for_text(MENU));
        session.type("P\r");
        ASSERT_TRUE(session.wait_for_text("Charge Summary", 5000));
        ASSERT_TRUE(session.wait_for_text("Layout number"));
        session.type("\r");
        for (char option : options) session.type(std::string(1, option) + "\r");
        session.type("\r\r");
    }

    tmar_test::DemoInstallation demo_;
};

std::string all_rows(const pty::TerminalScreen& screen) {
    std::string all;
    for (const std::string& row : screen.text()) all += row + "\n";
    return all;
}

std::string without_returns(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

// The expected text is the report of the demo journal of install/ as printed on 12/24/2026;
// a change of the demo's customers or journal changes it (the totals in it are checked
// against the journal itself by ChargeSummaryDemo). Run the test with TMAR_UPDATE_EXPECTED=1
// to write the report printed now as the expected text, then read the difference.
TEST_F(ChargeSummaryTerminal, EveryOptionToAFileGivesTheExpectedText) {
    pty::PtySession session(station());
    ask_for(session, "YYYYYY");
    ASSERT_TRUE(session.wait_for_text("Select- Screen"));
    session.press("Backspace");
    session.type("F\r");
    ASSERT_TRUE(session.wait_for_text("File Name"));
    session.type("summary.txt\r");
    ASSERT_TRUE(session.wait_for_text(MENU));
    const std::string printed = tmar_test::read_file(demo_.file("SUMMARY.TXT"));
    const std::string expected_file = std::string(TMAR_SOURCE_DIR) + "/tests/customer/charge_summary_demo.txt";
    if (std::getenv("TMAR_UPDATE_EXPECTED") != nullptr) tmar_test::write_file(expected_file, without_returns(printed));
    EXPECT_EQ(without_returns(printed), tmar_test::read_file(expected_file));
    // Every line of a report file ends in CR LF.
    size_t lines = 0;
    for (size_t at = printed.find('\n'); at != std::string::npos; at = printed.find('\n', at + 1), ++lines)
        ASSERT_EQ(printed[at - 1], '\r') << "line " << lines + 1;
    EXPECT_GT(lines, 500u);
}

TEST_F(ChargeSummaryTerminal, ToTheScreenTheReportWaitsForReturnAndNoOptionAsksNothing) {
    pty::PtySession session(station(16));
    // No listing option: back to the menu without a destination question.
    ask_for(session, "NNNNNY");
    ASSERT_TRUE(session.wait_for_text(MENU));
    session.pump(200);
    EXPECT_EQ(session.output().find("Select- Screen"), std::string::npos);

    // The department summary and the totals on the screen.
    ask_for(session, "NNYNNY");
    ASSERT_TRUE(session.wait_for_text("Select- Screen"));
    session.press("Backspace");
    session.type("S\r");
    // Each wait is answered with Return until the menu is back.
    int waits = 0;
    bool departments = false, report_totals = false;
    const char PROMPT[] = "Please Enter RTN To Continue:";
    size_t from = session.output().size();
    for (; waits < 40; ++waits) {
        ASSERT_TRUE(session.wait_for([&](const pty::TerminalScreen& s) {
            return session.output().find(PROMPT, from) != std::string::npos || all_rows(s).find(MENU) != std::string::npos;
        }, "a wait or the menu"));
        session.pump(50);
        const std::string all = all_rows(session.screen());
        departments = departments || all.find("Service charges") != std::string::npos;
        report_totals = report_totals || all.find("Report Totals") != std::string::npos;
        if (session.output().find(PROMPT, from) == std::string::npos) break;
        from = session.output().rfind(PROMPT) + 1;
        session.press("Enter");
    }
    EXPECT_GE(waits, 3) << "one wait a page of the report at least";
    EXPECT_TRUE(departments);
    EXPECT_TRUE(report_totals);
    ASSERT_TRUE(session.wait_for_text("Journal dates")) << "the program's screen is drawn again";
}

// A work file that cannot be created stops the report before its first line. On the screen,
// as in a file, the operator reads why under the wait for Return, on both kinds of station,
// and the program's screen and menu come back once it is answered.
TEST_F(ChargeSummaryTerminal, AWorkFileThatCannotBeCreatedIsShownUntilAnswered) {
    for (int number : {23, 16}) {
        const std::string work_file = demo_.block_work_file(number);
        pty::PtySession session(station(number));
        ask_for(session, "YNNNNN");
        ASSERT_TRUE(session.wait_for_text("Select- Screen"));
        session.press("Backspace");
        session.type("S\r");
        const std::string message = "TMAR23:02.01:96/7E-File in use at another station: " + work_file;
        SCOPED_TRACE("station " + std::to_string(number));
        ASSERT_NO_FATAL_FAILURE(tmar_test::answer_standing_message(session, message, MENU));
        EXPECT_TRUE(session.screen().contains("Journal dates"));
        EXPECT_EQ(session.row_text(23).find("96/7E"), std::string::npos) << "station " << number;
        session.type("Q\r");
    }
}

TEST_F(ChargeSummaryTerminal, ClearNeedsTheCodeAndDeletesOnlyTheDoneRecordsOfTheRange) {
    // What the journal holds before: each record's date and done flag.
    std::map<int32_t, std::pair<int32_t, bool>> before;
    {
        charge_test::ChargeStation station(demo_.directory() + "/");
        for (int32_t record : station.journal_records()) {
            int32_t number = record, date = 0;
            char done[2] = "";
            ASSERT_EQ(ut_rec_access(SECTION_DATA, &number, station.run.files.journal, REC_READ_WAIT), 0);
            ut_fld_get(SECTION_DATA, JR_DATE, &date, station.run.files.journal);
            ut_fld_get(SECTION_DATA, JR_DONE, done, station.run.files.journal);
            before[record] = {date, done[0] == 'Y'};
        }
    }
    pty::PtySession session(station());
    ASSERT_TRUE(session.wait_for_text(MENU));
    session.type("C\r");
    ASSERT_TRUE(session.wait_for_text("Authorization For Clear"));
    session.type("1111\r");
    ASSERT_TRUE(session.wait_for_text("Authorization refused"));
    ASSERT_TRUE(session.wait_for_text(MENU));

    session.type("C\r");
    ASSERT_TRUE(session.wait_for_text("Authorization For Clear"));
    session.type("2468\r");
    ASSERT_TRUE(session.wait_for_text("From date"));
    session.pump(100);
    session.type("08.01.26\r08.31.26\r");
    ASSERT_TRUE(session.wait_for_text("(Y/N)"));
    session.type("Y\r");
    ASSERT_TRUE(session.wait_for_text(MENU));
    session.pump(100);

    const int32_t first = ut_date_to_days("08.01.26"), last = ut_date_to_days("08.31.26");
    std::vector<int32_t> expected;
    size_t deleted = 0;
    for (const auto& [record, facts] : before) {
        if (facts.second && facts.first >= first && facts.first <= last)
            ++deleted;
        else
            expected.push_back(record);
    }
    EXPECT_GT(deleted, 0u);
    EXPECT_LT(expected.size(), before.size());
    {
        charge_test::ChargeStation station(demo_.directory() + "/");
        EXPECT_EQ(station.journal_records(), expected);
    }
    session.type("Q\r");
    EXPECT_EQ(demo_.check(), "");
}

}  // namespace
