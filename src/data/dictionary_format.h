// The stored form of the dictionary file "%4s%2sFR.DAT": 148-byte records sorted on their
// first two bytes (file number, section). Per data file one header record (section byte 0)
// and its descriptor records; the record at the header's highest_used closes the dictionary.
#pragma once

// Header record of a file.
constexpr int DR_FILE_NUMBER = 0;
constexpr int DR_SECTION = 1;         // 0 in a header record
constexpr int DR_RECORD_LENGTH = 2;   // 2 bytes
constexpr int DR_ENTRY_COUNT = 20;    // 2 bytes: field entries in all the file's descriptor records
constexpr int DR_SAVED_SIZE = 24;     // 2 bytes: size of the saved-copy area
constexpr int DR_PATH_INDEX = 28;     // path-table entry of the file's directory
constexpr int DR_KIND = 31;           // 'M' data file, other letters index files
constexpr int DR_INDEX_LINKS = 34;    // 7 x (index file number, mode letter)

// The closing record: the path-table entry of the directory of the station work files.
constexpr int DR_WORK_PATH_INDEX = 28;

// Descriptor record.
constexpr int DR_PLACES_CONTINUE = 2;  // 0: the places of the section start again
constexpr int DR_ENTRIES = 4;          // up to 23 field entries of 6 bytes
constexpr int DR_ENTRIES_USED = 146;   // 2 bytes; more than 23 counts as 23

// Field entry.
constexpr int FE_SIZE = 6;
constexpr int FE_DATA_NUMBER = 0;  // 2 bytes
constexpr int FE_KEY_LETTER = 2;   // 'P' primary, 'S' secondary key part
constexpr int FE_TYPE = 3;
constexpr int FE_LENGTH = 4;
