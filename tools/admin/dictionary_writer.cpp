/*
 * Converts a dictionary between its source form and the fixed-length records of the dictionary
 * file. Writing builds all records in memory first, because record 0 states how many there are:
 * for each file a header record, then the descriptor records of its sections, and at the end one
 * closing record. Reading goes through the same sequence and rebuilds the tree, attaching each
 * descriptor record to the file whose header came last. The section byte tells the records apart,
 * with 0 for a header record and 0xFF for the closing one.
 */
#include "admin/dictionary_writer.h"

#include <fstream>
#include <map>

#include "data/dictionary.h"
#include "data/dictionary_format.h"
#include "platform/bytes.h"

namespace admin {

namespace {

using Record = std::vector<uint8_t>;

// Sums the key fields of each section and returns the largest sum, not the total over the
// sections. With key fields of 6 and 4 bytes in section 2 and none elsewhere, the result is 10. An
// index file gives 0.
int saved_copy_size(const FileSource& file) {
    if (file.is_index()) return 0;
    int largest = 0;
    for (const SectionSource& section : file.sections) {
        int size = 0;
        for (const FieldSource& f : section.fields)
            if (f.key != ' ') size += f.length;
        largest = std::max(largest, size);
    }
    return largest;
}

// Counts the fields of all sections together; header_record stores the sum in 16 bits.
int entry_count(const FileSource& file) {
    int count = 0;
    for (const SectionSource& section : file.sections) count += static_cast<int>(section.fields.size());
    return count;
}

// The record starts as zeros, so unused link slots keep file number 0, which read_dictionary_file
// takes as the end of the links.
Record header_record(const FileSource& file) {
    Record r(DICT_RECORD_LENGTH, 0);
    r[DR_FILE_NUMBER] = file.number;
    r[DR_SECTION] = 0;
    tmar::put_be16(&r[DR_RECORD_LENGTH], file.record_length);
    tmar::put_be16(&r[DR_ENTRY_COUNT], static_cast<uint16_t>(entry_count(file)));
    tmar::put_be16(&r[DR_SAVED_SIZE], static_cast<uint16_t>(saved_copy_size(file)));
    r[DR_PATH_INDEX] = file.path;
    r[DR_KIND] = static_cast<uint8_t>(file.kind);
    for (size_t i = 0; i < file.indexes.size(); ++i) {
        // A link is a pair of bytes, number then mode: the second link is at offsets 2 and 3 from
        // DR_INDEX_LINKS.
        r[DR_INDEX_LINKS + 2 * i] = file.indexes[i].file_number;
        r[DR_INDEX_LINKS + 2 * i + 1] = static_cast<uint8_t>(file.indexes[i].mode);
    }
    return r;
}

// Splits a section over as many records as it needs. With 23 entries a record, 30 fields make one
// record of 23 and one of 7. A section without fields gets no record, so it is absent when the
// file is read back.
void append_descriptor_records(std::vector<Record>& records, const FileSource& file, const SectionSource& section) {
    for (size_t first = 0; first < section.fields.size(); first += DICT_ENTRIES_PER_RECORD) {
        Record r(DICT_RECORD_LENGTH, 0);
        r[DR_FILE_NUMBER] = file.number;
        r[DR_SECTION] = section.number;
        // 0 in the first record of a section and 1 in those that carry it on.
        r[DR_PLACES_CONTINUE] = first == 0 ? 0 : 1;
        size_t count = std::min<size_t>(DICT_ENTRIES_PER_RECORD, section.fields.size() - first);
        for (size_t i = 0; i < count; ++i) {
            const FieldSource& f = section.fields[first + i];
            uint8_t* entry = &r[DR_ENTRIES + FE_SIZE * i];
            tmar::put_be16(entry + FE_DATA_NUMBER, f.data_number);
            entry[FE_KEY_LETTER] = static_cast<uint8_t>(f.key);
            entry[FE_TYPE] = static_cast<uint8_t>(f.type);
            entry[FE_LENGTH] = f.length;
        }
        // The number of entries in this record, not in the section; the reader needs it to stop
        // before the unused entries.
        tmar::put_be16(&r[DR_ENTRIES_USED], static_cast<uint16_t>(count));
        records.push_back(r);
    }
}

}  // namespace

void write_dictionary_file(const std::string& path, const DictionarySource& dictionary) {
    // Holds the place of record 0, which can be filled in only once the number of records is
    // known.
    std::vector<Record> records(1, Record(DICT_RECORD_LENGTH, 0));
    for (const FileSource& file : dictionary.files) {
        records.push_back(header_record(file));
        for (const SectionSource& section : file.sections) append_descriptor_records(records, file, section);
    }
    Record closing(DICT_RECORD_LENGTH, 0);
    // File numbers end at 99 and section numbers at 254 in a parsed source, so 0xFF in both bytes
    // cannot be taken for a file's record.
    closing[DR_FILE_NUMBER] = 0xFF;
    closing[DR_SECTION] = 0xFF;
    closing[DR_WORK_PATH_INDEX] = dictionary.work_file_path;
    records.push_back(closing);

    // The number of the closing record. One file with one section of 3 fields gives records 0 to
    // 3: last is 3 and the header gets 4, 3, 3, 3.
    uint32_t last = static_cast<uint32_t>(records.size() - 1);
    FileHeader header{static_cast<int32_t>(last + 1), static_cast<int32_t>(last), static_cast<int32_t>(last),
                      static_cast<int32_t>(last)};
    ut_rec_header_to_bytes(header, records[0].data());

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const Record& r : records) out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
    if (!out) throw SourceError(path + ": cannot be written");
}

