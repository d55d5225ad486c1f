/*
 * Creates the files of one company from its parsed sources, in an order that the later steps
 * depend on. The company file and dictionary come first, then each data and index file without
 * records, then a names file with the capacities those files were really given. Only then are all
 * files opened together and the records loaded, because writing a record through the record layer
 * also adds its keys to the open indexes. Failures are raised as SourceError with the file's name.
 */
#include "admin/company_builder.h"

#include <filesystem>
#include <fstream>

#include "admin/company_files.h"
#include "admin/config_writer.h"
#include "admin/dictionary_file.h"
#include "data/dictionary.h"
#include "data/field.h"
#include "data/key_index_create.h"
#include "data/record.h"
#include "sys/service.h"

namespace admin {

namespace fs = std::filesystem;

namespace {

int key_length(const FileSource& index) {
    return index.section(1)->length() + 4;  // the key fields and the record number
}

// The data file whose records an index file orders (the first that links it).
const FileSource* indexed_file(const DictionarySource& dictionary, uint8_t index_number) {
    // Null for an index that no file links; such an index is then sized by its own capacity alone.
    for (const FileSource& f : dictionary.files)
        for (const IndexLinkSource& link : f.indexes)
            if (link.file_number == index_number) return &f;
    return nullptr;
}

// An override by file number wins over the dictionary's figure. Data and index files are both
// looked up here.
uint32_t capacity_of(const FileSource& file, const Capacities& capacities) {
    auto it = capacities.find(file.number);
    return it == capacities.end() ? file.capacity : it->second;
}

// Writes the empty index file and returns the capacity it was given.
uint32_t write_empty_index_file(const fs::path& path, const FileSource& index, const DictionarySource& dictionary,
                                const Capacities& capacities) {
    const FileSource* data = indexed_file(dictionary, index.number);
    // The index is sized from the data file's effective capacity, so an override that enlarges a
    // data file enlarges its index too.
    KeyIndexShape shape = index_shape(index, data ? capacity_of(*data, capacities) : 0, capacity_of(index, capacities));
    std::string name = path.string();
    int16_t handle = -1;
    int16_t result = ut_service(SVC_CREATE, {.name = name.data(), .mode = 1, .handle_out = &handle});
    if (result != SR_OK) throw SourceError(name + ": cannot be created (result " + std::to_string(result) + ")");
    result = ut_key_format(handle, shape);
    // Closed before the result is looked at, so the handle is released even when the index could
    // not be written.
    ut_service(SVC_CLOSE, {.handle = handle});
    if (result != SR_OK) throw SourceError(name + ": the empty index cannot be written (result " + std::to_string(result) + ")");
    return static_cast<uint32_t>(shape.capacity);
}

// Only fills the section's buffer for `handle`; nothing reaches the file until the caller writes
// the record with ut_rec_access.
void put_values(const RecordSource& record, int16_t section, int16_t handle, const std::string& file_name) {
    for (const FieldValueSource& v : record.values)
        if (ut_fld_put(section, v.field->data_number, v.program_form.data(), handle) != 0)
            throw SourceError(file_name + ": field " + std::to_string(v.field->data_number) + " cannot be stored");
}

// Writes a data source through the record layer: the control record's values, each record
// with its keys added to the linked indexes, then the header counts.
void load_records(const DataSource& data, int16_t handle, const std::string& file_name) {
    int32_t control = 0;
    // Record 0 is read before its values are put, so that fields the source does not give keep
    // what the file was created with.
    if (ut_rec_access(SECTION_CONTROL, &control, handle, REC_READ_WAIT) != 0)
        throw SourceError(file_name + ": record 0 cannot be read");
    put_values(data.header, SECTION_CONTROL, handle, file_name);
    if (ut_rec_access(SECTION_CONTROL, &control, handle, REC_WRITE) != 0)
        throw SourceError(file_name + ": record 0 cannot be written");

    // Read once record 0 has been written. Only the three counts are changed further down; the
    // other fields go back as they were read.
    FileHeader header{};
    if (ut_rec_read_header(&header, handle) != 0) throw SourceError(file_name + ": its header cannot be read");
    for (const RecordSource& record : data.records) {
        if (record.number > header.capacity)
            throw SourceError(file_name + ": record " + std::to_string(record.number) + " is beyond the capacity of " +
                              std::to_string(header.capacity));
        // The buffer still holds the record before; without clearing it, a field missing from this
        // record would inherit the earlier value.
        ut_fld_clear_section(SECTION_DATA, handle);
        put_values(record, SECTION_DATA, handle, file_name);
        int32_t number = record.number;
        if (ut_rec_access(SECTION_DATA, &number, handle, REC_WRITE_KEYS) != 0)
            throw SourceError(file_name + ": record " + std::to_string(record.number) + " cannot be written");
    }
    // These lines need the records in ascending order of number, as `back()` is taken for the
    // highest. Records 1, 2 and 4 give 3 in use, highest 4 and next free 3.
    header.in_use = static_cast<int32_t>(data.records.size());
    header.highest_used = data.records.empty() ? 0 : data.records.back().number;
    header.next_free = 1;
    // Steps past each number that continues the run from 1 and stops moving at the first gap. With
    // records 2 and 3 only it stays at 1; with no gap it ends one past the last record.
    for (const RecordSource& record : data.records)
        if (record.number == header.next_free) ++header.next_free;
    // The lock on record 0 comes first, and the header is not written if it cannot be had.
    if (ut_rec_lock_wait(0, handle) != 0 || ut_rec_write_header(&header, handle) != 0)
        throw SourceError(file_name + ": its header cannot be written");
}

}  // namespace

KeyIndexShape index_shape(const FileSource& index, uint32_t data_capacity, uint32_t index_capacity) {
    KeyIndexShape shape{};
    shape.node_size = static_cast<int16_t>(index.record_length);
    shape.key_length = static_cast<int16_t>(key_length(index));
    shape.max_keys = ut_key_max_keys(shape.node_size, shape.key_length);
    // The key length counts the four bytes of record number, so short key fields also take
    // noticeable room in a small node.
    if (shape.max_keys < 4)
        index.origin.fail("nodes of " + std::to_string(index.record_length) + " bytes hold fewer than 4 keys of " +
                          std::to_string(shape.key_length) + " bytes");
    shape.max_height = 12;
    int32_t needed = ut_key_capacity_for(static_cast<int32_t>(data_capacity), shape.max_keys);
    // The larger figure wins: if the data file needs 40 and the index is given 25, it gets 40;
    // given 60, it keeps 60.
    shape.capacity = std::max<int32_t>(needed, static_cast<int32_t>(index_capacity));
    return shape;
}

void build_company(const CompanySources& sources, const std::string& folder, const Capacities& capacities) {
    const std::string& application = sources.company.application;
    const std::string& code = sources.company.code;
    fs::path root(folder);

    CompanyEntry entry;
    entry.code = code;
    entry.name = sources.company.name;
    entry.edition = sources.company.edition;
    entry.program_paths = sources.company.program_paths;
    entry.codes = sources.company.codes;
    write_company_file((root / company_file_name(application, code, "DS")).string(), entry);
    std::string dictionary = (root / company_file_name(application, code, "FR")).string();
    if (!data_files::write_dictionary(dictionary, dictionary_spec(sources.dictionary)))
        throw SourceError(dictionary + ": cannot be written");

    // The names file records the capacities the files were given, so that a dump of the
    // installation builds the same files again.
    DictionarySource built = sources.dictionary;
    // `built` is a copy that takes the final capacities, while sizing still reads the unchanged
    // dictionary, so no result depends on the order of the files.
    for (FileSource& file : built.files) {
        fs::path path = root / company_file_name(application, code, file.number);
        if (file.is_index()) {
            // May come back larger than the dictionary's figure, as index_shape raises it to what
            // the data file needs.
            file.capacity = write_empty_index_file(path, file, sources.dictionary, capacities);
            continue;
        }
        file.capacity = capacity_of(file, capacities);
        if (!data_files::write_data_file(path.string(), file.record_length, static_cast<int32_t>(file.capacity)))
            throw SourceError(path.string() + ": cannot be written");
    }

    // The field names have no room in the dictionary file; dumps and exports read them here.
    std::ofstream names(dictionary_names_file(dictionary));
    names << format_dictionary(built);
    if (!names) throw SourceError(dictionary_names_file(dictionary) + ": cannot be written");

    // Every file of the dictionary, opened exclusively, so that the record layer keeps the
    // indexes of the records written in step.
    std::vector<uint8_t> numbers;
    // Index files are included: a record's keys can only be added to indexes that are open.
    for (const FileSource& file : sources.dictionary.files) numbers.push_back(file.number);
    CompanyFiles files(folder, application, code, numbers, 1);
    for (const FileSource& file : sources.dictionary.files) {
        auto data = sources.data.find(file.number);
        // A data file without a source stays empty as created. Index files are never loaded
        // directly, since their keys come with the data records.
        if (file.is_index() || data == sources.data.end()) continue;
        load_records(data->second, files.handle(file.number), company_file_name(application, code, file.number));
    }
}

}  // namespace admin
