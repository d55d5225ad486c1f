// Loading a program's data files: one forward sweep over the company's dictionary FR.DAT
// builds each file's descriptor array and record buffer, then the files are opened and their
// FileHandleTable rows filled.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/dictionary.h"
#include "data/record.h"
#include "data/field_lookup.h"
#include "data/station_log.h"
#include "data/dictionary_format.h"
#include "platform/bytes.h"
#include "sys/config.h"
#include "sys/memory.h"
#include "sys/message_sink.h"
#include "sys/messages.h"
#include "sys/program_context.h"
#include "sys/service.h"

namespace {

// The stored size of the numeric types; 0 for texts and byte strings, which take any length.
int stored_size(uint8_t type) {
    switch (type) {
    case TYPE_DOUBLE: return 8;
    case TYPE_FIXED: case TYPE_DAY: case TYPE_INT32: return 4;
    case TYPE_INT16: return 2;
    case TYPE_BYTE: return 1;
    default: return 0;
    }
}

bool length_fits_type(uint8_t type, uint8_t length) {
    const int size = stored_size(type);
    return size == 0 || size == length;
}


constexpr uint16_t WORKING_ENTRY_SIZE = 90;

enum FailureKind : int16_t {
    FAIL_OPEN_DATA_FILE = 0,
    FAIL_READ_DICTIONARY = 1,
    FAIL_OPEN_DICTIONARY = 2,
    FAIL_DESCRIPTORS = 3,
};

// What the loader keeps per request until the files are open: the row to be, and where the
// file lives.
#pragma pack(push, 2)
struct WorkingEntry {
    FileHandleRow row;
    uint8_t path_index;
    char directory[PATH_RECORD_SIZE];
    uint32_t buffer;  // pool reference of the record buffer; 0 none
};
#pragma pack(pop)
static_assert(sizeof(WorkingEntry) <= WORKING_ENTRY_SIZE);

void* allocate(uint32_t size) {
    void* block = size <= UINT16_MAX ? ut_mem_alloc(static_cast<uint16_t>(size)) : nullptr;
    if (block == nullptr) ut_mem_fail(LOC_DICTIONARY_LOAD, static_cast<int16_t>(size));
    return block;
}

class Loader {
public:
    Loader(const char* application, const char* company, FileRequest* requests)
        : application_(application), company_(company), requests_(requests) {}

    int16_t run();

private:
    int16_t sweep_dictionary();
    int16_t load_file(size_t index, int16_t dictionary, const FileHeader& header);
    int16_t fetch_directories();
    int16_t open_files();
    int16_t open_error(int16_t file_number, FailureKind kind, int16_t result, size_t failing = SIZE_MAX);
    void release(size_t failing);

