// Record locks, the header write and the free-record scan: the parts of record access that
// coordinate stations.
#include "data/record.h"
#include "menu/message.h"
#include "sys/service.h"

namespace {

constexpr int16_t LOCATION_RECORD = 58;

uint16_t record_length_of(int16_t handle) {
    const FileHandleRow* row = ut_dict_row(handle);
    return row == nullptr ? 0 : row->record_length;
}

}  // namespace

int16_t ut_rec_lock(int32_t record, int16_t handle) {
    return ut_service(SVC_LOCK,
                      {.record = record, .length = static_cast<int16_t>(record_length_of(handle)), .handle = handle});
}

int16_t ut_rec_lock_wait(int32_t record, int16_t handle) {
    // The service waits in the kernel while another station holds the record, rather than
    // spinning on the lock as a plain retry would.
    return ut_svc_lock_wait(record, static_cast<int16_t>(record_length_of(handle)), handle);
}

int16_t ut_rec_unlock(int32_t record, int16_t handle) {
    ut_service(SVC_UNLOCK,
               {.record = record, .length = static_cast<int16_t>(record_length_of(handle)), .handle = handle});
    return 0;
}

void ut_rec_wait_while_held(int32_t record, int16_t handle) {
    // Holding the lock for a moment is the one way to learn that it is free.
    if (ut_rec_lock_wait(record, handle) == SR_OK) ut_rec_unlock(record, handle);
}

int16_t ut_rec_write_header(const FileHeader* header, int16_t handle) {
    uint8_t bytes[FILE_HEADER_SIZE];
    ut_rec_header_to_bytes(*header, bytes);
    const int16_t result =
        ut_service(SVC_WRITE, {.buffer = bytes, .record = 0, .length = FILE_HEADER_SIZE, .handle = handle});
    ut_rec_unlock(0, handle);
    if (result != SR_OK) return ut_rec_error(result, handle);
    return SR_OK;
}

int32_t ut_rec_find_free(const FileHeader* header, int16_t handle) {
    int32_t record = header->next_free < 1 ? 1 : header->next_free;
    bool wrapped = false;
    for (;;) {
        if (record > header->capacity) {
            if (wrapped) break;
            wrapped = true;
            record = 1;
            continue;
        }
        const int16_t test = ut_rec_is_deleted(record, handle);
        if (test == SR_SHORT) {
            // The file ends here, whatever the header says: nothing further can be free, and
            // the scan goes on as if it had passed the capacity.
            if (wrapped) break;
            wrapped = true;
            record = 1;
            continue;
        }
        if (test != SR_OK) {
            ++record;
            continue;
        }
        const int16_t locked = ut_rec_lock(record, handle);
        if (locked == SR_OK) return record;
        if (locked != SR_LOCKED) return -locked;
        // Another station is adding into this record: the scan may pass the end once more.
        wrapped = false;
        ++record;
    }
    ut_rec_error(ERR_FILE_FULL, handle);
    return -ERR_FILE_FULL;
}

int16_t ut_rec_error(int16_t error, int16_t handle) {
    ut_msg_show(LOCATION_RECORD, error, ut_dict_file_name(handle));
    return error;
}

int16_t ut_rec_free_count(int32_t* count, int16_t handle) {
    FileHeader header{};
    const int16_t result = ut_rec_read_header(&header, handle);
    if (result != SR_OK) return result;
    *count = header.capacity - header.in_use;
    return SR_OK;
}
