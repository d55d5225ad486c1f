/*
 * Converts the contents of one data file between source lines and a DataSource. parse_data goes
 * through the lines once, remembering which record and section the last heading opened, and checks
 * each value against the file's dictionary. format_data writes the same form back. The values
 * point to fields inside the FileSource, so it must stay in place for as long as the DataSource is
 * used.
 */
#include "admin/data_source.h"

#include "admin/field_text.h"

namespace admin {

DataSource parse_data(const std::vector<SourceLine>& lines, const FileSource& file) {
    DataSource data;
    // Points to the header or to the newest record. A push_back may move the records, so the
    // pointer is taken again right after each one.
    RecordSource* current = nullptr;
    uint8_t section = 0;
    bool header_seen = false;
    for (const SourceLine& line : lines) {
        const std::string& first = line.words[0];
        if (first == "header") {
            if (header_seen || !data.records.empty()) line.fail("the header comes once, before the records");
            header_seen = true;
            current = &data.header;
            section = 1;
        } else if (first == "record") {
            int32_t number = static_cast<int32_t>(line.integer(1, 1, file.capacity));
            // An equal number fails too: after record 5, both 4 and 5 are refused. This also rules
            // out duplicates.
            if (!data.records.empty() && data.records.back().number >= number)
                line.fail("record numbers must ascend: record " + std::to_string(number) + " after record " +
                          std::to_string(data.records.back().number));
            data.records.push_back(RecordSource{number, {}});
            current = &data.records.back();
            section = 2;
        } else {
            if (!current) line.fail("a field value must follow 'header' or 'record N'");
            uint16_t data_number = static_cast<uint16_t>(line.integer(0, 1, 65534));
            const FieldSource* field = file.field(section, data_number);
            if (!field)
                line.fail("file " + std::to_string(file.number) + " has no field " + std::to_string(data_number) +
                          " in section " + std::to_string(section));
            if (section == 1 && data_number <= HEADER_FIELD_LAST)
                line.fail("the header numbers 1-4 are derived from the records and are not written");
            // Comparing addresses is enough, since a repeated data number finds the same field
            // object in the dictionary.
            for (const FieldValueSource& v : current->values)
                if (v.field == field) line.fail("field " + std::to_string(data_number) + " is given twice");
            if (line.words.size() != 2) line.fail("expected: DATA-NUMBER VALUE");
            current->values.push_back({field, field_from_text(*field, line.words[1], line)});
        }
    }
    return data;
}

namespace {

void format_values(std::string& out, const RecordSource& record) {
    for (const FieldValueSource& v : record.values)
        out += "  " + std::to_string(v.field->data_number) + " " + field_to_text(*v.field, v.program_form.data()) + "\n";
}

}  // namespace

std::string format_data(const DataSource& data, const FileSource& file) {
    std::string out = "# " + file.name + "\n";
    // A control record with no values of its own gets no heading; parse_data accepts a source
    // without one.
    if (!data.header.values.empty()) {
        out += "header\n";
        format_values(out, data.header);
    }
    for (const RecordSource& record : data.records) {
        out += "\nrecord " + std::to_string(record.number) + "\n";
        format_values(out, record);
    }
    return out;
}

}  // namespace admin
