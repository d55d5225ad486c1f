// The FileHandleTable and the look-ups over it: which file is open on a handle, its fields,
// and the closing of a request list.
#include "data/dictionary.h"
#include "data/field_lookup.h"
#include "data/station_log.h"

#include <cstdio>
#include <cstring>

#include "platform/bytes.h"
#include "sys/memory.h"
#include "sys/service.h"

namespace {

// The state of a row whose file was closed by ut_dict_close_files.
void reset_row(FileHandleRow& row) {
    // The fill comes first because the lines below put back the members that must not stay all
    // ones.
    std::memset(&row, 0xFF, sizeof row);
    row.record_length = 255;
    // Zero makes ut_dict_descriptors return null; the all-ones value would be passed to
    // ut_mem_address as if a list were there.
    row.descriptors = 0;
    std::memset(row.application, 0, sizeof row.application);
    std::memset(row.company, 0, sizeof row.company);
}

}  // namespace

// The row keeps the list as a number that ut_mem_address turns into a pointer, with 0 for no list.
FieldDescriptor* ut_dict_descriptors(int16_t handle) {
    FileHandleRow* row = ut_dict_row(handle);
    if (row == nullptr || row->descriptors == 0) return nullptr;
    return static_cast<FieldDescriptor*>(ut_mem_address(row->descriptors));
}

uint8_t* ut_dict_place(const FieldDescriptor& descriptor) {
    return descriptor.place == 0 ? nullptr : static_cast<uint8_t*>(ut_mem_address(descriptor.place));
}

// The place of the first descriptor doubles as the start of the record buffer.
uint8_t* ut_dict_record_buffer(int16_t handle) {
    const FieldDescriptor* descriptors = ut_dict_descriptors(handle);
    return descriptors == nullptr ? nullptr : ut_dict_place(descriptors[0]);
}

uint8_t* ut_dict_saved_place(const FieldDescriptor& descriptor) {
    return descriptor.saved_place == 0 ? nullptr
                                       : static_cast<uint8_t*>(ut_mem_address(descriptor.saved_place));
}

// Zero for the section or the data number matches anything: section 2 with data number 0 gives the
// first descriptor of section 2 in list order. Only a request with both numbers tries
// ut_dict_lookup_field before the scan. The result points into the file's own list, which
// ut_dict_close_files frees.
FieldDescriptor* ut_dict_find(int16_t section, uint16_t data_number, int16_t handle) {
    FieldDescriptor* found = nullptr;
    if (section != 0 && data_number != 0 && ut_dict_lookup_field(handle, section, data_number, &found)) return found;
    FieldDescriptor* descriptor = ut_dict_descriptors(handle);
    if (descriptor == nullptr) return nullptr;
    // Only a descriptor with both end values stops the scan, so every list must finish with one.
    for (; descriptor->section != DESCRIPTOR_END_SECTION || descriptor->data_number != DESCRIPTOR_END_DATA_NUMBER;
         ++descriptor) {
        if ((section == 0 || descriptor->section == section) &&
            (data_number == 0 || descriptor->data_number == data_number))
            return descriptor;
    }
    return nullptr;
}

// Returns the lowest matching handle, or -1; company "00" accepts a row of any company.
int16_t ut_dict_find_handle(const char* application, const char* company, int16_t file_number) {
    const bool any_company = std::strcmp(company, "00") == 0;
    for (int16_t handle = 0; handle < FILE_HANDLE_ROWS; ++handle) {
        const FileHandleRow& row = g_file_handle_table[handle];
        if (row.file_number != file_number) continue;
        if (!any_company && std::strncmp(row.company, company, sizeof row.company) != 0) continue;
        if (std::strncmp(row.application, application, sizeof row.application) == 0) return handle;
    }
    return -1;
}

uint8_t ut_dict_file_number(int16_t handle) {
    const FileHandleRow* row = ut_dict_row(handle);
    return row == nullptr ? 0 : row->file_number;
}

// The text lies in one static buffer that the next call overwrites. Application "ABCD", company
// "01" and file number 5 give "ABCD0105.DAT".
const char* ut_dict_file_name(int16_t handle) {
    static char name[32];
    const FileHandleRow* row = ut_dict_row(handle);
    if (row == nullptr) {
        name[0] = '\0';
        return name;
    }
    std::snprintf(name, sizeof name, "%.4s%.2s%02d.DAT", row->application, row->company, row->file_number);
    return name;
}

// The list ends at file number 0, and entries whose handle is -1 are passed over.
int16_t ut_dict_close_files(FileRequest* requests) {
    for (FileRequest* request = requests; request->file_number != 0; ++request) {
        const int16_t handle = *request->handle;
        if (handle == -1) continue;
        FileHandleRow* row = ut_dict_row(handle);
        if (row != nullptr) {
            FieldDescriptor* descriptors = ut_dict_descriptors(handle);
            // The record buffer goes first, since its place is read from the descriptor list freed
            // next.
            if (row->kind == KIND_RECORDS && descriptors != nullptr && descriptors[0].place != 0)
                ut_mem_free(ut_dict_place(descriptors[0]));
            if (descriptors != nullptr) ut_mem_free(descriptors);
            reset_row(*row);
        }
        ut_dict_forget_fields(handle);
        ut_log_forget_handle(handle);
        ut_service(SVC_CLOSE, {.handle = handle});
    }
    return 0;
}

// Rows become all zero here, unlike the state reset_row leaves; no memory is freed and no file
// closed.
void ut_dict_clear_table() {
    std::memset(g_file_handle_table, 0, sizeof g_file_handle_table);
    ut_dict_forget_fields(-1);
}

// Numbers are stored big-endian at fixed offsets, so 300 becomes the bytes 00 00 01 2C.
void ut_rec_header_to_bytes(const FileHeader& header, uint8_t* bytes) {
    tmar::put_be32s(bytes + FH_NEXT_FREE, header.next_free);
    tmar::put_be32s(bytes + FH_IN_USE, header.in_use);
    tmar::put_be32s(bytes + FH_CAPACITY, header.capacity);
    tmar::put_be32s(bytes + FH_HIGHEST_USED, header.highest_used);
}

FileHeader ut_rec_header_from_bytes(const uint8_t* bytes) {
    // The values are matched by position, so their order must follow the members of FileHeader.
    return {tmar::get_be32s(bytes + FH_NEXT_FREE), tmar::get_be32s(bytes + FH_IN_USE),
            tmar::get_be32s(bytes + FH_CAPACITY), tmar::get_be32s(bytes + FH_HIGHEST_USED)};
}
