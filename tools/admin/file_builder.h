// Writing a company's files from descriptions in code: the dictionary FR.DAT, data files at
// their capacity (every data record free) and empty key index files. The installation builder
// and the tests build their files this way; the programs never do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/dictionary.h"

namespace data_files {

struct FieldSpec {
    uint16_t data_number = 0;
    char type = 'T';
    uint8_t length = 0;
    char key = ' ';  // 'P' primary key part, 'S' secondary key part, anything else none
};

struct SectionSpec {
    uint8_t number = 0;
    std::vector<FieldSpec> fields;
};

struct FileSpec {
    uint8_t number = 0;
    char kind = 'M';  // 'M' data file; anything else (e.g. 'K') a key index file
    uint16_t record_length = 0;
    uint8_t path_index = 1;
    std::vector<IndexLink> links;  // at most seven
    std::vector<SectionSpec> sections;
};

struct DictionarySpec {
    std::vector<FileSpec> files;  // in ascending file number
    uint8_t work_file_path = 1;   // path index of the station work files
};

using Record = std::vector<uint8_t>;

// Bytes of saved copies a file's record buffer needs: the largest total length of the key
// fields (P and S) of one section.
uint16_t saved_copy_size(const FileSpec& file);
// Number of field entries of all the file's sections.
uint16_t entry_count(const FileSpec& file);

// The records of FR.DAT, record 0 (the FileHeader) first, the closing record last. Tests may
// change bytes before writing them.
std::vector<Record> dictionary_records(const DictionarySpec& dictionary);
// Writes records of `record_length` bytes (shorter ones padded with zeros); false on failure.
bool write_records(const std::string& path, const std::vector<Record>& records, uint16_t record_length);
bool write_dictionary(const std::string& path, const DictionarySpec& dictionary);

// A data file at its capacity: record 0 with the FileHeader (next free 1, none in use) followed
// by `control` (the rest of the control record, zeros when empty), records 1 to capacity
// free. False when the record cannot hold the header or the file cannot be written.
bool write_data_file(const std::string& path, uint16_t record_length, int32_t capacity,
                     const std::vector<uint8_t>& control = {});

// An empty key index file (through ut_key_format): node records of `node_size` bytes, node
// capacity, key length K (record number included), M keys per node (even) and the maximum
// height. False when the shape cannot make an index or the file cannot be written.
bool write_key_index_file(const std::string& path, uint16_t node_size, int32_t capacity, int16_t key_length,
                          int16_t max_keys, int16_t max_height);

}  // namespace data_files
