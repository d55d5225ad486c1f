// The FileHeader: the first 16 bytes of record 0 of every record file (data files, the
// installation tables, the message file). Four big-endian 32-bit numbers.
#pragma once

#include <cstdint>

constexpr int FILE_HEADER_SIZE = 16;
constexpr int FH_NEXT_FREE = 0;
constexpr int FH_IN_USE = 4;
constexpr int FH_CAPACITY = 8;
constexpr int FH_HIGHEST_USED = 12;  // the number of the last record in use

// The four numbers in the machine's order.
struct FileHeader {
    int32_t next_free;
    int32_t in_use;
    int32_t capacity;
    int32_t highest_used;
};
void ut_rec_header_to_bytes(const FileHeader& header, uint8_t* bytes);
FileHeader ut_rec_header_from_bytes(const uint8_t* bytes);
