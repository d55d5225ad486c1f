#include "admin/company_builder.h"

#include <filesystem>
#include <fstream>

#include "admin/config_writer.h"
#include "admin/dictionary_writer.h"
#include "data/dictionary.h"
#include "data/field.h"
#include "data/key_index_create.h"
#include "data/record.h"
#include "host/program.h"
#include "sys/memory.h"
#include "sys/service.h"

namespace admin {

namespace fs = std::filesystem;

std::string company_file_name(const std::string& application, const std::string& company, const std::string& suffix) {
    return application + company + suffix + ".DAT";
}

namespace {

std::string file_suffix(uint8_t number) {
    char text[3];
    std::snprintf(text, sizeof text, "%02d", number);
    return text;
}

// A data file at its capacity: record 0 with the header of an empty file, every record after
// it free.
void write_empty_data_file(const fs::path& path, const FileSource& file, uint32_t capacity) {
    std::vector<uint8_t> control(file.record_length, 0);
    ut_rec_header_to_bytes(FileHeader{1, 0, static_cast<int32_t>(capacity), 0}, control.data());
    std::vector<uint8_t> free_record(file.record_length, 0xFF);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(control.data()), file.record_length);
    for (uint32_t r = 0; r < capacity; ++r) out.write(reinterpret_cast<const char*>(free_record.data()), file.record_length);
    if (!out) throw SourceError(path.string() + ": cannot be written");
}

int key_length(const FileSource& index) {
    return index.section(1)->length() + 4;  // the key fields and the record number
}

// The data file whose records an index file orders (the first that links it).
const FileSource* indexed_file(const DictionarySource& dictionary, uint8_t index_number) {
    for (const FileSource& f : dictionary.files)
        for (const IndexLinkSource& link : f.indexes)
            if (link.file_number == index_number) return &f;
    return nullptr;
}

uint32_t capacity_of(const FileSource& file, const Capacities& capacities) {
    auto it = capacities.find(file.number);
    return it == capacities.end() ? file.capacity : it->second;
}

void write_empty_index_file(const fs::path& path, const FileSource& index, const DictionarySource& dictionary,
                            const Capacities& capacities) {
    KeyIndexShape shape{};
    shape.node_size = static_cast<int16_t>(index.record_length);
    shape.key_length = static_cast<int16_t>(key_length(index));
    shape.max_keys = ut_key_max_keys(shape.node_size, shape.key_length);
    if (shape.max_keys < 4)
        index.origin.fail("nodes of " + std::to_string(index.record_length) + " bytes hold fewer than 4 keys of " +
                          std::to_string(shape.key_length) + " bytes");
    shape.max_height = 12;
    // Room for every record of the data file the index orders, whatever the dictionary says.
    const FileSource* data = indexed_file(dictionary, index.number);
    int32_t needed = data ? ut_key_capacity_for(static_cast<int32_t>(capacity_of(*data, capacities)), shape.max_keys) : 1;
    shape.capacity = std::max<int32_t>(needed, static_cast<int32_t>(capacity_of(index, capacities)));

    std::string name = path.string();
    int16_t handle = -1;
    int16_t result = ut_service(SVC_CREATE, {.name = name.data(), .mode = 1, .handle_out = &handle});
    if (result != SR_OK) throw SourceError(name + ": cannot be created (result " + std::to_string(result) + ")");
    result = ut_key_format(handle, shape);
    ut_service(SVC_CLOSE, {.handle = handle});
    if (result != SR_OK) throw SourceError(name + ": the empty index cannot be written (result " + std::to_string(result) + ")");
}

void put_values(const RecordSource& record, int16_t section, int16_t handle, const std::string& file_name) {
    for (const FieldValueSource& v : record.values)
        if (ut_fld_put(section, v.field->data_number, v.program_form.data(), handle) != 0)
            throw SourceError(file_name + ": field " + std::to_string(v.field->data_number) + " cannot be stored");
}

// Writes a data source through the record layer: the control record's values, each record
// with its keys added to the linked indexes, then the header counts.
void load_records(const DataSource& data, int16_t handle, const std::string& file_name) {
    int32_t control = 0;
    if (ut_rec_access(SECTION_CONTROL, &control, handle, REC_READ_WAIT) != 0)
        throw SourceError(file_name + ": record 0 cannot be read");
    put_values(data.header, SECTION_CONTROL, handle, file_name);
    if (ut_rec_access(SECTION_CONTROL, &control, handle, REC_WRITE) != 0)
        throw SourceError(file_name + ": record 0 cannot be written");

    FileHeader header{};
    if (ut_rec_read_header(&header, handle) != 0) throw SourceError(file_name + ": its header cannot be read");
    for (const RecordSource& record : data.records) {
        if (record.number > header.capacity)
            throw SourceError(file_name + ": record " + std::to_string(record.number) + " is beyond the capacity of " +
                              std::to_string(header.capacity));
        ut_fld_clear_section(SECTION_DATA, handle);
        put_values(record, SECTION_DATA, handle, file_name);
        int32_t number = record.number;
        if (ut_rec_access(SECTION_DATA, &number, handle, REC_WRITE_KEYS) != 0)
            throw SourceError(file_name + ": record " + std::to_string(record.number) + " cannot be written");
    }
    header.in_use = static_cast<int32_t>(data.records.size());
    header.highest_used = data.records.empty() ? 0 : data.records.back().number;
    header.next_free = 1;
    for (const RecordSource& record : data.records)
        if (record.number == header.next_free) ++header.next_free;
    if (ut_rec_lock_wait(0, handle) != 0 || ut_rec_write_header(&header, handle) != 0)
        throw SourceError(file_name + ": its header cannot be written");
}

// The library names files relative to the current directory, as a station does: the
// company's files are built from inside the installation's directory.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    ~WorkingDirectory() {
        std::error_code ignored;
        fs::current_path(previous_, ignored);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    fs::path previous_;
};

