// The dictionary source of a company: every data file and key index file, its sections and
// fields, as the administrator writes them (install/companies/NN/dictionary.txt).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "admin/file_builder.h"
#include "admin/source_reader.h"

namespace admin {

// A field as the data layer describes it (data number, type, length, key letter: 'P' primary
// key part, 'S' secondary, ' ' none), with the name the source gives it.
struct FieldSource : data_files::FieldSpec {
    std::string name;
};

struct SectionSource {
    uint8_t number = 0;
    std::vector<FieldSource> fields;
    int length() const;  // bytes the section's fields take
};

struct IndexLinkSource {
    uint8_t file_number = 0;
    char mode = 'P';
};

// The most records a data file may hold: the dictionary source of an installation (which
// check, rebuild and dump read back) and the builder's --capacity both keep to it, so that
// nothing is built that the other commands cannot read.
constexpr int64_t MAX_FILE_CAPACITY = 1000000;

struct FileSource {
    uint8_t number = 0;
    std::string name;
    char kind = 'M';
    uint16_t record_length = 0;
    uint32_t capacity = 0;
    uint8_t path = 0;
    std::vector<IndexLinkSource> indexes;
    std::vector<SectionSource> sections;
    SourceLine origin;  // the file's line, for errors found later

    bool is_index() const { return kind != 'M'; }
    const SectionSource* section(uint8_t number) const;
    const FieldSource* field(uint8_t section, uint16_t data_number) const;
};

struct DictionarySource {
    std::vector<FileSource> files;  // in ascending file number
    uint8_t work_file_path = 0;

    const FileSource* file(uint8_t number) const;
};

// Parses and checks a dictionary source: file numbers ascending, fields that fit their
// records, index links that name index files whose key fields are key parts of the data file.
DictionarySource parse_dictionary(const std::vector<SourceLine>& lines);

}  // namespace admin
