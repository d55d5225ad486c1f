// The data dictionary: which data files a program works with, the fields of each, and where
// each field lies in the file's record buffer. A program hands ut_dict_open_files its list of
// files; from then on every field and record operation finds its file by the DOS handle.
//
// Descriptor arrays, working entries and record buffers live in the memory pool, whose blocks
// are only 2-byte aligned (block sizes are multiples of 6 bytes). The structures kept there
// are therefore packed to 2-byte alignment, and their places are 32-bit pool references
// (ut_mem_reference) rather than pointers, so they keep the sizes the pool accounting expects.
#pragma once

#include <cstdint>

#include "sys/file_handle_table.h"
#include "sys/file_header.h"

constexpr int16_t DICT_RECORD_LENGTH = 148;
constexpr int16_t DICT_ENTRIES_PER_RECORD = 23;

// Section 1 is the layout of record 0 (the control record), section 2 that of the data records.
constexpr int16_t SECTION_CONTROL = 1;
constexpr int16_t SECTION_DATA = 2;

// The end entry of a descriptor array.
constexpr uint8_t DESCRIPTOR_END_SECTION = 0xFF;
constexpr uint16_t DESCRIPTOR_END_DATA_NUMBER = 0xFFFF;

// Field types (any other letter is an uninterpreted byte string).
constexpr uint8_t TYPE_DOUBLE = 'D';
constexpr uint8_t TYPE_FIXED = 'F';
constexpr uint8_t TYPE_INT16 = 'I';
constexpr uint8_t TYPE_DAY = 'J';
constexpr uint8_t TYPE_INT32 = 'L';
constexpr uint8_t TYPE_TEXT = 'T';
constexpr uint8_t TYPE_BYTE = 'Y';

// KeyMarks: P primary key part, N / Y secondary key part unchanged / changed since the record
// was read, X no key part (no saved copy).
constexpr char MARK_PRIMARY = 'P';
constexpr char MARK_UNCHANGED = 'N';
constexpr char MARK_CHANGED = 'Y';
constexpr char MARK_NONE = 'X';

// File kind 'M': records are read into a record buffer. Other kinds (index files) are used
// only through the data numbers and lengths of their descriptors.
constexpr uint8_t KIND_RECORDS = 'M';

// The request option that turns key tracking (saved copies) off for a file.
constexpr uint8_t OPTION_NO_KEY_TRACKING = 1;

#pragma pack(push, 2)
struct FieldDescriptor {
    uint16_t data_number;
    uint8_t section;
    uint8_t type;
    uint32_t place;        // pool reference of the field's bytes in the record buffer; 0 none
    uint32_t saved_place;  // pool reference of the saved copy; 0 none
    uint8_t length;
    char key_mark;
};

#pragma pack(pop)
static_assert(sizeof(FieldDescriptor) == 14);

// One row of the list a program passes to the loader; the list ends with file number 0.
// A negative file number asks for file |n| and makes a failure to load or open it non-fatal.
struct FileRequest {
    int16_t file_number;
    uint8_t option;
    uint8_t mode;     // passed to SVC_OPEN
    int16_t* handle;  // receives the handle; -1 while the file is not open
};

// A free record begins with this many bytes of 0xFF.
constexpr int16_t DELETED_MARKER_LENGTH = 6;
bool ut_rec_has_deleted_marker(const void* record, int16_t record_length);

// Loads the dictionary of every requested file and opens the files: 0, or -1 / a service
// result when a non-fatal (negative) request failed. A fatal failure leaves for "P00".
int16_t ut_dict_open_files(const char* application, const char* company, FileRequest* requests);
// Closes the files of a list loaded earlier and resets their rows. 0.
int16_t ut_dict_close_files(FileRequest* requests);
// Section 0 matches any section, data number 0 any data number.
FieldDescriptor* ut_dict_find(int16_t section, uint16_t data_number, int16_t handle);
// The handle of the open data file, or -1. Company "00" matches any company.
int16_t ut_dict_find_handle(const char* application, const char* company, int16_t file_number);
// The file number of the handle's row; 0 for a handle without one.
uint8_t ut_dict_file_number(int16_t handle);
// "%s%s%02d.DAT" of the handle's row, in a static buffer, for messages.
const char* ut_dict_file_name(int16_t handle);
// The handle's descriptor array (ending with the end entry), or nullptr.
FieldDescriptor* ut_dict_descriptors(int16_t handle);
// The bytes a descriptor's place and saved place refer to; nullptr for none.
uint8_t* ut_dict_place(const FieldDescriptor& descriptor);
uint8_t* ut_dict_saved_place(const FieldDescriptor& descriptor);
// The record buffer of a kind M file: the place of its first descriptor, where every
// section's places start; nullptr for a file without one.
uint8_t* ut_dict_record_buffer(int16_t handle);
// Empties every row, as the program end does (its files are closed and its pool reset).
void ut_dict_clear_table();

// Reads the FileHeader of record 0; 0 or the service result (reported at location 72).
int16_t ut_rec_read_header(FileHeader* header, int16_t handle);
// Binary search of records low..high sorted on the key bytes at key_offset: the record number
// (the record left in buffer), 0 when not found, minus the service result on a read failure.
int32_t ut_rec_search(int32_t low, int32_t high, const void* key, int16_t key_length, void* buffer,
                      int16_t record_length, int16_t key_offset, int16_t handle, int16_t location,
                      int16_t not_found_message);
// As ut_rec_search, but the lowest record number whose key equals the search key.
int32_t ut_rec_search_first(int32_t low, int32_t high, const void* key, int16_t key_length,
                            void* buffer, int16_t record_length, int16_t key_offset, int16_t handle,
                            int16_t location, int16_t not_found_message);
// 0 when the record carries the deleted marker, SR_RECORD_IN_USE when not, else the result.
int16_t ut_rec_is_deleted(int32_t record, int16_t handle);
// Whether the record is in use, held by another station or not (ut_rec_is_deleted answers a
// held record with SR_LOCKED: its read waits for it).
bool ut_rec_in_use(int32_t record, int16_t handle);
int16_t ut_rec_slot_test(int32_t record, int16_t record_length, int16_t handle);
