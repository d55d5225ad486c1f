// The text source of a screen-format file ("%4sSCFM.DAT"): the screens of an application's
// programs, one record a line, grouped by program and section.
//
//   program NUMBER
//     section NUMBER
//       header ROW COLUMN LAST-ROW LAST-COLUMN      the section's rectangle
//       text ROW COLUMN "TEXT" [highlight]           at most 25 characters; | and ~ are the
//                                                    terminal's vertical and horizontal line
//       line ROW COLUMN LAST-ROW LAST-COLUMN "CHARACTERS" [step N] [width N] [highlight]
//                                                    LAST-ROW above ROW draws down the rows;
//                                                    step 129-255: row numbers every 256 - step
//                                                    rows, CHARACTERS the first number, width
//                                                    the width of each number
//       field ROW COLUMN PROPERTY...                 an input field:
//           data N          data number                  type C         C D F I J L T Y
//           length N        width on the screen          storage D|V    data file field, value field
//           file APP N S    application, file, record section (storage D)
//           decimals N      nosign (no sign column)      round N|U|C
//           style H|L|l|h   entry style (print style of a print field)
//           mode I|M|V|S    entry mode: input, mandatory input, input, any other letter: shown only
//           display D|Z|F   shown, shown blank when zero, not shown
//           justify L|R     text justification           rule (the field has a validation rule)
//           repeats         the section's fields repeat by its occurrence table
//           decimals-index N   entry of the program's table of decimal counts
//       rule ROW COLUMN KIND ... [data N]            a validation rule of the field at ROW COLUMN
//           KIND 1 or V APP FILE    the key must exist in index file FILE
//           KIND D or 2 APP FILE    the record number must exist (2: or be 0)
//           KIND 3 or S VALUE...    the text must be one of the values
//           any other KIND "LOW" "HIGH"   the value must lie in the range
//           data N: the data number of the field (for bounds set by the program)
//       occurs ROW COLUMN R:C...                     the occurrence table of the section whose
//                                                    first input field is at ROW COLUMN: the
//                                                    row and column offsets of occurrences 1,
//                                                    2, ... (at most 256); past 12 the file
//                                                    holds them in further records behind the
//                                                    first, at COLUMN + 1, COLUMN + 2, ...
//       lookup ROW COLUMN key N description N file N index N [application APP] [right]
//                                                    the look-up list of the field at ROW COLUMN;
//                                                    key 0 or index 0 lists by record number
//
// Numbers of a line are bytes (0-255) unless said otherwise; texts are quoted when they hold
// blanks. The writer sorts the records, counts each program's records and value fields into
// its first record, and adds the program index records behind the sorted records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "admin/layout_file.h"
#include "admin/source_reader.h"

namespace admin {

// A program's records in file form (36 bytes each), without its first record.
struct ScreenProgram {
    uint8_t program = 0;
    std::vector<LayoutBytes> records;
};
struct ScreenSource {
    std::vector<ScreenProgram> programs;
};

ScreenSource parse_screen_source(const std::vector<SourceLine>& lines);
ScreenSource read_screen_source(const std::string& path);
std::string format_screen_source(const ScreenSource& source);

void write_screen_file(const std::string& path, const ScreenSource& source);
ScreenSource read_screen_file(const std::string& path);

// The field properties shared with print-layout fields: parse the words from `first` on
// into bytes 8-35 of `record`, and format them back.
void parse_field_properties(const SourceLine& line, size_t first, LayoutBytes& record);
std::string format_field_properties(const LayoutBytes& record);

}  // namespace admin
