// The FileHandleTable: which data file of which application and company is open on each DOS
// handle. The dictionary fills a row when it opens a program's files; the lock service names
// a record lock after the file it is taken in, so the table lives with the services.
#pragma once

#include <cstdint>

constexpr int16_t FILE_HANDLE_ROWS = 20;
constexpr int16_t INDEX_LINK_COUNT = 7;

#pragma pack(push, 2)
struct IndexLink {
    uint8_t file_number;  // 0 ends the list
    char mode;            // 'P' or 'S': kept in step on add and delete
};

// One row of the FileHandleTable: the data file open on that DOS handle.
struct FileHandleRow {
    uint16_t record_length;
    uint8_t file_number;
    uint8_t option;
    uint32_t descriptors;  // pool reference of the FieldDescriptor array; 0 none
    char application[5];
    char company[3];
    uint8_t kind;
    IndexLink links[INDEX_LINK_COUNT];
};
#pragma pack(pop)
static_assert(sizeof(FileHandleRow) == 32);

extern FileHandleRow g_file_handle_table[FILE_HANDLE_ROWS];

// The row of an open handle, or nullptr for a handle outside the table.
FileHandleRow* ut_dict_row(int16_t handle);