// The files of a request list, closed and their memory released however the build ends.
struct OpenFiles {
    std::vector<FileRequest>& requests;
    ~OpenFiles() {
        ut_dict_close_files(requests.data());
        ut_mem_reset();
    }
};

}  // namespace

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
    write_dictionary_file((root / company_file_name(application, code, "FR")).string(), sources.dictionary);

    for (const FileSource& file : sources.dictionary.files) {
        fs::path path = root / company_file_name(application, code, file_suffix(file.number));
        if (file.is_index())
            write_empty_index_file(path, file, sources.dictionary, capacities);
        else
            write_empty_data_file(path, file, capacity_of(file, capacities));
    }

    // Every file of the dictionary, opened exclusively, so that the record layer keeps the
    // indexes of the records written in step.
    std::vector<FileRequest> requests;
    std::vector<int16_t> handles(sources.dictionary.files.size(), -1);
    for (size_t i = 0; i < sources.dictionary.files.size(); ++i)
        requests.push_back(FileRequest{sources.dictionary.files[i].number, 0, 1, &handles[i]});
    requests.push_back(FileRequest{0, 0, 0, nullptr});

    WorkingDirectory inside(root);
    try {
        if (ut_dict_open_files(application.c_str(), code.c_str(), requests.data()) != 0)
            throw SourceError(folder + ": the files of company " + code + " cannot be opened");
    } catch (const ProgramEnd&) {
        throw SourceError(folder + ": the dictionary of company " + code + " cannot be loaded");
    }
    OpenFiles open{requests};
    for (size_t i = 0; i < sources.dictionary.files.size(); ++i) {
        const FileSource& file = sources.dictionary.files[i];
        auto data = sources.data.find(file.number);
        if (file.is_index() || data == sources.data.end()) continue;
        load_records(data->second, handles[i], company_file_name(application, code, file_suffix(file.number)));
    }
}

}  // namespace admin
