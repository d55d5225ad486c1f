// Printing the sections of the loaded print layout. A report program binds its variables to
// the layout's value fields, sets them and asks for one section at a time; the section's
// texts, lines and fields are placed into the report line buffer and each finished line goes
// out through ut_rpt_line (form/report.h).
//
// A normal section ("N") prints all its lines at once. A repeated section ("R") prints one
// line of several items side by side: each call places one repetition at the column offset of
// its repetition table, and the line goes out with the last repetition.
//
// The print letter handed to ut_layout_print:
//   "A"  one blank line of the line width
//   "Y"  the section's lines, blank (its items are not placed)
//   "X"  fields as X's of their length (for lining up forms), texts and lines as usual
//   any other letter c: fields in print mode -(c + 3); the codes 0-7 select for amounts of
//        print style "D" or "F": 0 sign column, 1 "CR", 2 parentheses, 3 no sign, 4-7 the
//        same on the negated value; 8 and above (the letter "N" among them) the negated value
//        with its sign column.
#pragma once

#include <cstdint>

#include "sys/messages.h"

constexpr char PRINT_BLANK_LINE = 'A';
constexpr char PRINT_WITHOUT_ITEMS = 'Y';
constexpr char PRINT_PLACEHOLDERS = 'X';
constexpr char PRINT_NORMAL = 'N';

// Modes of ut_layout_read.
constexpr int16_t LAYOUT_READ_HEADER = 0;
constexpr int16_t LAYOUT_READ_NEXT = 1;
constexpr int16_t LAYOUT_READ_REPEAT = 2;
// Results of ut_layout_read besides 0 and a read failure.
constexpr int16_t LAYOUT_READ_NONE = 5;         // no such record in the section

// The report line buffer: line width characters and a NUL (the widest line is 255).
constexpr int REPORT_LINE_SIZE = 256;
extern char g_report_line[REPORT_LINE_SIZE];

// Reads a record of section `section` of the loaded layout into `record` (36 bytes, in its
// in-memory form): the section's header, the next record after the one read last, or the
// section's repetition table (the read position stays). 0; LAYOUT_READ_NONE; MSG_NO_LAYOUT_SECTION;
// or the service result of a failed read of a layout read from its file (shown at 66).
int16_t ut_layout_read(int16_t mode, int16_t section, uint8_t* record);
// Prints section |section| (negative: without keyboard checks after its lines); `line` is the
// line of a repeated section to place; `letter` as above. 0.
int16_t ut_layout_print(int16_t section, int16_t line, char letter);
// Places the record read last into the line buffer at its column plus `offset`. Nothing is
// placed for the letter "Y" or past the line width.
void ut_layout_place(int16_t offset, char letter);
// Forgets a partly filled line of a repeated section (a report abandoned by the operator).
void ut_layout_reset_repetition();
