// The FileHeader: the first 16 bytes of record 0 of every record file (data files, the
// installation tables, the message file). Four big-endian 32-bit numbers.
#pragma once

constexpr int FILE_HEADER_SIZE = 16;
constexpr int FH_NEXT_FREE = 0;
constexpr int FH_IN_USE = 4;
constexpr int FH_CAPACITY = 8;
constexpr int FH_HIGHEST_USED = 12;  // the number of the last record in use
