// The line writer of report output: starting a report at its destination, sending its lines
// with the endings of that destination, ending pages and giving the destination back.
//
// Paper and files get CR LF lines; the screen gets LF lines through console output, so that
// a screen report scrolls, and waits for Return before every 20th line.
#include <cstring>

#include "form/report.h"
#include "form/report_wait.h"
#include "layout/layout.h"
#include "screen/screen.h"
#include "sys/message_sink.h"
#include "sys/messages.h"
#include "sys/service.h"
#include "sys/station_record.h"

ReportState g_report;

namespace {

constexpr int LINE_ENDING_SIZE = 2;
constexpr char FORM_FEED = '\f';
constexpr int16_t SCREEN_WIDTH = 80;

// The terminal description's strings of report output.
constexpr int AUX_ON = ST_REPORT_SEQUENCES;
constexpr int AUX_OFF = ST_REPORT_SEQUENCES + STATION_TEXT_SLOT;
constexpr int SCREEN_REPORT_CLEAR = ST_REPORT_SEQUENCES + 2 * STATION_TEXT_SLOT;

const char* station_text(int offset) { return reinterpret_cast<const char*>(g_station_record + offset); }

bool on_paper(char destination) { return destination == REPORT_PRINTER || destination == REPORT_PRINT_MODE; }

bool file_open() { return g_report.file_handle != REPORT_FILE_CLOSED && g_report.file_handle != REPORT_NO_FILE; }

// A print layout is loaded when it is held in memory or read from its open file.
bool layout_loaded() { return g_print_layout.handle != -1 || ut_layout_records(g_print_layout) != nullptr; }

int16_t line_width() {
    const int16_t width = g_layout_page.line_width;
    return width < 0 ? 0 : width < REPORT_LINE_SIZE_LIMIT ? width : REPORT_LINE_SIZE_LIMIT;
}

void aux_port(int offset) { ut_scr_printf("%s", station_text(offset)); }

void write_to_file(const char* bytes, int16_t length) {
    // The report file is open exclusively: no other handle can hold a region of it, so the
    // write skips the look for one.
    const int16_t result = ut_service(SVC_WRITE, {.buffer = const_cast<char*>(bytes), .record = -1, .length = length,
                                                  .handle = g_report.file_handle, .unchecked = true});
    if (result != SR_OK) ut_msg_show(LOC_PRINT_LINE, result, g_report.file_name);
}

void write_to_printer(const char* bytes, int16_t length) {
    const int16_t result = ut_service(SVC_PRINTER_WRITE, {.buffer = const_cast<char*>(bytes), .length = length});
    if (result != SR_OK) ut_msg_show(LOC_PRINT_LINE, result < 0 ? int16_t{SR_BAD_DEVICE} : result, ut_svc_printer_failure());
}

// A message raised while a screen report has the screen stands only there, unanswered: the
// report's next lines would scroll it away, and the program's screen given back at the close
// would cover it. Its own wait for Return comes first (in place of the report's wait), and
// the report goes on from the start of the message row in its own attribute. True when a
// message was answered.
bool answered_message() {
    if (!ut_scr_message_line()) return false;
    const ScreenAtPlaces places;
    ut_msg_wait();
    ut_scr_attr(ATTR_MESSAGE);
    ut_scr_goto(SCREEN_MESSAGE_ROW, 0);
    return true;
}

void write_to_screen(const char* text) {
    const bool page_full = g_report.lines_on_page != 0 && g_report.lines_on_page % REPORT_SCREEN_PAGE == 0;
    if (!answered_message() && page_full) {
        ut_scr_printf("%-79s", REPORT_WAIT_PROMPT);
        ut_rpt_wait_for_key();
        ut_scr_printf("\r%40s\r", "");
    }
    ut_scr_printf("%s", text);
}

}  // namespace

void ut_rpt_reset() {
    g_report = ReportState{};
}

int16_t ut_rpt_start() {
    g_report.polling = 1;
    g_report.bang_count = 0;
    switch (g_report.destination) {
    case REPORT_AUX_PORT: aux_port(AUX_ON); return 0;
    case REPORT_PRINTER:
    case REPORT_PRINT_MODE: {
        // The report is one job: the default printer is attached for the whole report too.
        if (g_report.printer == REPORT_DEFAULT_PRINTER) {
            const int16_t result = ut_service(SVC_PRINTER_OPEN, {.printer = 0});
            if (result != SR_OK) return ut_msg_show(LOC_REPORT_START, result, "");
        }
        if (g_report.destination == REPORT_PRINT_MODE) return ut_rpt_printer_codes(REPORT_SEND_START, g_report.print_mode);
        return 0;
    }
    case REPORT_FILE: {
        if (g_report.file_handle != REPORT_FILE_CLOSED) return 0;
        int16_t handle = -1;
        const int16_t result = ut_service(SVC_OPEN, {.name = g_report.file_name, .mode = 3, .handle_out = &handle});
        if (result != SR_OK) {
            g_report.file_handle = REPORT_FILE_CLOSED;
            return ut_msg_show(LOC_REPORT_START, result, g_report.file_name);
        }
        g_report.file_handle = handle;
        return 0;
    }
    case REPORT_SCREEN:
        ut_scr_attr(ATTR_MESSAGE);
        ut_rpt_save_screen();
        if (ut_scr_video_path()) {
            ut_scr_clear();
        } else {
            // A control sequence: it must not land in the shadow buffer as text.
            ut_scr_recording_lower();
            ut_scr_goto(0, 0);
            ut_scr_printf("%s", station_text(SCREEN_REPORT_CLEAR));
            ut_scr_recording_raise();
        }
        ut_scr_goto(SCREEN_MESSAGE_ROW, 0);
        ut_scr_recording_lower();
        ut_scr_set_full_screen(false);
        return 0;
    default: return 0;
    }
}

