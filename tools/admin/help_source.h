// The text source of a help file ("UTILHELP.DAT", the library's own texts, or "%4sHELP.DAT",
// an application's texts): one text after another, each a key line and its lines.
//
//   help PROGRAM SECTION KIND DATA-NUMBER
//     "a line of at most 60 characters"
//     ...
//
// PROGRAM and SECTION are 0-255 (0 0 for the library's texts; menus use 0 and the program
// number), KIND is one letter: "D" or "V" for a form field of that storage, "X" a menu, "O"
// the product menu, or a letter of the library's texts (C E F N P R T W X Y Z). The lines of
// a text are indented. The writer sorts the texts by key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "admin/config_writer.h"
#include "admin/source_reader.h"

namespace admin {

struct HelpSource {
    std::vector<HelpEntry> texts;
};

HelpSource parse_help_source(const std::vector<SourceLine>& lines);
HelpSource read_help_source(const std::string& path);
std::string format_help_source(const HelpSource& source);

void write_help_file(const std::string& path, const HelpSource& source);
HelpSource read_help_file(const std::string& path);

}  // namespace admin
