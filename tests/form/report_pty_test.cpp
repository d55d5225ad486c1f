// Report output end to end, in a pseudo-terminal: the test report of program 90 (its layout in
// tests/form/layouts/TMAR0090.txt, built with the demo's sources into an installation) printed by
// the small program report_demo to the screen of both station kinds, to a file, to a printer
// command and to a printer path, and paused by the operator while it prints.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "admin/installation_builder.h"
#include "support/demo_installation.h"
#include "support/pty_harness.h"
#include "support/scratch.h"
#include "session_support.h"

namespace {

constexpr int WIDTH = 80;
constexpr int PAGE_LENGTH = 24;
constexpr int USABLE_LINES = 20;
constexpr int DETAIL_LINES = 45;

std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// A line of the layout's width with the items at their columns (from 1).
std::string placed(const std::vector<std::pair<int, std::string>>& items) {
    std::string line(WIDTH, ' ');
    for (const auto& [column, text] : items) line.replace(static_cast<size_t>(column - 1), text.size(), text);
    return line;
}

// The test report as the layout prints it: pages of 24 lines, of which 20 carry the heading
// and the lines; on paper a blank line is CR LF alone, in a file it keeps its blanks.
std::string expected_report(bool paper) {
    std::vector<std::string> lines;
    int page = 0;
    auto pad_page = [&] {
        while (lines.size() % PAGE_LENGTH != 0) lines.push_back(std::string(WIDTH, ' '));
    };
    auto heading = [&] {
        ++page;
        lines.push_back(placed({{1, "TEST REPORT"}, {66, "Page"}, {71, format("%3.0f ", page)}}));
        lines.push_back(std::string(WIDTH, '-'));
        lines.push_back(std::string(WIDTH, ' '));
    };
    heading();
    double total = 0;
    for (int i = 1; i <= DETAIL_LINES; ++i) {
        if (static_cast<int>(lines.size() % PAGE_LENGTH) + 1 > USABLE_LINES) {
            pad_page();
            heading();
        }
        char name[21];
        std::snprintf(name, sizeof name, "Item %02d", i);
        total += i * 10.25;
        lines.push_back(placed({{1, format("%3.0f ", i)}, {7, "Item"}, {12, name}, {40, format("%11.2f ", i * 10.25)}}));
    }
    lines.push_back(placed({{40, std::string(12, '=')}}));
    lines.push_back(placed({{1, "Total"}, {40, format("%11.2f ", total)}}));
    pad_page();
    std::string bytes;
    for (const std::string& line : lines) bytes += (paper && line == std::string(WIDTH, ' ') ? "" : line) + "\r\n";
    return bytes;
}

struct Station {
    const char* file;
    const char* name;
};

class ReportEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string sources = scratch_.file("sources");
        std::filesystem::copy(std::string(TMAR_SOURCE_DIR) + "/install", sources, std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(sources + "/layouts");
        std::filesystem::copy_file(std::string(TMAR_SOURCE_DIR) + "/tests/form/layouts/TMAR0090.txt", sources + "/layouts/TMAR0090.txt");
        installation_ = scratch_.file("ar");
        admin::build_installation(sources, installation_, {});
    }
    void start(const Station& station = {"ansi-terminal.term", "ANSI TERMINAL"}, std::vector<std::string> environment = {}) {
        environment.push_back("AFILES=" + installation_ + "/");
        environment.push_back("AUSER=" + installation_ + "/");
        environment.push_back("TMAR_TODAY=12/22/2026");
        session_ = std::make_unique<pty::PtySession>(pty::PtyOptions{
            .arguments = {TMAR_PROGRAMS_DIR "/report_demo", std::string(TMAR_SOURCE_DIR) + "/install/terminals/" + station.file,
                          station.name},
            .environment = environment,
            .directory = installation_});
        ASSERT_TRUE(session_->wait_for_text("ready"));
    }
    void TearDown() override { form_test::finish_session(session_.get()); }
    // Prints the report (`key` "m": with a message raised after its tenth item) and chooses the
    // destination: the answer to the question and what follows it.
    void choose(const std::string& answers, const char* key = "r") {
        session_->type(key);
        ASSERT_TRUE(session_->wait_for_text("Select- Screen,Printer"));
        session_->type(answers);
    }
    std::string file(const std::string& name) const { return tmar_test::read_file(installation_ + "/" + name); }

