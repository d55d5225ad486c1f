// The data source of one file of a company (install/companies/NN/data/FF.txt): the values of
// its control record and of each data record in use. Records not listed are free. The header
// numbers (data numbers 1-4 of section 1) are never written here: the builder derives them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "admin/dictionary_source.h"

namespace admin {

struct FieldValueSource {
    const FieldSource* field = nullptr;
    std::vector<uint8_t> program_form;
};

struct RecordSource {
    int32_t number = 0;  // 0: the control record
    std::vector<FieldValueSource> values;
};

struct DataSource {
    RecordSource header;
    std::vector<RecordSource> records;  // ascending record numbers
};

// Parses a data source against the file's dictionary: "header" or "record N" lines, each
// followed by indented "DATA-NUMBER VALUE" lines.
DataSource parse_data(const std::vector<SourceLine>& lines, const FileSource& file);

// The source text of a data file's contents, in the form parse_data reads.
std::string format_data(const DataSource& data, const FileSource& file);

// The data numbers of section 1 that hold the header numbers.
constexpr uint16_t HEADER_FIELD_LAST = 4;

}  // namespace admin
