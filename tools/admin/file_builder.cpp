// Stored forms of the dictionary, of data files at their capacity and of empty key indexes.
#include "admin/file_builder.h"

#include <algorithm>
#include <fstream>

#include "data/dictionary_format.h"
#include "data/key_index_create.h"
#include "platform/bytes.h"
#include "sys/service.h"

namespace data_files {

namespace {

// The closing record sorts after every file.
constexpr uint8_t CLOSING_FILE_NUMBER = 0xFF;

// Decides which lengths saved_copy_size adds up; a field with another key letter still gets its
// dictionary entry but needs no saved copy.
bool is_key_part(const FieldSpec& field) { return field.key == 'P' || field.key == 'S'; }

// Section 0 marks this record as the file's header, ahead of the records append_section makes. The
// record starts as zeros, so link places the file does not use stay 0.
Record header_record(const FileSpec& file) {
    Record record(DICT_RECORD_LENGTH, 0);
    record[DR_FILE_NUMBER] = file.number;
    record[DR_SECTION] = 0;
    tmar::put_be16(&record[DR_RECORD_LENGTH], file.record_length);
    tmar::put_be16(&record[DR_ENTRY_COUNT], entry_count(file));
    tmar::put_be16(&record[DR_SAVED_SIZE], saved_copy_size(file));
    record[DR_PATH_INDEX] = file.path_index;
    record[DR_KIND] = static_cast<uint8_t>(file.kind);
    // Each link takes two bytes, file number then mode: link 2 goes to offsets 4 and 5 after
    // DR_INDEX_LINKS. Links past INDEX_LINK_COUNT are dropped without an error.
    for (size_t k = 0; k < file.links.size() && k < INDEX_LINK_COUNT; ++k) {
        record[DR_INDEX_LINKS + 2 * k] = file.links[k].file_number;
        record[DR_INDEX_LINKS + 2 * k + 1] = static_cast<uint8_t>(file.links[k].mode);
    }
    return record;
}

// One section's fields, 23 to a record; the section's first record starts the places again.
void append_section(std::vector<Record>& records, const FileSpec& file, const SectionSpec& section) {
    // With 23 entries to a record, 50 fields start records at first = 0, 23 and 46, holding 23, 23
    // and 4 entries. A section without fields gets no record at all.
    for (size_t first = 0; first < section.fields.size(); first += DICT_ENTRIES_PER_RECORD) {
        Record record(DICT_RECORD_LENGTH, 0);
        record[DR_FILE_NUMBER] = file.number;
        record[DR_SECTION] = section.number;
        // Set on the section's second and later records only, so in the example of 50 fields the
        // flags are 0, 1, 1.
        record[DR_PLACES_CONTINUE] = first == 0 ? 0 : 1;
        const size_t count = std::min<size_t>(DICT_ENTRIES_PER_RECORD, section.fields.size() - first);
        for (size_t i = 0; i < count; ++i) {
            const FieldSpec& field = section.fields[first + i];
            uint8_t* entry = &record[DR_ENTRIES + FE_SIZE * i];
            tmar::put_be16(entry, field.data_number);
            entry[2] = static_cast<uint8_t>(field.key);
            entry[3] = static_cast<uint8_t>(field.type);
            entry[4] = field.length;
        }
        tmar::put_be16(&record[DR_ENTRIES_USED], static_cast<uint16_t>(count));
        records.push_back(std::move(record));
    }
}

void put_header(uint8_t* at, const FileHeader& header) { ut_rec_header_to_bytes(header, at); }

}  // namespace

// Takes the maximum over the sections, not their sum: key fields of 4 and 6 bytes in one section
// and of 12 in another give 12. The result is stored in two bytes, so the total must stay below
// 65536.
uint16_t saved_copy_size(const FileSpec& file) {
    int largest = 0;
    for (const SectionSpec& section : file.sections) {
        int total = 0;
        for (const FieldSpec& field : section.fields)
            if (is_key_part(field)) total += field.length;
        largest = std::max(largest, total);
    }
    return static_cast<uint16_t>(largest);
}

uint16_t entry_count(const FileSpec& file) {
    size_t count = 0;
    for (const SectionSpec& section : file.sections) count += section.fields.size();
    return static_cast<uint16_t>(count);
}

// Record 0 is put in first as zeros to hold its place, because its header can be filled only when
// the number of records is known. Files keep the order of the description; nothing is sorted here,
// so the caller must give them in ascending number to keep the closing record, number 0xFF, last
// in order.
std::vector<Record> dictionary_records(const DictionarySpec& dictionary) {
    std::vector<Record> records(1, Record(DICT_RECORD_LENGTH, 0));
    for (const FileSpec& file : dictionary.files) {
        records.push_back(header_record(file));
        for (const SectionSpec& section : file.sections) append_section(records, file, section);
    }
    Record closing(DICT_RECORD_LENGTH, 0);
    closing[DR_FILE_NUMBER] = CLOSING_FILE_NUMBER;
    closing[DR_SECTION] = 0xFF;
    // The work files have no header record of their own, so their path index travels in the
    // closing record, at the place where a file's header has its path index.
    closing[DR_PATH_INDEX] = dictionary.work_file_path;
    records.push_back(std::move(closing));
    // One file with one section of 50 fields gives record 0, a file header, three section records
    // and the closing record: six in all, so last is 5 and the next free record 6.
    const auto last = static_cast<int32_t>(records.size() - 1);
    put_header(records[0].data(), {last + 1, last, last, last});
    return records;
}

// Opening empties a file that already exists, and after a failure what was written so far stays on
// disk. A record longer than record_length is cut to it.
bool write_records(const std::string& path, const std::vector<Record>& records, uint16_t record_length) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const Record padding(record_length, 0);
    for (const Record& record : records) {
        const size_t kept = std::min<size_t>(record.size(), record_length);
        out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(kept));
        out.write(reinterpret_cast<const char*>(padding.data()), static_cast<std::streamsize>(record_length - kept));
    }
    // The stream buffers its output, so a full disk may show only at the flush; the state is
    // tested after it.
    return static_cast<bool>(out.flush());
}