    tmar_test::ScratchDirectory scratch_;
    std::string installation_;
    std::unique_ptr<pty::PtySession> session_;
};

class ScreenReport : public ReportEndToEnd, public ::testing::WithParamInterface<Station> {};

// After the wait before the 21st line was answered: lines 21-40 and their wait, the total
// and its wait, then the program's own screen back.
void last_two_pages(pty::PtySession& s) {
    ASSERT_TRUE(s.wait_for_text("Item 37"));
    ASSERT_TRUE(s.wait_for_text("Please Enter RTN To Continue:"));
    EXPECT_FALSE(s.screen().contains("Item 38"));
    s.press("Enter");
    ASSERT_TRUE(s.wait_for_text("Total"));
    ASSERT_TRUE(s.wait_for_text("Please Enter RTN To Continue:"));
    s.press("Enter");
    ASSERT_TRUE(s.wait_for_text("printed"));
    EXPECT_TRUE(s.screen().contains("the program's own screen"));
}

TEST_P(ScreenReport, ScrollsWithAWaitEveryTwentyLinesAndGivesTheScreenBack) {
    start(GetParam());
    pty::PtySession& s = *session_;
    ASSERT_TRUE(s.wait_for_text("the program's own screen"));
    choose("S\r");
    // Lines 1-20: the heading and the first 17 items, then the wait before the 21st.
    ASSERT_TRUE(s.wait_for_text("Please Enter RTN To Continue:"));
    EXPECT_TRUE(s.screen().contains("Item 17"));
    EXPECT_FALSE(s.screen().contains("Item 18"));
    EXPECT_FALSE(s.screen().contains("the program's own screen"));
    s.press("Enter");
    ASSERT_NO_FATAL_FAILURE(last_two_pages(s));
    EXPECT_FALSE(s.screen().contains("Item"));
}

// A message raised between two lines of a screen report stands on row 23 under the wait for
// Return until the operator answers; only then do the report's lines go on, below the lines
// before it, and the report's own waits follow as before.
TEST_P(ScreenReport, AMessageBetweenLinesIsAnsweredBeforeTheReportGoesOn) {
    start(GetParam());
    pty::PtySession& s = *session_;
    choose("S\r", "m");
    ASSERT_TRUE(tmar_test::wait_for_message_and_wait(s, "TMAR90:02.02:0/7E-File in use at another station: TESTFILE.DAT"));
    s.pump(200);
    EXPECT_TRUE(s.screen().contains("Item 10"));
    EXPECT_FALSE(s.screen().contains("Item 11"));
    s.press("Enter");
    // The wait before the 21st line comes where it comes without a message.
    ASSERT_TRUE(s.wait_for_text("Item 17"));
    ASSERT_TRUE(s.wait_for_text("Please Enter RTN To Continue:"));
    EXPECT_FALSE(s.screen().contains("Item 18"));
    EXPECT_FALSE(s.screen().contains("File in use"));
    for (int item = 10; item <= 17; ++item) {
        char name[16];
        std::snprintf(name, sizeof name, "Item %02d", item);
        EXPECT_TRUE(s.screen().contains(name)) << name << "\n" << s.screen().dump();
    }
    s.press("Enter");
    ASSERT_NO_FATAL_FAILURE(last_two_pages(s));
}

