/*
 * Moves a company dictionary between its stored records, the DictionarySource in memory, the
 * specification used for building, and source text. read_dictionary_file depends on the order of
 * the records: a file's header record, then its section records, and last the record with the
 * work-file path. It makes up names from the numbers and does not set capacities, so a caller that
 * wants the real ones must add them before format_dictionary prints them.
 */
#include "admin/dictionary_file.h"

#include "admin/record_file.h"
#include "data/dictionary.h"
#include "data/dictionary_format.h"
#include "platform/bytes.h"

namespace admin {

// A file's name and capacity are not carried into the specification.
data_files::DictionarySpec dictionary_spec(const DictionarySource& dictionary) {
    data_files::DictionarySpec spec;
    spec.work_file_path = dictionary.work_file_path;
    for (const FileSource& file : dictionary.files) {
        data_files::FileSpec f;
        f.number = file.number;
        f.kind = file.kind;
        f.record_length = file.record_length;
        f.path_index = file.path;
        for (const IndexLinkSource& link : file.indexes) f.links.push_back(IndexLink{link.file_number, link.mode});
        for (const SectionSource& section : file.sections) {
            data_files::SectionSpec s{section.number, {}};
            s.fields.assign(section.fields.begin(), section.fields.end());
            f.sections.push_back(s);
        }
        spec.files.push_back(f);
    }
    return spec;
}

DictionarySource read_dictionary_file(const std::string& path) {
    std::vector<Record> records = read_record_file(path, DICT_RECORD_LENGTH);
    if (records.empty()) throw SourceError(path + ": holds no header record");
    FileHeader header = ut_rec_header_from_bytes(records[0].data());
    // The number must name a record that was really read, because it is used as an index below:
    // with 5 records in the file, 1 to 4 are accepted.
    if (header.highest_used < 1 || header.highest_used >= static_cast<int32_t>(records.size()))
        throw SourceError(path + ": its header names record " + std::to_string(header.highest_used) + " as the last, but the file holds " +
                          std::to_string(records.size() - 1));

    DictionarySource dictionary;
    // The last record in use is not part of any file, so the loop stops before it. If it is record
    // 7, records 1 to 6 describe files.
    dictionary.work_file_path = records[header.highest_used][DR_WORK_PATH_INDEX];
    for (int32_t n = 1; n < header.highest_used; ++n) {
        const Record& rec = records[n];
        // Section 0 marks the header record of a file; the records after it add sections to that
        // file.
        if (rec[DR_SECTION] == 0) {
            FileSource file;
            file.number = rec[DR_FILE_NUMBER];
            file.name = "File" + std::to_string(file.number);
            file.record_length = tmar::get_be16(&rec[DR_RECORD_LENGTH]);
            file.path = rec[DR_PATH_INDEX];
            file.kind = static_cast<char>(rec[DR_KIND]);
            // Links are byte pairs of file number and mode, the second pair starting 2 bytes on.
            // The first file number 0 ends the list early.
            for (int i = 0; i < INDEX_LINK_COUNT && rec[DR_INDEX_LINKS + 2 * i] != 0; ++i)
                file.indexes.push_back({rec[DR_INDEX_LINKS + 2 * i], static_cast<char>(rec[DR_INDEX_LINKS + 2 * i + 1])});
            dictionary.files.push_back(file);
            continue;
        }
        // A section record may only extend the file read last, so one that comes before its file's
        // header or after another file's is refused.
        if (dictionary.files.empty() || dictionary.files.back().number != rec[DR_FILE_NUMBER])
            throw SourceError(path + ": record " + std::to_string(n) + " describes a file without a header record");
        FileSource& file = dictionary.files.back();
        // A section with more fields than one record holds continues in the next record under the
        // same number, and its fields are appended to the section already begun.
        if (file.sections.empty() || file.sections.back().number != rec[DR_SECTION])
            file.sections.push_back(SectionSource{rec[DR_SECTION], {}});
        // A stored count above the record's room is cut, so the loop stays within the entries.
        int count = std::min<int>(tmar::get_be16(&rec[DR_ENTRIES_USED]), DICT_ENTRIES_PER_RECORD);
        for (int i = 0; i < count; ++i) {
            const uint8_t* entry = &rec[DR_ENTRIES + FE_SIZE * i];
            FieldSource f;
            f.data_number = tmar::get_be16(entry + FE_DATA_NUMBER);
            // Any letter other than P or S becomes a blank, which format_dictionary takes as no
            // key.
            f.key = entry[FE_KEY_LETTER] == 'P' || entry[FE_KEY_LETTER] == 'S' ? static_cast<char>(entry[FE_KEY_LETTER]) : ' ';
            f.type = static_cast<char>(entry[FE_TYPE]);
            f.length = entry[FE_LENGTH];
            f.name = "F" + std::to_string(f.data_number);
            file.sections.back().fields.push_back(f);
        }
    }
    return dictionary;
}

std::string format_dictionary(const DictionarySource& dictionary) {
    std::string out;
    for (const FileSource& file : dictionary.files) {
        out += "file " + std::to_string(file.number) + " " + file.name + " kind " + std::string(1, file.kind) + " length " +
               std::to_string(file.record_length) + " capacity " + std::to_string(file.capacity) + " path " +
               std::to_string(file.path);
        for (const IndexLinkSource& link : file.indexes)
            out += " index " + std::to_string(link.file_number) + " " + std::string(1, link.mode);
        out += "\n";
        for (const SectionSource& section : file.sections) {
            out += "section " + std::to_string(section.number) + "\n";
            // Field 3 of type T, length 10 and key P is written as "3 T 10 P F3"; without a key
            // the letter is left out, giving "3 T 10 F3".
            for (const FieldSource& f : section.fields)
                out += "  " + std::to_string(f.data_number) + " " + std::string(1, f.type) + " " + std::to_string(f.length) +
                       (f.key == ' ' ? std::string() : " " + std::string(1, f.key)) + " " + f.name + "\n";
        }
        out += "\n";
    }
    return out + "work-files path " + std::to_string(dictionary.work_file_path) + "\n";
}

}  // namespace admin
