/*
 * Reads and writes whole files of fixed-size records held in memory, and moves terminated texts in
 * and out of slots inside such a record. The slot functions do not check offsets against the
 * record's length; the caller must pass a slot that lies within it.
 */
#include "admin/record_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "admin/source_reader.h"

namespace admin {

std::vector<Record> read_record_file(const std::string& path, size_t record_size) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SourceError(path + ": cannot be read");
    std::vector<Record> records;
    Record r(record_size);
    while (in.read(reinterpret_cast<char*>(r.data()), static_cast<std::streamsize>(record_size))) records.push_back(r);
    return records;
}

void write_record_file(const std::string& path, const std::vector<Record>& records) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const Record& r : records) out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
    if (!out) throw SourceError(path + ": cannot be written");
}

void put_text(Record& record, size_t offset, size_t size, const std::string& text) {
    // One byte is kept for the terminator, so size must be at least 1: a slot of 5 bytes takes
    // ABCD of ABCDEF, then the zero.
    size_t length = std::min(text.size(), size - 1);
    std::memcpy(record.data() + offset, text.data(), length);
    record[offset + length] = 0;
}

std::string text_at(const Record& record, size_t offset, size_t size) {
    const char* at = reinterpret_cast<const char*>(record.data() + offset);
    return std::string(at, strnlen(at, size));
}

}  // namespace admin