INSTANTIATE_TEST_SUITE_P(BothStationKinds, ScreenReport,
                         ::testing::Values(Station{"ansi-terminal.term", "ANSI TERMINAL"}, Station{"pc-console.term", "PC CONSOLE"}),
                         [](const auto& info) { return std::string(info.param.file).starts_with("ansi") ? "Terminal" : "PcConsole"; });

TEST_F(ReportEndToEnd, AFileGetsCrLfLinesAndFullPagesAndIsReplacedOnlyWhenTheOperatorSaysSo) {
    start();
    pty::PtySession& s = *session_;
    choose("F\rreport.txt\r");
    ASSERT_TRUE(s.wait_for_text("printed"));
    EXPECT_EQ(file("REPORT.TXT"), expected_report(false));

    // "N" asks for the name again; going back twice leaves the report.
    tmar_test::write_file(installation_ + "/REPORT.TXT", "kept");
    choose("F\rreport.txt\r");
    ASSERT_TRUE(s.wait_for_text("File already exists - Delete"));
    s.type("N\r");
    ASSERT_TRUE(s.wait_for_text("File Name"));
    s.press("Up");
    ASSERT_TRUE(s.wait_for_text("Select- Screen,Printer"));
    s.press("Up");
    ASSERT_TRUE(s.wait_for_text("backed out"));
    EXPECT_EQ(file("REPORT.TXT"), "kept");

    // "Y" replaces it.
    choose("F\rreport.txt\r");
    ASSERT_TRUE(s.wait_for_text("File already exists - Delete"));
    s.type("Y\r");
    ASSERT_TRUE(s.wait_for_text("printed"));
    EXPECT_EQ(file("REPORT.TXT"), expected_report(false));
}

TEST_F(ReportEndToEnd, APrinterCommandAndAPrinterPathEachGetTheWholeReport) {
    const std::string teed = installation_ + "/teed.txt";
    const std::string path = installation_ + "/lpt2.txt";
    start({"ansi-terminal.term", "ANSI TERMINAL"}, {"TMAR_LPT1=|/usr/bin/tee -a " + teed, "TMAR_LPT2=" + path});
    pty::PtySession& s = *session_;
    choose("P\r0\r");
    ASSERT_TRUE(s.wait_for_text("printed"));
    EXPECT_EQ(tmar_test::read_file(teed), expected_report(true));
    choose("P\r2\r");
    ASSERT_TRUE(s.wait_for_text("printed"));
    EXPECT_EQ(tmar_test::read_file(path), expected_report(true));
}

TEST_F(ReportEndToEnd, APausedFileReportThatGoesOnIsComplete) {
    start();
    pty::PtySession& s = *session_;
    // "S" typed ahead is the first key the report sees.
    choose("F\rreport.txt\rS");
    ASSERT_TRUE(s.wait_for_text("Select- Continue,Abort Print,Module Menu:"));
    // Paused, the file holds what was written so far, closed.
    const std::string so_far = file("REPORT.TXT");
    EXPECT_FALSE(so_far.empty());
    EXPECT_EQ(expected_report(false).compare(0, so_far.size(), so_far), 0);
    s.type("x");
    ASSERT_TRUE(s.wait_for_text("Invalid Entry - Try Again."));
    s.type("C");
    ASSERT_TRUE(s.wait_for_text("printed"));
    EXPECT_EQ(file("REPORT.TXT"), expected_report(false));
}

TEST_F(ReportEndToEnd, ThePauseLeavesForTheModuleMenuWithEveryFileClosed) {
    start();
    pty::PtySession& s = *session_;
    choose("F\rreport.txt\rS");
    ASSERT_TRUE(s.wait_for_text("Select- Continue,Abort Print,Module Menu:"));
    s.type("M");
    ASSERT_TRUE(s.wait_for_text("left for TMAR0002.OVR with 0 files open"));
    // What was written before the pause stays as it was.
    const std::string written = file("REPORT.TXT");
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(expected_report(false).compare(0, written.size(), written), 0);
}

}  // namespace