bool write_dictionary(const std::string& path, const DictionarySpec& dictionary) {
    return write_records(path, dictionary_records(dictionary), DICT_RECORD_LENGTH);
}

bool write_data_file(const std::string& path, uint16_t record_length, int32_t capacity,
                     const std::vector<uint8_t>& control) {
    // The header must fit before it is put into the record; the check also keeps the subtraction
    // for the control bytes below from going under zero.
    if (record_length < FILE_HEADER_SIZE || capacity < 0) return false;
    std::vector<Record> records;
    // The whole file is held in memory before it is written: capacity + 1 records, record 0
    // included.
    records.reserve(static_cast<size_t>(capacity) + 1);
    Record first(record_length, 0);
    put_header(first.data(), {1, 0, capacity, 0});
    // Control bytes that do not fit behind the header are left out; with fewer, the rest of the
    // record stays zero.
    std::copy_n(control.begin(), std::min<size_t>(control.size(), record_length - FILE_HEADER_SIZE),
                first.begin() + FILE_HEADER_SIZE);
    records.push_back(std::move(first));
    // A free record is filled with 0xFF, unlike the zeros behind the header in record 0. With
    // capacity 0 the file is record 0 alone.
    for (int32_t r = 1; r <= capacity; ++r) records.emplace_back(record_length, 0xFF);
    return write_records(path, records, record_length);
}

bool write_key_index_file(const std::string& path, uint16_t node_size, int32_t capacity, int16_t key_length,
                          int16_t max_keys, int16_t max_height) {
    // The service takes a writable character pointer, which the const path cannot give, hence the
    // copy.
    std::string name = path;
    int16_t handle = -1;
    if (ut_service(SVC_CREATE, {.name = name.data(), .mode = 1, .handle_out = &handle}) != SR_OK) return false;
    const KeyIndexShape shape{static_cast<int16_t>(node_size), key_length, max_keys, max_height, capacity};
    const int16_t formatted = ut_key_format(handle, shape);
    // The handle is closed even when formatting failed, so it is not left open; success needs both
    // results. The file itself is not removed on failure.
    const int16_t closed = ut_service(SVC_CLOSE, {.handle = handle});
    return formatted == 0 && closed == SR_OK;
}

}  // namespace data_files
