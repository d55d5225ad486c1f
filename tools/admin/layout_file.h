// The record files of the screen formats, print layouts and help texts: record 0 with the
// FileHeader, then the sorted records, then (screen formats only) records past highest_used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "admin/source_reader.h"

namespace admin {

using LayoutBytes = std::vector<uint8_t>;

// Word `index` of a source line as a byte (0-255); the line fails otherwise.
uint8_t layout_byte(const SourceLine& line, size_t index);
// Puts a text of at most `size` characters at `offset` of a record; a longer one fails the line.
void put_layout_text(const SourceLine& line, LayoutBytes& record, int offset, size_t size, const std::string& text);
// The NUL-ended (or slot-filling) text at `offset` of a record.
std::string layout_text(const LayoutBytes& record, int offset, size_t size);

// Writes record 0 (highest_used = the number of sorted records, all in use) and then the
// sorted records followed by `trailing` records that the header does not count.
void write_sorted_file(const std::string& path, size_t record_size, const std::vector<LayoutBytes>& sorted,
                       const std::vector<LayoutBytes>& trailing = {});
// Records 1 to highest_used of such a file; throws SourceError for a file that is not one.
std::vector<LayoutBytes> read_sorted_file(const std::string& path, size_t record_size);

}  // namespace admin
