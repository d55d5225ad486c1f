// The text source of a print-layout file ("%4s%2sPL.DAT" of a company, or "%4s00PL.DAT"):
// the numbered layouts of an application's programs.
//
//   layout PROGRAM NUMBER "TITLE" page LINES width CHARACTERS [reserved LINES]
//     section NUMBER N|R LINES            N normal, R repeated across the line
//       repeat OFFSET...                  R sections: the column offset of each repetition
//       text LINE COLUMN "TEXT"           at most 25 characters
//       line LINE COLUMN LAST-COLUMN "C"  the character drawn from COLUMN to LAST-COLUMN
//       field LINE COLUMN PROPERTY...     a field, with the properties of a screen field
//                                         (screen_source.h); style is its print style
//
// Lines and columns count from 1. The title has at most 15 characters; reserved lines are the
// lines of a page that section lines may not use. The writer sorts the records and counts each
// layout's records and value fields into its first record.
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
