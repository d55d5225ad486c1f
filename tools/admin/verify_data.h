// Checking a data file against its own header: the counts of record 0 must describe the
// records as they lie in the file, and every record up to the capacity must exist, free ones
// carrying the deleted marker. The administrator's tool and the tests share this check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/dictionary.h"

namespace data_files {

struct DataFileCheck {
    bool readable = false;
    FileHeader header{};
    int32_t records_in_file = 0;   // whole records after record 0
    int32_t records_in_use = 0;    // of records 1 to the capacity (or to the end of the file)
    int32_t highest_in_use = 0;
    std::vector<int32_t> in_use;   // their numbers, ascending
    int32_t in_use_beyond_capacity = 0;  // records in use that the header's capacity leaves out
    std::vector<std::string> problems;

    bool ok() const { return readable && problems.empty(); }
};

DataFileCheck verify_data_file(const std::string& path, uint16_t record_length);

}  // namespace data_files
