// Report output: where a report goes and how its lines get there. Every report asks once for
// its destination (the dialogue on row 22) and then sends finished text lines one at a time:
//
//   "S" the screen     scrolls as console output, waits for Return every 20 lines
//   "P" a printer      CR LF lines, the page padded or ended by a form feed
//   "C" a printer in a print mode (0 compressed, 1-9), with the printer definition's strings
//   "A" the printer at the terminal's auxiliary port, between its on and off strings
//   "F" a text file    CR LF lines; an existing file is replaced only after a question
//
// Calling order of a report program:
//   ut_rpt_select (45: back to the menu) -> ut_rpt_start -> ut_rpt_line ... (ut_rpt_page_end
//   between pages) -> ut_rpt_finish -> ut_rpt_close.
// While lines go out the operator may type "S" to pause (continue, abort the print, or go to
// the module menu) or "!!" to stop the keyboard checks for the rest of the report.
//
// The page geometry (line width, page length, reserved lines) is g_layout_page of
// layout/layout.h: loading a print layout sets it, and a report without a layout sets it
// itself before it starts.
#pragma once

#include <cstdint>

constexpr char REPORT_SCREEN = 'S';
constexpr char REPORT_PRINTER = 'P';
constexpr char REPORT_PRINT_MODE = 'C';
constexpr char REPORT_AUX_PORT = 'A';
constexpr char REPORT_FILE = 'F';
constexpr char REPORT_NONE = 0;

// The printer number of the default printer, for which no number is asked.
constexpr int16_t REPORT_DEFAULT_PRINTER = 99;
// The file handle of a report file that is chosen but not open, and of no file at all.
constexpr int16_t REPORT_FILE_CLOSED = 255;
constexpr int16_t REPORT_NO_FILE = -1;
constexpr int REPORT_FILE_NAME_SIZE = 51;  // 50 characters

// Screen reports wait for Return before every 20th line.
constexpr int16_t REPORT_SCREEN_PAGE = 20;

// ut_rpt_printer_codes: send the start or the end string of the print mode.
constexpr int16_t REPORT_SEND_START = -1;
constexpr int16_t REPORT_SEND_END = -2;

// The report state of the station, one per process.
struct ReportState {
    char destination = REPORT_NONE;
    int16_t printer = REPORT_DEFAULT_PRINTER;
    int16_t print_mode = 0;
    char file_name[REPORT_FILE_NAME_SIZE] = "";
    int16_t file_handle = REPORT_NO_FILE;
    uint8_t lines_on_page = 0;       // lines since the page began; wraps after 255
    int16_t polling = 0;             // keyboard checks while printing
    int16_t bang_count = 0;          // "!" typed in a row
    int16_t keyboard_check = 0;      // set: every line is followed by ut_rpt_poll
};
extern ReportState g_report;

// The printer definition loaded for destination "C" (record 33 + printer of UTCONFIG.DAT).
constexpr int PRINTER_DEFINITION_SIZE = 810;
extern uint8_t g_printer_definition[PRINTER_DEFINITION_SIZE];

// Program start: no destination, no report file, nothing polled.
void ut_rpt_reset();

// The destination dialogue on row 22: 0 chosen (and confirmed on row 22), 45 the operator
// went back (destination none, row 22 cleared).
int16_t ut_rpt_select();
// Begins the report at its destination: 0, or the service result when the report file does
// not open (shown at location 78).
int16_t ut_rpt_start();
// Sends one line (NUL-ended, in the caller's buffer of at least line width + 1 bytes) with the
// ending of its destination, then refills the buffer with line-width blanks. The number of
// blanks put back; with the keyboard-check flag set, the result of ut_rpt_poll instead.
int16_t ut_rpt_line(char* line);
// Looks at the keyboard while a report is written: `value` when polling is off; else 0 when no
// key waits, "!" when a second "!" in a row has just turned polling off. "S" opens the pause
// dialogue, whose "A" and "M" leave the program.
int16_t ut_rpt_poll(int16_t value);
// Ends the page: on the screen a wait for Return; on paper and in files a form feed when no
// print layout is loaded, else blank lines to the page length. 0.
int16_t ut_rpt_page_end();
// The end of a report's lines: the last page ended, the file closed, the screen given back. 0.
int16_t ut_rpt_finish();
// Releases the destination (the printer is detached, and its report handed on). 0.
int16_t ut_rpt_close();
// REPORT_SEND_START / REPORT_SEND_END: sends the string of `mode` from the loaded printer
// definition. A printer number (99 means 0): loads its definition. 0 or a service result.
int16_t ut_rpt_printer_codes(int16_t printer, int16_t mode);

// What a report program needs to fill its pages with the sections of the loaded print layout.
struct ReportPageInfo {
    int16_t usable_lines;     // page length - reserved lines
    int16_t lines_on_page;
    int16_t section_lines;    // the section's number of lines
    int16_t repetitions;      // of an "R" section; 0 for others or without a repetition table
};
// 0, or message 52 (shown at location 67) when the layout has no such section.
int16_t ut_rpt_page_info(int16_t section, ReportPageInfo* info);
