// The text form of a field's value in the data sources and in dumps, and its conversion to
// and from the program form that field access takes and gives:
//   D, F    a decimal number ("1234.5")          I, L   a whole number
//   J       a date, MM/DD/YY (or MM.DD.YY for 2000-2099; 00/00/00 is no date)
//   T       a quoted text of at most the field's length
//   Y       a number 0-255 when one byte long; any other type: hexadecimal bytes, "x:0a1b"
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "admin/dictionary_source.h"

namespace admin {

// The program form of the value a source word gives the field; fails at the line when the
// word does not fit the field's type or length.
std::vector<uint8_t> field_from_text(const FieldSource& field, const std::string& word, const SourceLine& at);

// The source text of a field's program form (what field access delivered).
std::string field_to_text(const FieldSource& field, const uint8_t* program_form);

// Room the program form of a field takes.
size_t program_form_size(const FieldSource& field);
// Room to get the field of the file open on `handle` into: its program form, or, where the
// dictionary in memory gives the data number to a longer field (a damaged dictionary naming
// one number twice), as much as any field of the file's records can take.
size_t program_form_room(const FieldSource& field, int16_t handle);

}  // namespace admin
