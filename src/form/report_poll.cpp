// The keyboard while a report is written: "S" pauses it (continue, abort the print, or go to
// the module menu), "!!" stops the checks for the rest of the report. Other keys are ignored.
#include <cstdio>
#include <cstring>

#include "data/work_file.h"
#include "form/layout_print.h"
#include "form/report.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "sys/program_context.h"
#include "sys/service.h"
#include "sys/station_record.h"

namespace {

constexpr int16_t HANDLE_COUNT = 20;
constexpr int16_t FIRST_FILE_HANDLE = 5;

char fill_character() { return static_cast<char>(g_station_record[ST_FILL_CHARACTER]); }

// A report left by the operator: the destination given back, every file closed and the work
// files released; the program starts again ("A") or the module menu follows ("M").
[[noreturn]] void leave(char choice) {
    ut_rpt_finish();
    ut_rpt_close();
    ut_layout_reset_repetition();
    for (int16_t handle = FIRST_FILE_HANDLE; handle < HANDLE_COUNT; ++handle) ut_service(SVC_CLOSE, {.handle = handle});
    if (std::strcmp(g_program.application, "UTIL") != 0) ut_work_delete();
    if (choice == 'M') ut_prog_goto("P00");
    char code[16];
    std::snprintf(code, sizeof code, "P%.4s%02d", g_program.application, static_cast<int>(g_program.program));
    ut_prog_goto(code);
}

void pause_report() {
    // What has been written so far is complete where the operator can look at it meanwhile.
    if (g_report.destination == REPORT_FILE && g_report.file_handle != REPORT_FILE_CLOSED &&
        g_report.file_handle != REPORT_NO_FILE) {
        ut_service(SVC_CLOSE, {.handle = g_report.file_handle});
        g_report.file_handle = REPORT_FILE_CLOSED;
    }
    if (g_report.destination == REPORT_AUX_PORT) ut_rpt_finish();
    for (;;) {
        ut_scr_printf("\rSelect- Continue,Abort Print,Module Menu:%c\b", fill_character());
        const int16_t key = ut_kbd_get(1);
        if (key == 'C' || key == 'c') {
            ut_scr_printf("\r%43s\r", "");
            if (g_report.destination == REPORT_FILE || g_report.destination == REPORT_AUX_PORT) ut_rpt_start();
            return;
        }
        if (key == 'A' || key == 'a') leave('A');
        if (key == 'M' || key == 'm') leave('M');
        ut_scr_printf("\r%50s\rInvalid Entry - Try Again.\n", "");
    }
}

}  // namespace

int16_t ut_rpt_poll(int16_t value) {
    if (!g_report.polling) return value;
    while (ut_kbd_get(-1) != 0) {
        const int16_t key = ut_kbd_get(0);
        if (key == '!') {
            if (++g_report.bang_count >= 2) {
                g_report.polling = 0;
                return '!';
            }
            continue;
        }
        g_report.bang_count = 0;
        if (key == 'S' || key == 's') pause_report();
    }
    return 0;
}