// Throws SourceError when the file cannot be opened or its records do not fit together. The result
// does not pass through the checks of parse_dictionary.
DictionarySource read_dictionary_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SourceError(path + ": cannot be read");
    std::vector<Record> records;
    Record r(DICT_RECORD_LENGTH);
    while (in.read(reinterpret_cast<char*>(r.data()), DICT_RECORD_LENGTH)) records.push_back(r);
    if (records.empty()) throw SourceError(path + ": holds no header record");
    FileHeader header = ut_rec_header_from_bytes(records[0].data());
    // highest_used serves as an index into records below, so it must lie within what was read. The
    // least value is 1, for a dictionary with only its closing record. Records are read whole, so
    // a shorter rest at the end of the file is not counted.
    if (header.highest_used < 1 || header.highest_used >= static_cast<int32_t>(records.size()))
        throw SourceError(path + ": its header names record " + std::to_string(header.highest_used) + " as the last, but the file holds " +
                          std::to_string(records.size() - 1));

    DictionarySource dictionary;
    dictionary.work_file_path = records[header.highest_used][DR_WORK_PATH_INDEX];
    // Stops before highest_used, since that is the closing record, already used for the work file
    // path.
    for (int32_t n = 1; n < header.highest_used; ++n) {
        const Record& rec = records[n];
        if (rec[DR_SECTION] == 0) {
            FileSource file;
            file.number = rec[DR_FILE_NUMBER];
            file.name = "File" + std::to_string(file.number);
            file.record_length = tmar::get_be16(&rec[DR_RECORD_LENGTH]);
            file.path = rec[DR_PATH_INDEX];
            file.kind = static_cast<char>(rec[DR_KIND]);
            // Ends at the first slot with file number 0, or after the last slot when all are in
            // use.
            for (int i = 0; i < INDEX_LINK_COUNT && rec[DR_INDEX_LINKS + 2 * i] != 0; ++i)
                file.indexes.push_back({rec[DR_INDEX_LINKS + 2 * i], static_cast<char>(rec[DR_INDEX_LINKS + 2 * i + 1])});
            dictionary.files.push_back(file);
            continue;
        }
        if (dictionary.files.empty() || dictionary.files.back().number != rec[DR_FILE_NUMBER])
            throw SourceError(path + ": record " + std::to_string(n) + " describes a file without a header record");
        FileSource& file = dictionary.files.back();
        // A further record of the same section finds it at the end of the list and adds its fields
        // there, so a section split over two records becomes one again.
        if (file.sections.empty() || file.sections.back().number != rec[DR_SECTION])
            file.sections.push_back(SectionSource{rec[DR_SECTION], {}});
        // The cap keeps a count larger than a record can hold from leading the loop past its
        // entries.
        int count = std::min<int>(tmar::get_be16(&rec[DR_ENTRIES_USED]), DICT_ENTRIES_PER_RECORD);
        for (int i = 0; i < count; ++i) {
            const uint8_t* entry = &rec[DR_ENTRIES + FE_SIZE * i];
            FieldSource f;
            f.data_number = tmar::get_be16(entry + FE_DATA_NUMBER);
            // A letter other than P or S becomes a blank, the mark for no key part that the rest
            // of the code tests for.
            f.key = entry[FE_KEY_LETTER] == 'P' || entry[FE_KEY_LETTER] == 'S' ? static_cast<char>(entry[FE_KEY_LETTER]) : ' ';
            f.type = static_cast<char>(entry[FE_TYPE]);
            f.length = entry[FE_LENGTH];
            f.name = "F" + std::to_string(f.data_number);
            file.sections.back().fields.push_back(f);
        }
    }
    return dictionary;
}

}  // namespace admin
