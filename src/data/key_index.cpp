// The key index operations on a handle: the node size is the record length of the index file
// as the data dictionary registered it for that handle.
#include "data/key_index.h"

#include "data/dictionary.h"
#include "data/key_index_work.h"
#include "sys/service.h"

namespace {

int16_t node_size_of(int16_t handle) {
    const FileHandleRow* row = ut_dict_row(handle);
    return row == nullptr ? -1 : static_cast<int16_t>(row->record_length);
}

}  // namespace

int32_t ut_key_find(void* key, int16_t compare_length, int16_t mode, int16_t handle) {
    int16_t node_size = node_size_of(handle);
    if (node_size < 0) return -SR_BAD_HANDLE;
    return tmar::ki_find(key, compare_length, mode, handle, node_size);
}

int16_t ut_key_settle(int16_t handle) {
    const int16_t node_size = node_size_of(handle);
    if (node_size < 0) return SR_BAD_HANDLE;
    const int16_t result = tmar::ki_wait_for_header(handle, node_size);
    if (result == SR_OK) tmar::ki_unlock_header(handle, node_size);
    return result;
}

int16_t ut_key_add(const void* key, int16_t handle) {
    int16_t node_size = node_size_of(handle);
    if (node_size < 0) return SR_BAD_HANDLE;
    return tmar::ki_add(key, handle, node_size);
}

int16_t ut_key_remove(const void* key, int16_t handle) {
    int16_t node_size = node_size_of(handle);
    if (node_size < 0) return SR_BAD_HANDLE;
    return tmar::ki_remove(key, handle, node_size);
}
