// The text source of a print-layout file ("%4s%2sPL.DAT" of a company, or "%4s00PL.DAT"):
// the numbered layouts of an application's programs.
//
//   layout PROGRAM NUMBER "TITLE" page LINES width CHARACTERS [reserved LINES]
//     section NUMBER N|R LINES            N normal: all its lines print at once
//                                         R repeated: one line of items side by side
//       repeat OFFSET...                  R sections: the column offset of each repetition
//                                         (1-27 of them), added to the items' columns
//       text LINE COLUMN "TEXT"           at most 25 characters; 24 of them print
//       line LINE COLUMN LAST-COLUMN "C"  the character drawn from COLUMN to LAST-COLUMN
//       field LINE COLUMN PROPERTY...     a field, with the properties of a screen field
//                                         (screen_source.h): data, type, length, decimals
//                                         [nosign], round, storage V (a value the program
//                                         binds) or D with file, and style: its print style
//
// Print styles of a field: "D" amounts with their sign column, ended by the print letter's
// code (sign, "CR", parentheses, none; layout printing tells them); "F" the same with a zero
// amount left blank; "Z" any zero value left blank; other styles as the field shows on the
// screen. Amounts of style "D" and "F" print one column narrower than their length, so that
// "CR" fits in it.
//
// Lines and columns count from 1; a section's items on lines past its line count never print,
// and what lies past the line width is cut. The title has at most 15 characters; reserved
// lines are the lines of a page that section lines may not use. The writer sorts the records
// and counts each layout's records and value fields into its first record. Example:
//
//   layout 90 1 "Test Report" page 66 width 80 reserved 4
//     section 1 N 2                       a page heading of two lines
//       text 1 1 "TEST REPORT"
//       field 1 71 data 1 type I length 4 storage V style D
//       line 2 1 80 "-"
//     section 2 N 1                       a detail line
//       field 1 1 data 1 type T length 20 storage V
//       field 1 40 data 2 type D length 12 decimals 2 storage V style D
//     section 3 R 1                       labels, three across the line
//       repeat 0 27 54
//       field 1 1 data 1 type T length 20 storage V
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "admin/layout_file.h"
#include "admin/source_reader.h"

namespace admin {

struct PrintLayout {
    uint8_t program = 0;
    uint8_t number = 0;
    std::string title;
    uint8_t page_length = 0;
    uint8_t line_width = 0;
    uint8_t reserved_lines = 0;
    std::vector<LayoutBytes> records;  // file form, without the first record
};
struct LayoutSource {
    std::vector<PrintLayout> layouts;
};

LayoutSource parse_layout_source(const std::vector<SourceLine>& lines);
LayoutSource read_layout_source(const std::string& path);
std::string format_layout_source(const LayoutSource& source);

void write_layout_file(const std::string& path, const LayoutSource& source);
LayoutSource read_layout_file(const std::string& path);

}  // namespace admin
