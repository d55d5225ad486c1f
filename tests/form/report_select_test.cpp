// The destination dialogue of report output on row 22, the keyboard checks while a report is
// written, and the lines of a screen report, on a station of the demo installation.
#include <cstdlib>
#include <cstring>
#include <string>

#include "form/report.h"
#include "layout/layout.h"
#include "screen/screen.h"
#include "forms_fixture.h"
#include "support/scratch.h"
#include "sys/service.h"
#include "sys/station_record.h"
#include "sys/system.h"
#include "window/printer_record.h"

namespace forms_test {
namespace {

class ReportSelectTest : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        saved_highest_printer_ = g_highest_printer;
        ut_rpt_reset();
    }
    void TearDown() override {
        ut_service(SVC_PRINTER_CLOSE, {});
        unsetenv("TMAR_LPT1");
        g_highest_printer = saved_highest_printer_;
        ut_rpt_reset();
        FormsTest::TearDown();
    }
    int16_t saved_highest_printer_ = 0;
};

struct Choice {
    const char* typed;
    char destination;
    int16_t print_mode;
    const char* confirmation;
};

class DestinationTest : public ReportSelectTest, public ::testing::WithParamInterface<Choice> {};

// On a system of one printer no number is asked.
TEST_P(DestinationTest, TheAnswerChoosesTheDestinationAndIsConfirmed) {
    g_highest_printer = 0;
    type(GetParam().typed);
    EXPECT_EQ(ut_rpt_select(), 0);
    EXPECT_EQ(g_report.destination, GetParam().destination);
    if (GetParam().destination == 'C') {
        EXPECT_EQ(g_report.print_mode, GetParam().print_mode);
    }
    EXPECT_EQ(row(22).substr(0, std::strlen(GetParam().confirmation)), GetParam().confirmation);
    EXPECT_EQ(unread(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Answers, DestinationTest, ::testing::Values(
    Choice{"7{Enter}", 'C', 7, "Printer Selected Mode 7."},
    Choice{"C{Enter}", 'C', 0, "Printer Selected Compressed."},
    Choice{"{Enter}", 'P', 0, "Printer Selected."},          // the answer starts as "P"
    Choice{"s{Enter}", 'S', 0, "Screen Selected."},
    Choice{"A{Enter}", 'A', 0, "Aux Port Selected."}),
    [](const auto& info) { return std::string(1, info.param.destination) + std::to_string(info.index); });

TEST_F(ReportSelectTest, AModeLoadsThePrinterDefinitionOfTheChosenPrinter) {
    g_highest_printer = 0;
    type("1{Enter}");
    ASSERT_EQ(ut_rpt_select(), 0);
    // The demo's default printer starts mode 1 with the PCL pitch of 12 characters an inch.
    EXPECT_STREQ(reinterpret_cast<const char*>(g_printer_definition + PRN_START_STRINGS + PRN_CONTROL_SIZE), "\x1b(s12H");
}

TEST_F(ReportSelectTest, BackAtThePrinterNumberAsksForTheDestinationAndBackThereLeaves) {
    g_highest_printer = 5;
    type("P{Enter}{Up}{Up}");
    EXPECT_EQ(ut_rpt_select(), 45);
    EXPECT_EQ(g_report.destination, REPORT_NONE);
    EXPECT_EQ(row(22).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(unread(), 0u);
}

TEST_F(ReportSelectTest, WrongAnswersAreRefusedAndAskedAgain) {
    g_highest_printer = 5;
    setenv("TMAR_LPT1", (directory_ + "LPT1.TXT").c_str(), 1);
    type("X{Enter}P{Enter}9{Enter}1{Enter}");
    EXPECT_EQ(ut_rpt_select(), 0);
    EXPECT_EQ(shown_, (std::vector<Shown>{{69, 62, ""}, {69, 62, ""}}));
    EXPECT_EQ(g_report.printer, 1);
    EXPECT_EQ(row(22).substr(0, 19), "Printer 1 Selected.");
}

// A print mode is started and ended on the printer with the strings of its definition.
TEST_F(ReportSelectTest, APrintModeReportIsBetweenItsStartAndEndStrings) {
    g_highest_printer = 0;
    setenv("TMAR_LPT1", (directory_ + "MODE.TXT").c_str(), 1);
    tmar_test::write_file(directory_ + "MODE.TXT", "");
    type("1{Enter}");
    ASSERT_EQ(ut_rpt_select(), 0);
    g_layout_page.line_width = 4;
    ASSERT_EQ(ut_rpt_start(), 0);
    g_report.polling = 0;
    char line[8] = "text";
    ut_rpt_line(line);
    ut_rpt_finish();
    ut_rpt_close();
    EXPECT_EQ(tmar_test::read_file(directory_ + "MODE.TXT"), "\x1b(s12Htext\r\n\f\r\n\x1b(s10H");
}

// The auxiliary port is the terminal's printer: its lines go between the media-copy strings.
TEST_F(ReportSelectTest, AnAuxiliaryPortReportIsBetweenTheTerminalsOnAndOffStrings) {
    g_report.destination = REPORT_AUX_PORT;
    g_layout_page.line_width = 4;
    script_.output.clear();
    ASSERT_EQ(ut_rpt_start(), 0);
    g_report.polling = 0;
    char line[8] = "text";
    ut_rpt_line(line);
    ut_rpt_finish();
    ut_scr_flush();
    const size_t on = script_.output.find("\x1b[5i");
    const size_t text = script_.output.find("text\r\n");
    const size_t off = script_.output.find("\x1b[4i");
    ASSERT_NE(on, std::string::npos);
    ASSERT_NE(text, std::string::npos);
    ASSERT_NE(off, std::string::npos);
    EXPECT_LT(on, text);
    EXPECT_LT(text, off);
    ut_rpt_close();
}

// LPT2 has no destination: after a few attempts the failure is shown and the operator is
// asked whether to wait; "N" goes back to the printer number.
TEST_F(ReportSelectTest, APrinterThatCannotBeAttachedAsksWhetherToWait) {
    g_highest_printer = 5;
    unsetenv("TMAR_LPT2");
    type("P{Enter}2{Enter}N{Enter}{Up}{Up}");
    EXPECT_EQ(ut_rpt_select(), 45);
    EXPECT_EQ(shown_, (std::vector<Shown>{{69, SR_BAD_DEVICE, ""}}));
    EXPECT_EQ(unread(), 0u);
}

TEST_F(ReportSelectTest, TwoExclamationMarksInARowStopTheKeyboardChecks) {
    g_report.polling = 1;
    type("!A!");
    EXPECT_EQ(ut_rpt_poll(7), 0);
    EXPECT_EQ(g_report.polling, 1);
    type("!!");
    EXPECT_EQ(ut_rpt_poll(7), '!');
    EXPECT_EQ(g_report.polling, 0);
    type("S");
    EXPECT_EQ(ut_rpt_poll(7), 7);  // no longer looked at
    EXPECT_EQ(unread(), 1u);
}

// A screen report scrolls as console output: LF ends each line, but an 80-character line on
// the PC screen wraps by itself; the 21st line waits for Return first.
TEST_F(ReportSelectTest, ScreenLinesEndWithLfAndTheTwentyFirstWaits) {
    g_report.destination = REPORT_SCREEN;
    g_layout_page.line_width = 80;
    ASSERT_EQ(ut_rpt_start(), 0);
    g_report.polling = 0;
    script_.output.clear();
    char line[256];
    for (int i = 1; i <= 20; ++i) {
        std::snprintf(line, sizeof line, "line %02d", i);
        ut_rpt_line(line);
    }
    ut_scr_flush();
    EXPECT_EQ(script_.output.find("Please Enter RTN To Continue:"), std::string::npos);
    EXPECT_NE(script_.output.find("line 20\r\n"), std::string::npos);
    type("{Enter}");
    std::snprintf(line, sizeof line, "line 21");
    ut_rpt_line(line);
    ut_scr_flush();
    const size_t wait = script_.output.find("Please Enter RTN To Continue:");
    ASSERT_NE(wait, std::string::npos);
    EXPECT_GT(script_.output.find("line 21"), wait);
    EXPECT_EQ(unread(), 0u);

    // A blank line on the screen keeps its blanks.
    script_.output.clear();
    std::snprintf(line, sizeof line, "   ");
    ut_rpt_line(line);
    ut_scr_flush();
    EXPECT_NE(script_.output.find("   \r\n"), std::string::npos);

    const std::string full(80, 'x');
    for (const uint8_t video_mode : {uint8_t{0}, uint8_t{2}}) {
        g_station_record[ST_VIDEO_MODE] = video_mode;
        script_.output.clear();
        g_report.lines_on_page = 1;
        std::snprintf(line, sizeof line, "%s", full.c_str());
        ut_rpt_line(line);
        ut_scr_flush();
        EXPECT_EQ(script_.output.find(full + "\r\n") != std::string::npos, video_mode == 0) << int{video_mode};
    }
    g_station_record[ST_VIDEO_MODE] = 0;
    type("{Enter}");
    ut_rpt_finish();
    ut_rpt_close();
    EXPECT_EQ(unread(), 0u);
}

}  // namespace
}  // namespace forms_test
