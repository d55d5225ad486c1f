// Record-file operations every sorted file of the library shares: the FileHeader of record 0,
// the binary search over records sorted on a key, and the deleted-record test.
#include <cstring>

#include "data/dictionary.h"
#include "sys/message_sink.h"
#include "sys/messages.h"
#include "sys/service.h"

namespace {

// Finds and tests fixed-length records through the service layer, keeping no state between calls.
// ut_rec_search halves a range of record numbers, reading each probe into the caller's buffer;
// ut_rec_search_first calls it, then walks back to the start of a run of equal keys. Both answer
// with one number: the record found, 0 for not found, or a negated service status. The deleted
// test works on bytes already read, while the slot test fetches just the marker bytes by file
// offset.
int16_t read_record(void* buffer, int32_t record, int16_t record_length, int16_t handle) {
    return ut_service(SVC_READ, {.buffer = buffer, .record = record, .length = record_length, .handle = handle});
}

// memcmp compares unsigned bytes from the left, so records must be sorted in that byte order: key
// 00 02 comes before 01 00.
int compare_key(const void* buffer, int16_t key_offset, const void* key, int16_t key_length) {
    return std::memcmp(static_cast<const uint8_t*>(buffer) + key_offset, key, static_cast<size_t>(key_length));
}

}  // namespace

bool ut_rec_has_deleted_marker(const void* record, int16_t record_length) {
    // Too short to hold a marker; the loop below would read past the record's end.
    if (record_length < DELETED_MARKER_LENGTH) return false;
    const auto* bytes = static_cast<const uint8_t*>(record);
    for (int16_t i = 0; i < DELETED_MARKER_LENGTH; ++i)
        if (bytes[i] != 0xFF) return false;
    return true;
}

int16_t ut_rec_read_header(FileHeader* header, int16_t handle) {
    uint8_t bytes[FILE_HEADER_SIZE];
    const int16_t result = read_record(bytes, 0, FILE_HEADER_SIZE, handle);
    if (result != SR_OK) return ut_msg_show(LOC_HEADER_READ, result);
    *header = ut_rec_header_from_bytes(bytes);
    return SR_OK;
}

int16_t ut_rec_slot_test(int32_t record, int16_t record_length, int16_t handle) {
    // Positions are computed in 32 bits, as the files were laid out; unsigned arithmetic
    // keeps a wild record number from being undefined behaviour.
    const auto offset = static_cast<int32_t>(static_cast<uint32_t>(record) * static_cast<uint32_t>(record_length));
    int16_t result = ut_service(SVC_SEEK, {.handle = handle, .offset = offset});
    if (result != SR_OK) return result;
    uint8_t marker[DELETED_MARKER_LENGTH];
    // Record -1 names no record: the read takes up where the seek above left the file.
    result = read_record(marker, -1, DELETED_MARKER_LENGTH, handle);
    if (result != SR_OK) return result;
    // SR_OK here means deleted, not merely that the read worked.
    return ut_rec_has_deleted_marker(marker, DELETED_MARKER_LENGTH) ? SR_OK : SR_RECORD_IN_USE;
}

int16_t ut_rec_is_deleted(int32_t record, int16_t handle) {
    const FileHandleRow* row = ut_dict_row(handle);
    if (row == nullptr) return SR_BAD_HANDLE;
    return ut_rec_slot_test(record, static_cast<int16_t>(row->record_length), handle);
}

bool ut_rec_in_use(int32_t record, int16_t handle) {
    const int16_t state = ut_rec_is_deleted(record, handle);
    // A locked record counts as in use. Other failures, a bad handle among them, give false, so
    // false alone does not prove a deletion.
    return state == SR_RECORD_IN_USE || state == SR_LOCKED;
}

int32_t ut_rec_search(int32_t low, int32_t high, const void* key, int16_t key_length, void* buffer,
                      int16_t record_length, int16_t key_offset, int16_t handle, int16_t location,
                      int16_t not_found_message) {
    while (low <= high) {
        // Summed in 64 bits, since low + high can exceed int32_t.
        int32_t mid = static_cast<int32_t>((int64_t{low} + high) / 2);
        int16_t result = read_record(buffer, mid, record_length, handle);
        // A deleted record keeps its place in the order: compare the next one in use instead.
        while (result == SR_OK && ut_rec_has_deleted_marker(buffer, record_length)) {
            if (++mid > high) {
                ut_msg_show(location, not_found_message);
                return 0;
            }
            result = read_record(buffer, mid, record_length, handle);
        }
        if (result != SR_OK) {
            ut_msg_show(location, result);
            return -result;
        }
        const int order = compare_key(buffer, key_offset, key, key_length);
        if (order == 0) return mid;
        if (order > 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    ut_msg_show(location, not_found_message);
    return 0;
}

int32_t ut_rec_search_first(int32_t low, int32_t high, const void* key, int16_t key_length,
                            void* buffer, int16_t record_length, int16_t key_offset, int16_t handle,
                            int16_t location, int16_t not_found_message) {
    int32_t found = ut_rec_search(low, high, key, key_length, buffer, record_length, key_offset, handle, location,
                                  not_found_message);
    // Covers not found, a negated status, and record 1, which has only the header before it.
    if (found <= 1) return found;
    for (int32_t before = found - 1; before > 0; --before) {
        if (read_record(buffer, before, record_length, handle) != SR_OK) break;
        if (compare_key(buffer, key_offset, key, key_length) != 0) break;
        found = before;
    }
    // The walk leaves the buffer on the record that stopped it. With equal keys in 4 to 6 and a
    // hit on 5, it reads 4, then 3, so 4 must be read again.
    const int16_t result = read_record(buffer, found, record_length, handle);
    if (result != SR_OK) {
        ut_msg_show(location, result);
        return -result;
    }
    return found;
}
