/*
 * Gives each report test a clean start: the environment points at the scratch directory, the
 * memory pool, layout and report state are reset, and every message shown is collected in shown_.
 * A test writes layouts, loads one, starts a report into a file, prints, and reads the bytes back
 * after the report is closed. The steps share the global program, layout and report state, so
 * their order matters.
 */
#include "report_fixture.h"

#include <cstdlib>
#include <cstring>

#include "admin/layout_source.h"
#include "form/report.h"
#include "host/program.h"
#include "layout/layout.h"
#include "menu/message.h"
#include "screen/screen.h"
#include "sys/memory.h"

namespace report_test {

std::string test_layout_source() { return tmar_test::read_file(std::string(TMAR_SOURCE_DIR) + "/tests/form/layouts/TMAR0090.txt"); }

void ReportTest::SetUp() {
    setenv("AFILES", scratch_.path().c_str(), 1);
    setenv("AUSER", scratch_.path().c_str(), 1);
    std::snprintf(g_program.application, sizeof g_program.application, "TMAR");
    std::snprintf(g_program.company, sizeof g_program.company, "01");
    g_program.program = 90;
    ut_mem_reset();
    ut_layout_reset();
    ut_rpt_reset();
    // A message without argument text is kept as an empty string, so that Shown entries compare by
    // value.
    ut_msg_set_observer([this](const ShownMessage& m) {
        shown_.push_back({m.location, m.number, m.argument.text ? m.argument.text : ""});
        ut_scr_set_message_line(false);
    });
}

void ReportTest::TearDown() {
    ut_layout_release('R');
    // The observer captures this fixture, so it must go before the fixture does.
    ut_msg_set_observer(nullptr);
    ut_mem_reset();
    ut_layout_reset();
    ut_rpt_reset();
    unsetenv("AFILES");
    unsetenv("AUSER");
}

void ReportTest::write_layouts(const std::string& source) {
    admin::write_layout_file(path("TMAR01PL.DAT"), admin::parse_layout_source(admin::parse_source(source, "layouts.txt")));
}

void ReportTest::load_layout(uint8_t number, bool from_file) {
    if (from_file) {
        // A pool with room for the slots and the value entries only: blocks of 100 bytes fill
        // it, and four neighbours of them are given back.
        while (void* block = ut_mem_alloc(100)) pool_taken_.push_back(block);
        while (void* block = ut_mem_alloc(6)) pool_taken_.push_back(block);
        // The 6-byte blocks lie at the end of the list; walking back over them finds the last
        // 100-byte block, whose size reads 102.
        size_t last = pool_taken_.size() - 1;
        while (ut_mem_size(pool_taken_[last]) != 102) --last;
        for (size_t i = 0; i < 4; ++i) ut_mem_free(pool_taken_[last - i]);
    }
    g_layout_number = number;
    ASSERT_EQ(ut_layout_load(), 0);
    ASSERT_EQ(g_print_layout.handle >= 0, from_file);
}

void ReportTest::start_file_report() {
    // Empties what an earlier report of the same test left under this name.
    tmar_test::write_file(path("REPORT.TXT"), "");
    g_report.destination = REPORT_FILE;
    std::snprintf(g_report.file_name, sizeof g_report.file_name, "%s", path("REPORT.TXT").c_str());
    g_report.file_handle = REPORT_FILE_CLOSED;
    ASSERT_EQ(ut_rpt_start(), 0);
    // No keyboard is looked at while the tests print.
    g_report.polling = 0;
}

std::string ReportTest::finish_file_report() {
    ut_rpt_finish();
    ut_rpt_close();
    return tmar_test::read_file(path("REPORT.TXT"));
}

std::vector<std::string> report_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    // "one", CR LF, "two" gives two lines; a closing CR LF adds no empty third one.
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) lines.push_back(bytes.substr(start, end - start));
    if (start < bytes.size()) lines.push_back(bytes.substr(start));
    return lines;
}

}  // namespace report_test