int16_t ut_rpt_line(char* line) {
    const char destination = g_report.destination;
    char out[REPORT_LINE_SIZE_LIMIT + 1 + LINE_ENDING_SIZE];
    size_t length = strnlen(line, REPORT_LINE_SIZE_LIMIT);
    std::memcpy(out, line, length);
    if (destination != REPORT_FILE && destination != REPORT_SCREEN &&
        std::strspn(out, " ") >= length)
        length = 0;
    const bool video = g_station_record[ST_VIDEO_MODE] != 0;
    if (destination != REPORT_SCREEN) out[length++] = '\r';
    if (!(destination == REPORT_SCREEN && video && length == SCREEN_WIDTH)) out[length++] = '\n';
    out[length] = '\0';
    const auto count = static_cast<int16_t>(length);
    switch (destination) {
    case REPORT_AUX_PORT: {
        // Console output sends each LF as CR LF already: the line goes without its own CR.
        if (length >= 2) {
            out[length - 2] = '\n';
            out[length - 1] = '\0';
        }
        ut_scr_printf("%s", static_cast<const char*>(out));
        break;
    }
    case REPORT_PRINTER:
    case REPORT_PRINT_MODE: write_to_printer(out, count); break;
    case REPORT_FILE: if (file_open()) write_to_file(out, count); break;
    case REPORT_SCREEN: write_to_screen(out); break;
    default: break;
    }
    ++g_report.lines_on_page;
    const int16_t width = line_width();
    std::memset(line, ' ', static_cast<size_t>(width));
    line[width] = '\0';
    return g_report.keyboard_check ? ut_rpt_poll(width) : width;
}

int16_t ut_rpt_page_end() {
    const char destination = g_report.destination;
    if (destination == REPORT_SCREEN) {
        if (!answered_message()) {
            ut_scr_printf("\n\n%-79s", REPORT_WAIT_PROMPT);
            ut_rpt_wait_for_key();
            ut_scr_printf("\r");
        }
    } else if (!layout_loaded()) {
        // The width of the form feed's line is the report's own again afterwards.
        const int16_t width = g_layout_page.line_width;
        g_layout_page.line_width = 1;
        char form_feed[REPORT_LINE_SIZE_LIMIT + 1] = {FORM_FEED, '\0'};
        ut_rpt_line(form_feed);
        g_layout_page.line_width = width;
    } else {
        char blanks[REPORT_LINE_SIZE_LIMIT + 1];
        while (g_report.lines_on_page < g_layout_page.page_length) {
            std::memset(blanks, ' ', static_cast<size_t>(line_width()));
            blanks[line_width()] = '\0';
            ut_rpt_line(blanks);
        }
    }
    g_report.lines_on_page = 0;
    return 0;
}

int16_t ut_rpt_finish() {
    switch (g_report.destination) {
    case REPORT_AUX_PORT: aux_port(AUX_OFF); break;
    case REPORT_FILE:
        if (!file_open()) break;
        if (g_report.lines_on_page > 0) ut_rpt_page_end();
        ut_service(SVC_CLOSE, {.handle = g_report.file_handle});
        g_report.file_handle = REPORT_FILE_CLOSED;
        break;
    case REPORT_SCREEN:
        if (!answered_message() && g_report.lines_on_page > 0) {
            ut_scr_printf("\n\n%s", REPORT_WAIT_PROMPT);
            ut_rpt_wait_for_key();
            ut_scr_clear_line(SCREEN_MESSAGE_ROW);
        }
        ut_scr_recording_raise();
        ut_scr_set_full_screen(true);
        ut_rpt_discard_keys();
        break;
    default: break;
    }
    return 0;
}

int16_t ut_rpt_close() {
    const char destination = g_report.destination;
    if (destination == REPORT_AUX_PORT && g_report.lines_on_page > 0) {
        aux_port(AUX_ON);
        ut_rpt_page_end();
        aux_port(AUX_OFF);
    } else if (on_paper(destination)) {
        if (g_report.lines_on_page > 0) ut_rpt_page_end();
        if (destination == REPORT_PRINT_MODE) ut_rpt_printer_codes(REPORT_SEND_END, g_report.print_mode);
        // Handing the report to the printer is where a printer command's failure shows.
        const int16_t result = ut_service(SVC_PRINTER_CLOSE, {});
        if (result != SR_OK) ut_msg_show(LOC_REPORT_START, result, ut_svc_printer_failure());
    } else if (destination == REPORT_FILE && file_open()) {
        // A report that ends without its finish still leaves its file closed.
        ut_service(SVC_CLOSE, {.handle = g_report.file_handle});
    } else if (destination == REPORT_SCREEN) {
        ut_scr_reset();
        ut_rpt_restore_screen();
    }
    g_report.destination = REPORT_NONE;
    g_report.file_name[0] = '\0';
    g_report.lines_on_page = 0;
    g_report.file_handle = REPORT_NO_FILE;
    return 0;
}
