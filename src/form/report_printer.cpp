// The printer definition's control strings of the print modes, and the page information a
// report program fills its pages by.
#include <cstring>

#include "form/layout_print.h"
#include "form/report.h"
#include "layout/layout.h"
#include "layout/layout_record.h"
#include "sys/config.h"
#include "sys/message_sink.h"
#include "sys/messages.h"
#include "sys/service.h"
#include "window/printer_record.h"

// Sends use whichever definition was loaded last, so ut_rpt_printer_codes must be called with a
// printer number before it is called to send a start or end string.
uint8_t g_printer_definition[PRINTER_DEFINITION_SIZE];

namespace {

constexpr int32_t FIRST_PRINTER_RECORD = 33;

// A control string ends at its first zero byte. The extra byte in text ends one that fills all
// PRN_CONTROL_SIZE bytes, so strlen stays inside the buffer. An empty string writes nothing and
// counts as success.
int16_t send_string(int offset) {
    char text[PRN_CONTROL_SIZE + 1] = {};
    std::memcpy(text, g_printer_definition + offset, PRN_CONTROL_SIZE);
    const auto length = static_cast<int16_t>(std::strlen(text));
    if (length == 0) return 0;
    return ut_service(SVC_PRINTER_WRITE, {.buffer = text, .length = length});
}

// Printer n has record 33 + n, so printer 2 is read from record 35; the default printer shares
// record 33 with printer 0.
int16_t load_definition(int16_t printer) {
    if (printer == REPORT_DEFAULT_PRINTER) printer = 0;
    char name[FILE_PATH_SIZE];
    ut_cfg_file_path(name, "AUSER", "UTCONFIG.DAT");
    int16_t handle = -1;
    int16_t result = ut_service(SVC_OPEN, {.name = name, .mode = 0, .handle_out = &handle});
    if (result != SR_OK) return ut_msg_show(LOC_REPORT_START, result, name);
    result = ut_service(SVC_READ, {.buffer = g_printer_definition, .record = FIRST_PRINTER_RECORD + printer,
                                   .length = PRINTER_DEFINITION_SIZE, .handle = handle});
    ut_service(SVC_CLOSE, {.handle = handle});
    // A definition that cannot be read sends no strings rather than those of another printer.
    if (result != SR_OK) {
        std::memset(g_printer_definition, 0, sizeof g_printer_definition);
        return ut_msg_show(LOC_REPORT_START, result, name);
    }
    return 0;
}

}  // namespace

// The printer argument doubles as a command: two special values send a string of the loaded
// definition, any other value loads one and ignores the mode. A mode out of range counts as mode
// 0.
int16_t ut_rpt_printer_codes(int16_t printer, int16_t mode) {
    const int m = mode < 0 || mode >= PRN_MODE_COUNT ? 0 : mode;
    if (printer == REPORT_SEND_START) return send_string(PRN_START_STRINGS + PRN_CONTROL_SIZE * m);
    if (printer == REPORT_SEND_END) return send_string(PRN_END_STRINGS + PRN_CONTROL_SIZE * m);
    return load_definition(printer);
}

int16_t ut_rpt_page_info(int16_t section, ReportPageInfo* info) {
    info->usable_lines = static_cast<int16_t>(g_layout_page.page_length - g_layout_page.reserved_lines);
    info->lines_on_page = g_report.lines_on_page;
    info->section_lines = 0;
    info->repetitions = 0;
    uint8_t record[PRINT_RECORD_SIZE];
    if (ut_layout_read(LAYOUT_READ_HEADER, section, record) != 0) return ut_msg_show(LOC_PAGE_INFO, MSG_NO_LAYOUT_SECTION, "");
    // Taken before the repeat read below, which reuses the same buffer. If that read fails,
    // repetitions stays 0 and the call still succeeds.
    info->section_lines = record[PR_SECTION_LINES];
    if (record[PR_SECTION_TYPE] == 'R' && ut_layout_read(LAYOUT_READ_REPEAT, section, record) == 0)
        info->repetitions = record[PR_REPEAT_COUNT];
    return 0;
}
