// Record locks, the header write and the free-record scan: the parts of record access that
// coordinate stations.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "data/record.h"
#include "platform/dos_clock.h"
#include "sys/message_sink.h"
#include "sys/messages.h"
#include "sys/service.h"

namespace {

constexpr int32_t SCAN_BLOCK_BYTES = 32767;  // the most one transfer moves
constexpr int HELD_FREE_PAUSE_LIMIT_MS = 512;  // the last pause: 1 + 2 + ... + 512 ms in all

// The first bytes of the records the free-record scan looks at.
uint8_t g_scan[SCAN_BLOCK_BYTES];

// The records this station freed, per handle, the latest last. After deletes scattered over
// a file the header's next free record lies at the lowest of them, and each add after the
// first would scan forward over records in use to the next; these are tried first, in the
// order the scan would meet them. They are the station's own knowledge only: another station
// may have added into one since, so each is taken only when its deleted marker, read under
// the lock of record 0, says it is free. A handle opened on a file starts with none.
constexpr size_t FREED_KEPT = 64;
std::unordered_map<int16_t, std::vector<int32_t>> g_freed;

// What the last ut_rec_find_free answered: whether its record came from the freed list, so
// that the records between the header's next free and it are not known to be in use.
struct LastFound {
    int16_t handle = -1;
    int32_t record = 0;
    bool from_freed = false;
} g_last_found;

uint16_t record_length_of(int16_t handle) {
    const FileHandleRow* row = ut_dict_row(handle);
    return row == nullptr ? 0 : row->record_length;
}

// Reads the deleted marker of one record, or `count` whole records, into g_scan, without the
// check for other stations' locks (see ut_rec_find_free).
int16_t read_markers(int32_t record, int32_t count, int16_t handle) {
    const uint16_t length = record_length_of(handle);
    const auto bytes = count == 1 ? int32_t{DELETED_MARKER_LENGTH} : count * length;
    const auto offset = static_cast<int32_t>(static_cast<uint32_t>(record) * length);
    const int16_t result = ut_service(SVC_SEEK, {.handle = handle, .offset = offset});
    if (result != SR_OK) return result;
    return ut_service(SVC_READ, {.buffer = g_scan,
                                 .record = -1,
                                 .length = static_cast<int16_t>(bytes),
                                 .handle = handle,
                                 .unchecked = true});
}

// Where the scan starts: the header's next free record, unless every record up to the
// highest in use is in use, when any scan from there would pass them all to the one after.
int32_t scan_start(const FileHeader& header) {
    const int32_t next_free = header.next_free < 1 ? 1 : header.next_free;
    if (header.in_use == header.highest_used && next_free <= header.highest_used) return header.highest_used + 1;
    return next_free;
}

bool marker_free(int32_t record, int16_t handle) {
    return read_markers(record, 1, handle) == SR_OK && ut_rec_has_deleted_marker(g_scan, DELETED_MARKER_LENGTH);
}

// A record this station freed that is free still, locked for the caller; 0 when none is, or
// when the scan's first record is free itself (the scan takes that at once).
int32_t take_freed(const FileHeader& header, int32_t start, int16_t handle) {
    std::vector<int32_t>& freed = g_freed[handle];
    if (freed.empty()) return 0;
    if (start <= header.capacity && marker_free(start, handle)) return 0;
    // The scan's order: from the start up, then from record 1.
    std::vector<int32_t> in_turn = freed;
    std::sort(in_turn.begin(), in_turn.end(), [start](int32_t a, int32_t b) {
        return (a < start) != (b < start) ? a >= start : a < b;
    });
    for (const int32_t record : in_turn) {
        const bool usable = record >= 1 && record <= header.capacity && marker_free(record, handle);
        if (usable && ut_rec_lock(record, handle) != SR_OK) continue;  // held by another station: passed by
        freed.erase(std::find(freed.begin(), freed.end(), record));
        if (usable) return record;
    }
    return 0;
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

int16_t ut_rec_read_header_held(FileHeader* header, int16_t handle) {
    uint8_t bytes[FILE_HEADER_SIZE];
    const int16_t result = ut_service(
        SVC_READ, {.buffer = bytes, .record = 0, .length = FILE_HEADER_SIZE, .handle = handle, .unchecked = true});
    if (result != SR_OK) return ut_msg_show(LOC_HEADER_READ, result);
    *header = ut_rec_header_from_bytes(bytes);
    return SR_OK;
}

bool ut_rec_has_deleted_marker_unchecked(int32_t record, int16_t handle) {
    return read_markers(record, 1, handle) == SR_OK && ut_rec_has_deleted_marker(g_scan, DELETED_MARKER_LENGTH);
}

int16_t ut_rec_write_header_held(const FileHeader* header, int16_t handle) {
    uint8_t bytes[FILE_HEADER_SIZE];
    ut_rec_header_to_bytes(*header, bytes);
    // The caller holds record 0.
    const int16_t result = ut_service(
        SVC_WRITE, {.buffer = bytes, .record = 0, .length = FILE_HEADER_SIZE, .handle = handle, .unchecked = true});
    if (result != SR_OK) return ut_rec_error(result, handle);
    return SR_OK;
}

int16_t ut_rec_write_header(const FileHeader* header, int16_t handle) {
    const int16_t result = ut_rec_write_header_held(header, handle);
    ut_rec_unlock(0, handle);
    return result;
}

namespace {

// The scan takes the first free record from `next_free` on, passing the capacity once to
// start again at record 1. It reads the records' first bytes a block at a time once it meets
// records in use: the scan runs under the lock of record 0, which every station that adds or
// deletes holds while it changes a marker, so markers read without the lock check are as they
// stand. A free record that another station holds nonetheless fails its lock and is passed by;
// `passed_held` tells. The record found, 0 when none could be taken, or minus an error.
int32_t scan_for_free(const FileHeader& header, int16_t handle, bool* passed_held) {
    const uint16_t length = record_length_of(handle);
    const int32_t per_block = length == 0 ? 1 : std::max<int32_t>(1, SCAN_BLOCK_BYTES / length);
    int32_t record = scan_start(header);
    if (const int32_t freed = take_freed(header, record, handle); freed > 0) {
        g_last_found = {handle, freed, true};
        return freed;
    }
    int32_t run = 1;
    bool wrapped = false;
    auto wrap = [&] {
        if (wrapped) return false;
        wrapped = true;
        record = 1;
        return true;
    };
    for (;;) {
        if (record > header.capacity) {
            if (!wrap()) return 0;
            continue;
        }
        const int32_t count = std::min(run, header.capacity - record + 1);
        const int16_t result = read_markers(record, count, handle);
        if (result != SR_OK && count > 1) {
            run = 1;  // the end of the file lies in this block: record by record up to it
            continue;
        }
        if (result == SR_SHORT) {
            // The file ends here, whatever the header says: nothing further can be free.
            if (!wrap()) return 0;
            continue;
        }
        if (result == SR_OK) {
            for (int32_t i = 0; i < count; ++i) {
                const uint8_t* marker = count == 1 ? g_scan : g_scan + static_cast<size_t>(i) * length;
                if (!ut_rec_has_deleted_marker(marker, DELETED_MARKER_LENGTH)) continue;
                const int16_t locked = ut_rec_lock(record + i, handle);
                if (locked == SR_OK) {
                    g_last_found = {handle, record + i, false};
                    return record + i;
                }
                if (locked != SR_LOCKED) return -locked;
                *passed_held = true;
            }
        }
        record += count;
        run = per_block;
    }
}

}  // namespace

int32_t ut_rec_find_free(const FileHeader* header, int16_t handle) {
    // A free record is held only for moments (a reader making sure that a record is let go, a
    // list testing one): while one was passed by, the scan is made again after a pause, twice
    // as long each time, for about a second in all, before the file counts as full. Pausing
    // rather than scanning on leaves the processor to the station that holds it.
    for (int pause_ms = 1;; pause_ms *= 2) {
        bool passed_held = false;
        const int32_t found = scan_for_free(*header, handle, &passed_held);
        if (found != 0) return found;
        if (!passed_held || pause_ms > HELD_FREE_PAUSE_LIMIT_MS) break;
        dos::pause_milliseconds(pause_ms);
    }
    ut_rec_error(MSG_FILE_FULL, handle);
    return -MSG_FILE_FULL;
}

int32_t ut_rec_next_free_after(const FileHeader& header, int32_t added, int16_t handle) {
    if (header.in_use == header.highest_used) return header.highest_used + 1;
    const bool from_freed = g_last_found.handle == handle && g_last_found.record == added && g_last_found.from_freed;
    // The scan took the first free record from the start: none lies between. A record taken
    // from the freed list says nothing of those below it, so the next free stays where it was.
    return from_freed ? header.next_free : added + 1;
}

void ut_rec_forget_freed(int16_t handle) { g_freed.erase(handle); }

void ut_rec_note_freed(int32_t record, int16_t handle) {
    std::vector<int32_t>& freed = g_freed[handle];
    if (std::find(freed.begin(), freed.end(), record) != freed.end()) return;
    if (freed.size() == FREED_KEPT) freed.erase(freed.begin());
    freed.push_back(record);
}

int16_t ut_rec_error(int16_t error, int16_t handle) {
    ut_msg_show(LOC_RECORD, error, ut_dict_file_name(handle));
    return error;
}

namespace {

// Capacity less records in use, none when a damaged header counts more in use than it holds
// (or a capacity or count below 0): such a file takes no more records.
int32_t free_in(const FileHeader& header) {
    if (header.capacity < 0 || header.in_use < 0 || header.in_use > header.capacity) return 0;
    return header.capacity - header.in_use;
}

}  // namespace

int16_t ut_rec_free_count(int32_t* count, int16_t handle, int32_t wanted) {
    FileHeader header{};
    int16_t result = ut_rec_read_header_held(&header, handle);
    if (result == SR_OK && free_in(header) < wanted) {
        result = ut_rec_lock_wait(0, handle);
        if (result != SR_OK) return ut_rec_error(result, handle);
        result = ut_rec_read_header_held(&header, handle);
        ut_rec_unlock(0, handle);
    }
    if (result != SR_OK) return result;
    *count = free_in(header);
    return SR_OK;
}
