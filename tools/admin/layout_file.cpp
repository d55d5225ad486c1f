/*
 * Stores fixed-size records behind a header record and reads them back. Record r starts at byte r
 * * record_size, so every record is brought to exactly that size on writing, and the reader relies
 * on the header's highest_used to know where the sorted records end.
 */
#include "admin/layout_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "admin/source_reader.h"
#include "platform/bytes.h"
#include "sys/file_header.h"

namespace admin {

uint8_t layout_byte(const SourceLine& line, size_t index) { return static_cast<uint8_t>(line.integer(index, 0, 255)); }

// Copies no closing NUL: the text ends properly only if the record was zero-filled and the slot is
// longer than the text. The record must already reach offset + size.
void put_layout_text(const SourceLine& line, LayoutBytes& record, int offset, size_t size, const std::string& text) {
    if (text.size() > size) line.fail(quote(text) + " is longer than " + std::to_string(size) + " characters");
    std::memcpy(record.data() + offset, text.data(), text.size());
}

std::string layout_text(const LayoutBytes& record, int offset, size_t size) {
    const char* at = reinterpret_cast<const char*>(record.data() + offset);
    return std::string(at, strnlen(at, size));
}

void write_sorted_file(const std::string& path, size_t record_size, const std::vector<LayoutBytes>& sorted,
                       const std::vector<LayoutBytes>& trailing) {
    LayoutBytes header(record_size, 0);
    const auto count = static_cast<int32_t>(sorted.size());
    // The first value also counts record 0: three sorted records give 4, 3, 3, 3, however many
    // trailing ones follow.
    ut_rec_header_to_bytes({count + 1, count, count, count}, header.data());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw SourceError(path + ": cannot be written");
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(record_size));
    for (const auto* part : {&sorted, &trailing}) {
        for (const LayoutBytes& record : *part) {
            // A copy is resized, so a short record is filled with zeros and a longer one is cut.
            LayoutBytes padded = record;
            padded.resize(record_size, 0);
            out.write(reinterpret_cast<const char*>(padded.data()), static_cast<std::streamsize>(record_size));
        }
    }
    if (!out) throw SourceError(path + ": cannot be written");
}

std::vector<LayoutBytes> read_sorted_file(const std::string& path, size_t record_size) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SourceError(path + ": cannot be read");
    LayoutBytes all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (all.size() < record_size) throw SourceError(path + ": holds no header");
    const FileHeader header = ut_rec_header_from_bytes(all.data());
    // The test for a negative value must stay: -1 cast to size_t and increased by 1 wraps to 0 and
    // would pass the size test. With highest_used 3, the file needs at least four records' worth
    // of bytes.
    if (header.highest_used < 0 || (static_cast<size_t>(header.highest_used) + 1) * record_size > all.size())
        throw SourceError(path + ": its header names record " + std::to_string(header.highest_used) + ", beyond the file's end");
    std::vector<LayoutBytes> records;
    for (int32_t r = 1; r <= header.highest_used; ++r) {
        const auto at = all.begin() + static_cast<std::ptrdiff_t>(r * record_size);
        records.emplace_back(at, at + static_cast<std::ptrdiff_t>(record_size));
    }
    return records;
}

}  // namespace admin
