// The line writer to paper and files: line endings per destination and the end of a page.
#include <cstdlib>
#include <string>

#include "form/layout_print.h"
#include "form/report.h"
#include "layout/layout.h"
#include "report_fixture.h"
#include "sys/service.h"

namespace report_test {
namespace {

// Adds a printer report to the file report of the base fixture. TMAR_LPT1 names a path or, after a
// bar, a command, and is unset before the base teardown so that no setting reaches the next test.
class ReportLineTest : public ReportTest {
protected:
    void TearDown() override {
        unsetenv("TMAR_LPT1");
        ReportTest::TearDown();
    }
    // A report to the default printer, which the setting points at a file.
    void start_printer_report() {
        setenv("TMAR_LPT1", path("PRINTER.TXT").c_str(), 1);
        g_report.destination = REPORT_PRINTER;
        g_report.printer = REPORT_DEFAULT_PRINTER;
        ASSERT_EQ(ut_rpt_start(), 0);
        g_report.polling = 0;
    }
    std::string finish_printer_report() {
        ut_rpt_finish();
        ut_rpt_close();
        return tmar_test::read_file(path("PRINTER.TXT"));
    }
    // The line writer blanks the buffer it is given, so a literal is first copied into a writable
    // one of full line size.
    void send(const char* text) {
        char line[REPORT_LINE_SIZE];
        std::snprintf(line, sizeof line, "%s", text);
        ut_rpt_line(line);
    }
};

// Both reports send the same two lines at width 3. The form feed line at the end comes from
// finishing the report, and the file already holds it before the close.
TEST_F(ReportLineTest, ABlankLineKeepsItsBlanksInAFileButNotOnPaper) {
    g_layout_page.line_width = 3;
    start_file_report();
    send("   ");
    send("abc");
    ut_rpt_finish();
    EXPECT_EQ(tmar_test::read_file(path("REPORT.TXT")), "   \r\nabc\r\n\f\r\n");
    ut_rpt_close();

    start_printer_report();
    send("   ");
    send("abc");
    EXPECT_EQ(finish_printer_report(), "\r\nabc\r\n\f\r\n");
}

TEST_F(ReportLineTest, TheCallersBufferIsBlankAgainAfterEachLine) {
    g_layout_page.line_width = 5;
    start_file_report();
    char line[REPORT_LINE_SIZE] = "hello";
    // The result is 5 for a line of width 5, and the buffer comes back as five blanks, still
    // terminated.
    EXPECT_EQ(ut_rpt_line(line), 5);
    EXPECT_STREQ(line, "     ");
    EXPECT_EQ(g_report.lines_on_page, 1);
    finish_file_report();
}

TEST_F(ReportLineTest, APageEndsWithAFormFeedWithoutALayoutAndWithBlankLinesWithOne) {
    // No layout is loaded in this first half, so the page ends with a form feed line.
    g_layout_page = {4, 66, 0};
    start_file_report();
    send("one");
    ut_rpt_page_end();
    EXPECT_EQ(g_report.lines_on_page, 0);
    EXPECT_EQ(g_layout_page.line_width, 4);  // the form feed's line is 1 wide, the report's stays
    send("two");
    EXPECT_EQ(finish_file_report(), "one\r\n\f\r\ntwo\r\n\f\r\n");

    write_layouts(R"(
layout 90 1 "Short Page" page 4 width 5
  section 1 N 1
    text 1 1 "line"
)");
    load_layout(1);
    start_file_report();
    ut_layout_print(1, 0, PRINT_NORMAL);
    ut_rpt_page_end();
    ut_layout_print(1, 0, PRINT_NORMAL);
    // Pages have 4 lines of width 5: each holds "line " and three blank lines. The page end fills
    // the first page and finishing the report fills the second, 8 lines in all.
    EXPECT_EQ(finish_file_report(), "line \r\n     \r\n     \r\n     \r\nline \r\n     \r\n     \r\n     \r\n");
}

// A printer that does not take the report says so when the report closes, never success.
TEST_F(ReportLineTest, APrinterThatDoesNotTakeTheReportIsShownWhenItCloses) {
    struct Case {
        const char* setting;
        Shown shown;
    };
    // The command takes the line but ends with status 1, which is known only once it has ended.
    // The device opens normally and refuses what is written to it as if the disk were full.
    const Case cases[] = {
        {"|false", {78, SR_BAD_DEVICE, "|false: ended with status 1"}},
        {"/dev/full", {78, SR_DISK_FULL, "/dev/full: No space left on device"}},
    };
    g_layout_page.line_width = 4;
    for (const Case& c : cases) {
        // Messages gather over the whole test, so each case starts with none and must show exactly
        // one.
        shown_.clear();
        setenv("TMAR_LPT1", c.setting, 1);
        g_report.destination = REPORT_PRINTER;
        g_report.printer = REPORT_DEFAULT_PRINTER;
        ASSERT_EQ(ut_rpt_start(), 0);
        send("line");
        ut_rpt_finish();
        ut_rpt_close();
        EXPECT_EQ(shown_, std::vector<Shown>{c.shown}) << c.setting;
    }
}

TEST_F(ReportLineTest, AFailedWriteToTheFileIsShownAndPrintingGoesOn) {
    g_layout_page.line_width = 4;
    g_report.destination = REPORT_FILE;
    std::snprintf(g_report.file_name, sizeof g_report.file_name, "/dev/full");
    g_report.file_handle = REPORT_FILE_CLOSED;
    ASSERT_EQ(ut_rpt_start(), 0);
    g_report.polling = 0;
    send("one");
    send("two");
    EXPECT_EQ(g_report.lines_on_page, 2);
    // Each of the two lines fails with its own message, yet both count on the page. The check
    // stands before the finish, which writes a further line. The message gives the file name in
    // capitals.
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[0], (Shown{66, SR_DISK_FULL, "/DEV/FULL"}));
    ut_rpt_finish();
    ut_rpt_close();
}

TEST_F(ReportLineTest, AFileThatCannotBeOpenedAtTheStartIsShownAndReturned) {
    g_report.destination = REPORT_FILE;
    // The directory GONE is never created, so the open fails; the start returns the same code that
    // the message carries.
    std::snprintf(g_report.file_name, sizeof g_report.file_name, "%s", path("GONE/REPORT.TXT").c_str());
    g_report.file_handle = REPORT_FILE_CLOSED;
    EXPECT_EQ(ut_rpt_start(), SR_NOT_FOUND);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].location, 78);
    EXPECT_EQ(shown_[0].number, SR_NOT_FOUND);
}

}  // namespace
}  // namespace report_test
