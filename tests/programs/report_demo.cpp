// A small program for the end-to-end tests of report output: run in an installation directory,
// it takes its station from a terminal type of the installation sources (arguments: the .term
// file and the terminal name) and runs as program 90 of the receivables application. "r"
// prints its test report (layout 1 of tests/form/layouts/TMAR0090.txt: a page heading, 45
// detail lines, the totals) to the destination the operator chooses; "m" prints it with a
// message (7, a file in use) raised after its tenth item; "q" ends it. Row 24
// (outside the application's rows) tells how the run went: "printed", "backed out", or, when
// the pause dialogue left the program, the program named next and the files still open.
#include <cstdio>

#include "form/layout_print.h"
#include "form/report.h"
#include "host/program.h"
#include "sys/system.h"
#include "layout/layout.h"
#include "menu/message.h"
#include "platform/dos_file.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "sys/message_sink.h"
#include "sys/messages.h"
#include "sys/service.h"

#include "station_from_template.h"

namespace {

constexpr int16_t RESULT_ROW = 24;
constexpr int DETAIL_LINES = 45;
constexpr int16_t HEADING = 1;
constexpr int16_t DETAIL = 2;
constexpr int16_t TOTALS = 3;
constexpr int MESSAGE_AFTER_LINE = 10;

int16_t g_page = 0;
int16_t g_line = 0;
char g_name[21] = "";
double g_amount = 0;
double g_total = 0;

void tell(const char* text) { ut_scr_printf_at(RESULT_ROW, 0, 0, "%-79s", text); }

void new_page(bool paged) {
    if (paged && g_page > 0) ut_rpt_page_end();
    ++g_page;
    ut_layout_print(HEADING, 0, PRINT_NORMAL);
}

// On paper and in files each page holds what its usable lines allow; the screen scrolls on.
void print_report(bool with_message) {
    g_layout_number = 1;
    if (ut_layout_load() != 0) return tell("no layout");
    ut_form_bind('R', HEADING, 1, &g_page);
    ut_form_bind('R', DETAIL, 1, &g_line);
    ut_form_bind('R', DETAIL, 2, g_name);
    ut_form_bind('R', DETAIL, 3, &g_amount);
    ut_form_bind('R', TOTALS, 1, &g_total);
    if (ut_rpt_select() != 0) {
        ut_layout_release('R');
        return tell("backed out");
    }
    if (ut_rpt_start() != 0) {
        ut_rpt_close();
        ut_layout_release('R');
        return tell("not started");
    }
    const bool paged = g_report.destination != REPORT_SCREEN;
    g_page = 0;
    g_total = 0;
    new_page(paged);
    for (g_line = 1; g_line <= DETAIL_LINES; ++g_line) {
        ReportPageInfo info{};
        ut_rpt_page_info(DETAIL, &info);
        if (paged && info.lines_on_page + info.section_lines > info.usable_lines) new_page(paged);
        std::snprintf(g_name, sizeof g_name, "Item %02d", g_line);
        g_amount = g_line * 10.25;
        g_total += g_amount;
        ut_layout_print(DETAIL, 0, PRINT_NORMAL);
        if (with_message && g_line == MESSAGE_AFTER_LINE) ut_msg_show(LOC_NONE, SR_DENIED, "TESTFILE.DAT");
    }
    ut_layout_print(TOTALS, 0, PRINT_NORMAL);
    ut_rpt_finish();
    ut_rpt_close();
    ut_layout_release('R');
    tell("printed");
}

}  // namespace

int main(int argc, char** argv) {
    if (!station_from_template(argc, argv, "report_demo")) return 2;
    ut_prog_identify("TMAR", 90, "02.02", "Report Test");
    std::snprintf(g_program.company, sizeof g_program.company, "01");
    ut_layout_reset();
    ut_rpt_reset();
    ut_msg_install();
    ut_scr_printf_at(5, 10, 0, "the program's own screen");
    tell("ready");
    for (;;) {
        const int16_t key = ut_kbd_get(0);
        if (key == 'q') break;
        if (key != 'r' && key != 'm') continue;
        try {
            print_report(key == 'm');
        } catch (const ProgramEnd&) {
            int open_files = 0;
            for (int16_t handle = 5; handle < dos::HANDLE_COUNT; ++handle) open_files += dos::is_open(handle) ? 1 : 0;
            char text[80];
            std::snprintf(text, sizeof text, "left for %s with %d files open", ut_prog_next(), open_files);
            tell(text);
        }
    }
    ut_sys_terminate(0);
}
