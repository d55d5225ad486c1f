/*
 * Turns the lines of a dictionary source into a tree of files, sections and fields, and refuses a
 * source that breaks the rules of the dictionary. parse_dictionary takes the lines in order, and
 * each one adds to the last file and last section read so far, so a file line comes before its
 * sections and a section before its fields. What one line can show is checked as it is read; the
 * links between files wait for check_index_links, when the whole dictionary is known. The lookups
 * return pointers into the vectors, or null when nothing matches.
 */
#include "admin/dictionary_source.h"

namespace admin {

// Adds in int, since the sum can pass what the one-byte field lengths hold: two fields of 200
// bytes make 400. A section without fields gives 0.
int SectionSource::length() const {
    int total = 0;
    for (const FieldSource& f : fields) total += f.length;
    return total;
}

// The pointer goes into the sections vector, so adding a section to the file can leave it
// dangling.
const SectionSource* FileSource::section(uint8_t wanted) const {
    for (const SectionSource& s : sections)
        if (s.number == wanted) return &s;
    return nullptr;
}

// Null means either that the file lacks the section or that the section lacks the data number. In
// a parsed dictionary a data number is unique within its section, so the first match is the only
// one.
const FieldSource* FileSource::field(uint8_t wanted_section, uint16_t data_number) const {
    const SectionSource* s = section(wanted_section);
    if (!s) return nullptr;
    for (const FieldSource& f : s->fields)
        if (f.data_number == data_number) return &f;
    return nullptr;
}

const FileSource* DictionarySource::file(uint8_t number) const {
    for (const FileSource& f : files)
        if (f.number == number) return &f;
    return nullptr;
}

namespace {

// The message in parse_file_line spells out the 7, so the two must change together. header_record
// writes every link without a check of its own and relies on this limit.
constexpr int MAX_INDEX_LINKS = 7;
// The letters whose length parse_field_line checks; a field with another letter is taken with the
// length it gives.
const std::string FIELD_TYPES = "DFIJLTY";

// Words 0 to 2 are "file", the number and the name; after them come keys with their values, in any
// order. Path and index may be left out: the path then stays 0 and the file has no links.
void parse_file_line(const SourceLine& line, DictionarySource& dictionary) {
    FileSource file;
    file.origin = line;
    file.number = static_cast<uint8_t>(line.integer(1, 1, 99));
    file.name = line.word(2);
    // Equal numbers fail too, so a file number occurs once. The ascending order is also the order
    // in which write_dictionary_file writes the files.
    if (!dictionary.files.empty() && dictionary.files.back().number >= file.number)
        line.fail("file numbers must ascend: file " + std::to_string(file.number) + " comes after file " +
                  std::to_string(dictionary.files.back().number));
    bool has_kind = false, has_length = false, has_capacity = false;
    // A key and its value take two words, hence the step of 2. An index link takes three, so its
    // branch adds one more: with "index" at word 5, the number is word 6, the mode word 7 and the
    // next key word 8.
    for (size_t i = 3; i < line.words.size(); i += 2) {
        const std::string& key = line.words[i];
        if (key == "kind") {
            const std::string& k = line.word(i + 1);
            if (k.size() != 1) line.fail("the kind is one letter");
            file.kind = k[0];
            has_kind = true;
        } else if (key == "length") {
            // The upper limit keeps the length within the 16 bits it has in the header record.
            file.record_length = static_cast<uint16_t>(line.integer(i + 1, 16, 32767));
            has_length = true;
        } else if (key == "capacity") {
            file.capacity = static_cast<uint32_t>(line.integer(i + 1, 0, MAX_FILE_CAPACITY));
            has_capacity = true;
        } else if (key == "path") {
            file.path = static_cast<uint8_t>(line.integer(i + 1, 0, 255));
        } else if (key == "index") {
            IndexLinkSource link;
            link.file_number = static_cast<uint8_t>(line.integer(i + 1, 1, 99));
            const std::string& mode = line.word(i + 2);
            if (mode != "P" && mode != "S") line.fail("an index link's mode is P or S");
            link.mode = mode[0];
            file.indexes.push_back(link);
            ++i;
        } else {
            line.fail("unknown word '" + key + "' (kind, length, capacity, path or index)");
        }
    }
    if (!has_kind || !has_length || !has_capacity) line.fail("a file needs its kind, length and capacity");
    if (file.indexes.size() > MAX_INDEX_LINKS) line.fail("a file has at most 7 index links");
    dictionary.files.push_back(file);
}

// The caller has made sure that the file has a section; the field goes into the last one.
void parse_field_line(const SourceLine& line, FileSource& file) {
    SectionSource& section = file.sections.back();
    FieldSource field;
    field.data_number = static_cast<uint16_t>(line.integer(0, 1, 65534));
    const std::string& type = line.word(1);
    if (type.size() != 1) line.fail("a field type is one letter");
    field.type = type[0];
    field.length = static_cast<uint8_t>(line.integer(2, 1, 255));
    size_t name_at = 3;
    // The key letter is optional and sits before the name, so the name is word 3 without it and
    // word 4 with it. A P or S at word 3 is thus read as the key letter, not as a name.
    if (line.word(3) == "P" || line.word(3) == "S") {
        if (file.is_index() || section.number != 2) line.fail("only the data records of a data file have key parts");
        field.key = line.word(3)[0];
        name_at = 4;
    }
    field.name = line.word(name_at);
    if (line.words.size() > name_at + 1) line.fail("unexpected words after the field's name");
    if (FIELD_TYPES.find(field.type) != std::string::npos) {
        int fixed = field.type == 'D' ? 8 : field.type == 'F' || field.type == 'J' || field.type == 'L' ? 4
                  : field.type == 'I' ? 2 : 0;
        if (fixed && field.length != fixed)
            line.fail(std::string("a field of type ") + field.type + " is " + std::to_string(fixed) + " bytes long");
    }
    for (const FieldSource& f : section.fields)
        if (f.data_number == field.data_number) line.fail("data number " + std::to_string(field.data_number) + " appears twice in the section");
    section.fields.push_back(field);
    // Checked after each field, so the error points at the line that overflows: in a record of 64
    // bytes, fields of 40 and 20 fit, and a further one of 8 makes 68 and fails.
    if (section.length() > file.record_length)
        line.fail("the fields of section " + std::to_string(section.number) + " do not fit in a record of " +
                  std::to_string(file.record_length) + " bytes");
}

// Runs after the last line because a data file may link to an index file with a higher number,
// which is not known while the data file's own line is read. Errors are reported at the file's
// line through origin.
void check_index_links(const DictionarySource& dictionary) {
    for (const FileSource& file : dictionary.files) {
        if (file.is_index()) {
            const SectionSource* keys = file.section(1);
            if (!keys || keys->fields.empty()) file.origin.fail("an index file needs its key fields in section 1");
            continue;
        }
        for (const IndexLinkSource& link : file.indexes) {
            const FileSource* index = dictionary.file(link.file_number);
            if (!index || !index->is_index())
                file.origin.fail("index link " + std::to_string(link.file_number) + " names no index file of the dictionary");
            // Each key field of the index file is looked up by data number in section 2, the data
            // records of the linking file.
            for (const FieldSource& key : index->section(1)->fields) {
                const FieldSource* data = file.field(2, key.data_number);
                if (!data)
                    file.origin.fail("key field " + std::to_string(key.data_number) + " of index file " +
                                 std::to_string(index->number) + " is not a field of the data records");
                if (data->key == ' ')
                    file.origin.fail("key field " + std::to_string(key.data_number) + " must be marked P or S, so that its changes reach index file " +
                                 std::to_string(index->number));
                // Type and length must both agree, so that a key field has the same form in the
                // index file as in the data record.
                if (data->length != key.length || data->type != key.type)
                    file.origin.fail("key field " + std::to_string(key.data_number) + " of index file " +
                                 std::to_string(index->number) + " differs from the data file's field");
            }
        }
    }
}

}  // namespace

// Stops at the first line that breaks a rule. An empty source gives a dictionary without files and
// with work file path 0.
DictionarySource parse_dictionary(const std::vector<SourceLine>& lines) {
    DictionarySource dictionary;
    for (const SourceLine& line : lines) {
        const std::string& first = line.words[0];
        if (first == "file") {
            parse_file_line(line, dictionary);
        } else if (first == "section") {
            if (dictionary.files.empty()) line.fail("a section must follow its file");
            FileSource& file = dictionary.files.back();
            SectionSource section;
            // The range leaves out 0 and 255 because the dictionary file uses them in the section
            // byte: 0 marks a file's header record and 0xFF the closing record.
            section.number = static_cast<uint8_t>(line.integer(1, 1, 254));
            // The duplicate test comes first, so the order test below needs only to compare with
            // the last section.
            if (file.section(section.number)) line.fail("section " + std::to_string(section.number) + " appears twice");
            if (!file.sections.empty() && file.sections.back().number > section.number) line.fail("sections must ascend");
            file.sections.push_back(section);
        } else if (first == "work-files") {
            if (line.word(1) != "path") line.fail("expected: work-files path INDEX");
            // This line may stand anywhere in the source, as it belongs to no file; if it is
            // repeated, the last one counts.
            dictionary.work_file_path = static_cast<uint8_t>(line.integer(2, 0, 255));
        } else if (!first.empty() && first[0] >= '0' && first[0] <= '9') {
            if (dictionary.files.empty() || dictionary.files.back().sections.empty())
                line.fail("a field must follow its section");
            parse_field_line(line, dictionary.files.back());
        } else {
            line.fail("unknown line '" + first + "' (file, section, work-files or a field)");
        }
    }
    check_index_links(dictionary);
    return dictionary;
}

}  // namespace admin