    const char* application_;
    const char* company_;
    FileRequest* requests_;
    std::vector<WorkingEntry*> entries_;
    uint8_t record_[DICT_RECORD_LENGTH] = {};
    int32_t in_hand_ = 0;  // number of the FR.DAT record in record_, 0 none
};

int16_t Loader::run() {
    size_t count = 0;
    while (requests_[count].file_number != 0) ++count;
    if (count == 0) return 0;
    for (size_t i = 0; i < count; ++i) {
        auto* entry = static_cast<WorkingEntry*>(allocate(WORKING_ENTRY_SIZE));
        std::memset(entry, 0, sizeof *entry);
        entries_.push_back(entry);
    }
    int16_t result = sweep_dictionary();
    if (result == 0) result = fetch_directories();
    if (result == 0) result = open_files();
    if (result == 0) release(SIZE_MAX);
    return result;
}

int16_t Loader::sweep_dictionary() {
    char file[16];
    std::snprintf(file, sizeof file, "%.4s%.2sFR.DAT", application_, company_);
    char name[FILE_PATH_SIZE];
    ut_cfg_file_path(name, "AUSER", file);
    int16_t dictionary = -1;
    int16_t result = ut_service(SVC_OPEN, {.name = name, .mode = 0, .handle_out = &dictionary});
    if (result != SR_OK) return open_error(requests_[0].file_number, FAIL_OPEN_DICTIONARY, result);
    FileHeader header{};
    result = ut_rec_read_header(&header, dictionary);
    if (result != SR_OK) {
        ut_service(SVC_CLOSE, {.handle = dictionary});
        return open_error(requests_[0].file_number, FAIL_READ_DICTIONARY, result);
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        result = load_file(i, dictionary, header);
        if (result != 0) return result;  // FR.DAT is already closed
    }
    ut_service(SVC_CLOSE, {.handle = dictionary});
    return 0;
}

// Reads the header record and the descriptor records of request `index`. On a failure the
// dictionary is closed before the failure is reported.
int16_t Loader::load_file(size_t index, int16_t dictionary, const FileHeader& header) {
    FileRequest& request = requests_[index];
    const auto file_number = static_cast<uint8_t>(std::abs(request.file_number));
    *request.handle = -1;
    auto close_and_fail = [&](int16_t number, FailureKind kind, int16_t result) {
        ut_service(SVC_CLOSE, {.handle = dictionary});
        return open_error(number, kind, result, index);
    };

    const bool header_in_hand =
        in_hand_ > 0 && record_[DR_FILE_NUMBER] == file_number && record_[DR_SECTION] == 0;
    if (!header_in_hand) {
        const uint8_t key[2] = {file_number, 0};
        const int32_t low = in_hand_ > 0 ? in_hand_ : 1;
        const int32_t found = ut_rec_search(low, header.highest_used, key, 2, record_, DICT_RECORD_LENGTH, 0,
                                            dictionary, LOC_DICTIONARY_LOAD, MSG_FILE_NOT_IN_DICTIONARY);
        // A file missing from the dictionary always ends the run, even for a negative request.
        if (found == 0) return close_and_fail(file_number, FAIL_READ_DICTIONARY, 0);
        if (found < 0) return close_and_fail(request.file_number, FAIL_READ_DICTIONARY, static_cast<int16_t>(-found));
        in_hand_ = found;
    }

    WorkingEntry& entry = *entries_[index];
    FileHandleRow& row = entry.row;
    row.record_length = tmar::get_be16(record_ + DR_RECORD_LENGTH);
    row.file_number = file_number;
    row.option = request.option;
    row.kind = record_[DR_KIND];
    for (int k = 0; k < INDEX_LINK_COUNT; ++k) {
        row.links[k].file_number = record_[DR_INDEX_LINKS + 2 * k];
        row.links[k].mode = static_cast<char>(record_[DR_INDEX_LINKS + 2 * k + 1]);
    }
    std::snprintf(row.application, sizeof row.application, "%.4s", application_);
    std::snprintf(row.company, sizeof row.company, "%.2s", company_);
    entry.path_index = record_[DR_PATH_INDEX];

    const uint16_t entry_count = tmar::get_be16(record_ + DR_ENTRY_COUNT);
    auto* descriptors = static_cast<FieldDescriptor*>(allocate((uint32_t{entry_count} + 1) * sizeof(FieldDescriptor)));
    row.descriptors = ut_mem_reference(descriptors);

    const bool records = row.kind == KIND_RECORDS;
    const bool track_keys = records && request.option != OPTION_NO_KEY_TRACKING;
    const uint32_t record_length = row.record_length;
    const uint32_t saved_size = track_keys ? tmar::get_be16(record_ + DR_SAVED_SIZE) : 0;
    uint8_t* buffer = nullptr;
    if (records) {
        buffer = static_cast<uint8_t*>(allocate(record_length + saved_size));
        entry.buffer = ut_mem_reference(buffer);
    }
    uint32_t place = 0;                    // offsets into the buffer
    uint32_t saved_place = record_length;  // the saved copies follow the record

    uint16_t filled = 0;
    for (int32_t next = in_hand_ + 1; next < header.highest_used; ++next) {
        const int16_t result = ut_service(
            SVC_READ, {.buffer = record_, .record = next, .length = DICT_RECORD_LENGTH, .handle = dictionary});
        if (result != SR_OK) {
            in_hand_ = 0;
            return close_and_fail(request.file_number, FAIL_DESCRIPTORS, result);
        }
        in_hand_ = next;
        if (record_[DR_FILE_NUMBER] != file_number) break;
        if (records && record_[DR_PLACES_CONTINUE] == 0) {
            place = 0;
            saved_place = record_length;
        }
        const uint16_t used = std::min<uint16_t>(tmar::get_be16(record_ + DR_ENTRIES_USED), DICT_ENTRIES_PER_RECORD);
        for (uint16_t e = 0; e < used; ++e) {
            const uint8_t* field = record_ + DR_ENTRIES + FE_SIZE * e;
            // A dictionary whose header promises fewer entries than its records hold, or whose
            // fields do not fit the record, is refused rather than written past its arrays.
            if (filled >= entry_count) return close_and_fail(request.file_number, FAIL_DESCRIPTORS, -1);
            FieldDescriptor& d = descriptors[filled++];
            d.data_number = tmar::get_be16(field + FE_DATA_NUMBER);
            d.section = record_[DR_SECTION];
            d.type = field[FE_TYPE];
            d.length = field[FE_LENGTH];
            d.place = 0;
            d.saved_place = 0;
            d.key_mark = MARK_NONE;
            // A numeric field of another length than its type's would be read and written as
            // that type across its neighbours (header fields as much as record fields).
            if (!length_fits_type(d.type, d.length)) return close_and_fail(request.file_number, FAIL_DESCRIPTORS, -1);
            if (!records) continue;
            const char key_letter = static_cast<char>(field[FE_KEY_LETTER]);
            if (track_keys && (key_letter == 'P' || key_letter == 'S')) {
                if (saved_place + d.length > record_length + saved_size)
                    return close_and_fail(request.file_number, FAIL_DESCRIPTORS, -1);
                d.key_mark = key_letter == 'P' ? MARK_PRIMARY : MARK_UNCHANGED;
                d.saved_place = ut_mem_reference(buffer + saved_place);
                saved_place += d.length;
            }
            if (place + d.length > record_length) return close_and_fail(request.file_number, FAIL_DESCRIPTORS, -1);
            d.place = ut_mem_reference(buffer + place);
            place += d.length;
        }
    }
    FieldDescriptor& end = descriptors[filled];
    end.data_number = DESCRIPTOR_END_DATA_NUMBER;
    end.section = DESCRIPTOR_END_SECTION;
    end.type = 0xFF;
    end.length = 0xFF;
    end.key_mark = MARK_NONE;
    // The end entry keeps the buffer's start, so that a file without fields still has one.
    end.place = records ? ut_mem_reference(buffer) : 0;
    end.saved_place = 0;
    return 0;
}

int16_t Loader::fetch_directories() {
    for (size_t i = 0; i < entries_.size(); ++i) {
        WorkingEntry& entry = *entries_[i];
        if (i > 0 && entries_[i - 1]->path_index == entry.path_index) {
            std::memcpy(entry.directory, entries_[i - 1]->directory, sizeof entry.directory);
            continue;
        }
        const int16_t result = ut_cfg_path(entry.path_index, entry.directory);
        if (result != 0) return open_error(requests_[i].file_number, FAIL_DESCRIPTORS, result, i);
        entry.directory[PATH_RECORD_SIZE - 1] = '\0';
    }
    return 0;
}

int16_t Loader::open_files() {
    for (size_t i = 0; i < entries_.size(); ++i) {
        const WorkingEntry& entry = *entries_[i];
        char name[PATH_RECORD_SIZE + 16];
        std::snprintf(name, sizeof name, "%s%.4s%.2s%02d.DAT", entry.directory, entry.row.application,
                      entry.row.company, entry.row.file_number);
        int16_t handle = -1;
        // A company's files keep their length while any station has them open.
        int16_t result = ut_service(SVC_OPEN, {.name = name, .mode = requests_[i].mode, .handle_out = &handle, .mapped = true});
        if (result == SR_OK && ut_dict_row(handle) == nullptr) {
            ut_service(SVC_CLOSE, {.handle = handle});
            result = SR_TOO_MANY_FILES;
        }
        if (result != SR_OK) return open_error(requests_[i].file_number, FAIL_OPEN_DATA_FILE, result);
        *requests_[i].handle = handle;
        g_file_handle_table[handle] = entry.row;
        ut_dict_index_fields(handle);
        ut_log_forget_handle(handle);
        ut_rec_forget_freed(handle);
    }
    return 0;
}

// Every failure of the loader: reported once, then either the run ends at the module menu or
// (for a negative request) the program is told with -1.
int16_t Loader::open_error(int16_t file_number, FailureKind kind, int16_t result, size_t failing) {
    if (kind == FAIL_OPEN_DICTIONARY && requests_[0].file_number < 0) {
        release(SIZE_MAX);
        return result;
    }
    char name[16];
    if (kind == FAIL_OPEN_DATA_FILE)
        std::snprintf(name, sizeof name, "%.4s%.2s%02d.DAT", application_, company_, std::abs(file_number) % 100);
    else
        std::snprintf(name, sizeof name, "%.4s%.2sFR.DAT", application_, company_);
    ut_msg_show(LOC_DICTIONARY_LOAD, result == -1 ? MSG_DICTIONARY_ENTRY : result, name);
    if (file_number >= 0) {
        // The module menu would draw over the message (most often a file that another
        // station holds exclusively): the operator reads it first.
        ut_msg_wait();
        ut_prog_goto("P00");
    }
    release(kind == FAIL_DESCRIPTORS ? failing : SIZE_MAX);
    return -1;
}

// Releases the working entries; `failing` names the entry whose descriptor array and record
// buffer go too (a file whose dictionary could not be read completely).
void Loader::release(size_t failing) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        WorkingEntry* entry = entries_[i];
        if (i == failing) {
            if (entry->buffer != 0) ut_mem_free(ut_mem_address(entry->buffer));
            if (entry->row.descriptors != 0) ut_mem_free(ut_mem_address(entry->row.descriptors));
        }
        ut_mem_free(entry);
    }
    entries_.clear();
}

}  // namespace

int16_t ut_dict_open_files(const char* application, const char* company, FileRequest* requests) {
    Loader loader(application, company, requests);
    return loader.run();
}
