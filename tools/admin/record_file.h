// Files of fixed records as the tool reads and writes them whole, and the terminated texts
// kept in fixed slots of their records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace admin {

using Record = std::vector<uint8_t>;

// Every whole record of the file (a part record at its end is left out); fails when the file
// cannot be read.
std::vector<Record> read_record_file(const std::string& path, size_t record_size);
void write_record_file(const std::string& path, const std::vector<Record>& records);

// Copies `text` into a slot of `size` bytes at `offset`, cut so that its terminator fits.
void put_text(Record& record, size_t offset, size_t size, const std::string& text);
// The text of a slot, up to its terminator or the slot's end.
std::string text_at(const Record& record, size_t offset, size_t size);

}  // namespace admin
