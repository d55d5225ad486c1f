/*
 * Recounts the records of a data file and compares the result with the counts in its header. One
 * pass reads the file in steps of the record length: record 0 gives the header, the later ones are
 * sorted by their deleted marker, and the header's figures are compared once the end is reached.
 * Findings gather in the problems list, while a file that yields no control record returns early
 * with readable still false.
 */
#include "admin/verify_data.h"

#include <fstream>

namespace data_files {

namespace {

std::string text(const char* what, int64_t found, int64_t expected) {
    return std::string(what) + ": header says " + std::to_string(found) + ", records say " + std::to_string(expected);
}

}  // namespace

DataFileCheck verify_data_file(const std::string& path, uint16_t record_length) {
    DataFileCheck check;
    std::ifstream in(path, std::ios::binary);
    if (!in || record_length < FILE_HEADER_SIZE) {
        check.problems.push_back("cannot be read with records of " + std::to_string(record_length) + " bytes");
        return check;
    }
    std::vector<uint8_t> record(record_length);
    if (!in.read(reinterpret_cast<char*>(record.data()), record_length)) {
        check.problems.push_back("shorter than its control record");
        return check;
    }
    check.readable = true;
    check.header = ut_rec_header_from_bytes(record.data());
    const FileHeader& header = check.header;

    int32_t number = 0;
    while (in.read(reinterpret_cast<char*>(record.data()), record_length)) {
        ++number;
        // Such a record is reported but kept out of the other counts: with a capacity of 10, a
        // live record 12 does not raise highest_in_use.
        if (number > header.capacity && !ut_rec_has_deleted_marker(record.data(), record_length)) {
            check.problems.push_back("record " + std::to_string(number) + " beyond the capacity is in use");
            ++check.in_use_beyond_capacity;
            continue;
        }
        if (ut_rec_has_deleted_marker(record.data(), record_length)) continue;
        ++check.records_in_use;
        check.highest_in_use = number;
        check.in_use.push_back(number);
    }
    check.records_in_file = number;
    // The read that ended the loop leaves its byte count here: 0 at a record boundary, more when
    // the file stops inside a record.
    if (in.gcount() != 0) check.problems.push_back("ends with a partial record");

    if (header.capacity < 0 || header.capacity > check.records_in_file)
        check.problems.push_back(text("capacity", header.capacity, check.records_in_file));
    if (header.in_use != check.records_in_use) check.problems.push_back(text("in use", header.in_use, check.records_in_use));
    if (header.highest_used != check.highest_in_use)
        check.problems.push_back(text("highest used", header.highest_used, check.highest_in_use));
    // Capacity + 1 is still accepted. The sum is made in 64 bits so that the largest capacity
    // cannot overflow.
    if (header.next_free < 1 || (header.capacity >= 0 && header.next_free > int64_t{header.capacity} + 1))
        check.problems.push_back("next free " + std::to_string(header.next_free) + " outside 1 to capacity + 1");
    return check;
}

}  // namespace data_files
