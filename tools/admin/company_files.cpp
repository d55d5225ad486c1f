/*
 * Turns the files of one company into readable source text. dump_company_file reads the dictionary
 * straight from its file, finds the wanted file by number, opens it through CompanyFiles and then
 * prints either the keys of an index or the records of a data file. Records are read into a
 * DataSource whose values point into the dictionary, so the dictionary must outlive the text being
 * built. While a CompanyFiles object lives, the current directory of the whole process is the
 * installation's folder, so relative paths must be resolved before one is made. The failures found
 * here are reported as SourceError.
 */
#include "admin/company_files.h"

#include <cctype>
#include <filesystem>
#include <set>

#include "admin/data_source.h"
#include "admin/dictionary_file.h"
#include "admin/field_text.h"
#include "admin/session.h"
#include "data/field.h"
#include "data/key_index.h"
#include "data/record.h"
#include "platform/bytes.h"
#include "sys/memory.h"
#include "sys/program_context.h"
#include "sys/service.h"

namespace admin {

namespace fs = std::filesystem;

CompanyFileName parse_company_file_name(const std::string& file_name) {
    CompanyFileName name;
    // AAAACCSS.DAT: application, company code, suffix.
    if (file_name.size() != 12 || file_name.compare(8, 4, ".DAT") != 0) return name;
    name.application = file_name.substr(0, 4);
    name.code = file_name.substr(4, 2);
    name.suffix = file_name.substr(6, 2);
    // Two digits are required so that file_number() can convert the suffix: "06" gives 6. "DS" and
    // "FR" make valid names too, but they have no number, and std::stoi throws on them.
    bool number = std::isdigit(static_cast<unsigned char>(name.suffix[0])) && std::isdigit(static_cast<unsigned char>(name.suffix[1]));
    name.valid = name.suffix == "DS" || name.suffix == "FR" || (number && name.suffix != "00");
    return name;
}

std::string company_file_name(const std::string& application, const std::string& code, const std::string& suffix) {
    return application + code + suffix + ".DAT";
}

std::string company_file_name(const std::string& application, const std::string& code, int file_number) {
    char suffix[12];
    // Pads to two digits, so file 6 becomes "06". Twelve bytes hold the longest 32-bit value,
    // "-2147483648", with its terminating zero.
    std::snprintf(suffix, sizeof suffix, "%02d", file_number);
    return company_file_name(application, code, suffix);
}

std::string dictionary_names_file(const std::string& dictionary_path) {
    fs::path path(dictionary_path);
    return (path.parent_path() / (path.stem().string() + ".TXT")).string();
}

namespace {

// Record 0's capacity of a company file, 0 when it cannot be read.
uint32_t capacity_in_header(const fs::path& path) {
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    if (!file) return 0;
    uint8_t header[16] = {};
    size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    // The capacity is the big-endian number in bytes 8 to 11. A file shorter than 16 bytes gives
    // 0, so a partly read header is not used.
    return got == sizeof header ? tmar::get_be32(header + 8) : 0;
}

}  // namespace

// The dictionary file decides which files, sections and fields exist; the text beside it supplies
// names only. Names are matched by file number, then by section and data number, and whatever the
// text does not list keeps the made-up name from read_dictionary_file, such as "File6" or "F12".
DictionarySource read_dictionary(const std::string& path) {
    DictionarySource dictionary = read_dictionary_file(path);
    std::string names_path = dictionary_names_file(path);
    if (fs::exists(names_path)) {
        DictionarySource named = parse_dictionary(read_source(names_path));
        for (FileSource& file : dictionary.files) {
            const FileSource* source = named.file(file.number);
            if (!source) continue;
            file.name = source->name;
            for (SectionSource& section : file.sections)
                for (FieldSource& field : section.fields)
                    if (const FieldSource* f = source->field(section.number, field.data_number)) field.name = f->name;
        }
    }
    fs::path folder = fs::path(path).parent_path();
    std::string name = fs::path(path).filename().string();
    // The dictionary's own name supplies the first six characters: beside "TMAR01FR.DAT", file 6
    // is looked up as "TMAR0106.DAT". A file that does not exist gets capacity 0.
    for (FileSource& file : dictionary.files)
        file.capacity = capacity_in_header(folder / company_file_name(name.substr(0, 4), name.substr(4, 2), file.number));
    return dictionary;
}

// The old directory is saved before the change. If the change throws, the object was never made,
// its destructor does not run and the directory is still the old one.
WorkingDirectory::WorkingDirectory(const std::string& folder) : previous_(fs::current_path().string()) {
    fs::current_path(folder);
}

WorkingDirectory::~WorkingDirectory() {
    // The overload with an error code does not throw for a directory that has gone; an exception
    // leaving a destructor would end the program.
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

// inside_ is the first member, so the directory changes before the files are opened and is
// restored only after the destructor's body has closed them. handles_ gets its full size at once
// because requests_ keeps pointers to its elements; resizing it later would leave them dangling.
CompanyFiles::CompanyFiles(const std::string& folder, const std::string& application, const std::string& code,
                           const std::vector<uint8_t>& file_numbers, uint8_t mode, uint8_t option)
    : inside_(folder), numbers_(file_numbers), handles_(file_numbers.size(), -1) {
    for (size_t i = 0; i < numbers_.size(); ++i) requests_.push_back(FileRequest{numbers_[i], option, mode, &handles_[i]});
    // The library gets the list without a count, so an entry with file number 0 and no handle
    // marks its end.
    requests_.push_back(FileRequest{0, 0, 0, nullptr});
    // A file that cannot be loaded sends a program to its menu; the tool reports it instead.
    try {
        if (ut_dict_open_files(application.c_str(), code.c_str(), requests_.data()) != 0)
            throw SourceError(folder + ": the files of company " + code + " cannot be opened");
    } catch (const ProgramEnd&) {
        // No destructor runs for an object whose constructor throws, so the library's memory is
        // released here. inside_ is already complete at this point and does restore the directory.
        ut_mem_reset();
        throw SourceError(folder + ": the dictionary or a file of company " + code + " cannot be opened");
    }
}

CompanyFiles::~CompanyFiles() {
    // The files are closed while requests_ and handles_ still exist, and before the memory is
    // reset.
    ut_dict_close_files(requests_.data());
    ut_mem_reset();
}

int16_t CompanyFiles::handle(uint8_t file_number) const {
    for (size_t i = 0; i < numbers_.size(); ++i)
        if (numbers_[i] == file_number) return handles_[i];
    return -1;
}

FileHeader read_walk_header(const std::string& path, int16_t handle) {
    const FileHandleRow* row = ut_dict_row(handle);
    const uint32_t record_length = row != nullptr ? row->record_length : 0;
    FileHeader header{};
    const std::string name = fs::path(path).filename().string();
    if (ut_rec_read_header(&header, handle) != 0) throw SourceError(name + ": its header cannot be read");
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    // Record 0 is the header, so it is taken off: 1000 bytes at 100 a record hold records 1 to 9.
    // An incomplete record at the end is not counted. When the size or record length is unknown
    // the result is 0, and only a header that names no record in use passes the check below.
    const int64_t records = error || record_length == 0 ? 0 : static_cast<int64_t>(size / record_length) - 1;
    if (header.highest_used < 0 || header.highest_used > records)
        throw SourceError(name + ": its header names record " + std::to_string(header.highest_used) +
                          " as the highest in use, but the file holds records 1 to " + std::to_string(records) +
                          "; tmar-admin repair counts them again");
    return header;
}

namespace {

// Reads from the record that the last ut_rec_access on this handle fetched, so that call must come
// first. Fields the library does not return are left out of the result.
RecordSource read_values(const SectionSource& section, int32_t number, int16_t handle) {
    RecordSource record{number, {}};
    for (const FieldSource& field : section.fields) {
        // parse_data refuses these header numbers, so they must not appear in the dump.
        if (section.number == SECTION_CONTROL && field.data_number <= HEADER_FIELD_LAST) continue;
        std::vector<uint8_t> form(program_form_room(field, handle), 0);
        if (ut_fld_get(section.number, field.data_number, form.data(), handle) == 0) record.values.push_back({&field, form});
    }
    return record;
}

// The file's control record and the records of `numbers` in use.
std::string dump_data(const FileSource& file, int16_t handle, const std::vector<int32_t>& numbers) {
    DataSource data;
    int32_t control = 0;
    if (const SectionSource* header = file.section(SECTION_CONTROL)) {
        if (ut_rec_access(SECTION_CONTROL, &control, handle, REC_READ_WAIT) != 0) throw SourceError(file.name + ": record 0 cannot be read");
        data.header = read_values(*header, 0, handle);
    }
    // Without a data section in the dictionary only the control record is printed.
    const SectionSource* records = file.section(SECTION_DATA);
    for (int32_t r : numbers) {
        if (records == nullptr) break;
        // Record 0 is the control record above.
        if (r < 1 || ut_rec_is_deleted(r, handle) != SR_RECORD_IN_USE) continue;
        // ut_rec_access takes the number by address, so it is given a copy and r stays fixed for
        // the loop and the message.
        int32_t number = r;
        if (ut_rec_access(SECTION_DATA, &number, handle, REC_READ_WAIT) != 0)
            throw SourceError(file.name + ": record " + std::to_string(r) + " cannot be read");
        data.records.push_back(read_values(*records, r, handle));
    }
    return format_data(data, file);
}

// Records 1 to the highest in use that the header names.
std::vector<int32_t> walk(const std::string& path, int16_t handle) {
    const FileHeader counts = read_walk_header(path, handle);
    std::vector<int32_t> numbers;
    for (int32_t r = 1; r <= counts.highest_used; ++r) numbers.push_back(r);
    return numbers;
}

std::string dump_index(const FileSource& index, int16_t handle) {
    const SectionSource* keys = index.section(1);
    // The buffer is four bytes longer than the key's fields. The fields printed below do not cover
    // those bytes, but they are handed back to the search with the rest.
    int key_length = keys->length() + 4;
    std::vector<uint8_t> key(static_cast<size_t>(key_length), 0);
    std::string out = "# " + index.name + ": its keys in order, each with the record it names\n";
    // Length 0 starts the walk at the first key. Each later call passes the key just found at full
    // length to get the next one, so the buffer must not be changed between calls.
    int32_t record = ut_key_find(key.data(), 0, KEY_NEXT, handle);
    for (; record > 0; record = ut_key_find(key.data(), static_cast<int16_t>(key_length), KEY_NEXT, handle)) {
        out += "key";
        // Fields lie one after another: with lengths 4 and 6 they start at bytes 0 and 4.
        int at = 0;
        for (const FieldSource& field : keys->fields) {
            if (field.type == 'T')
                out += " " + quote(std::string(reinterpret_cast<const char*>(&key[at]), field.length));
            else
                out += " " + field_to_text(FieldSource{{0, 'X', field.length, ' '}, ""}, &key[at]);
            at += field.length;
        }
        out += " record " + std::to_string(record) + "\n";
    }
    // The loop ends on any result that is not a record number. A lock is told apart because trying
    // again can help.
    if (record == -SR_LOCKED)
        throw SourceError(index.name + ": a station held its header for longer than " + std::to_string(LOCK_WAIT_LIMIT_MS / 1000) +
                          " s; try again when the station has finished its update");
    // Only KEY_FIND_NONE means that all keys were seen; on any other result the text gathered so
    // far is dropped, so a partial list cannot pass for a whole one.
    if (record != KEY_FIND_NONE) throw SourceError(index.name + ": cannot be read past the keys above (result " + std::to_string(-record) + ")");
    return out;
}

}  // namespace

// The set gives each number once and in ascending order, which is the order parse_data demands.
std::string dump_records(const FileSource& file, int16_t handle, const std::set<int32_t>& records) {
    return dump_data(file, handle, {records.begin(), records.end()});
}

std::string dump_company_file(const std::string& path, const CompanyFileName& name) {
    // Made absolute first, because CompanyFiles changes the directory and read_walk_header uses
    // this path afterwards.
    fs::path file_path = fs::absolute(path);
    fs::path folder = file_path.parent_path();
    std::string dictionary_path = (folder / company_file_name(name.application, name.code, "FR")).string();
    DictionarySource dictionary = read_dictionary(dictionary_path);
    const FileSource* file = dictionary.file(static_cast<uint8_t>(name.file_number()));
    if (!file) throw SourceError(path + ": the company's dictionary has no file " + name.suffix);
    // Opened shared and without key tracking. The object must live until the text is complete,
    // since its destructor closes the handle.
    CompanyFiles files(folder.string(), name.application, name.code, {file->number}, 0, 1);
    const int16_t handle = files.handle(file->number);
    if (file->is_index()) return dump_index(*file, handle);
    return dump_data(*file, handle, walk(file_path.string(), handle));
}

}  // namespace admin
