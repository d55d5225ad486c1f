/*
 * Keeps one row per handle and answers a handle outside the table with nullptr.
 */
#include "sys/file_handle_table.h"

FileHandleRow g_file_handle_table[FILE_HANDLE_ROWS];

FileHandleRow* ut_dict_row(int16_t handle) {
    return handle >= 0 && handle < FILE_HANDLE_ROWS ? &g_file_handle_table[handle] : nullptr;
}
