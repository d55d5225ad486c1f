// Locking, header and node transfer of the key index operations. Everything goes through the
// service dispatcher, record number x node size being the position of a node. Transfers skip
// the check for other stations' region locks: they happen under this handle's lock of
// record 0, which guards the whole index, and no station locks a node, so the check could
// never find anything and would cost a system call per node. Reads take their bytes from the
// file's shared mapping where there is one (a local file system): an index file keeps its
// length while it is open, and the mapping shows every write of every station at once.
#include "data/key_index_work.h"

#include <cstring>

#include "data/key_index.h"
#include "data/key_journal.h"
#include "sys/memory.h"
#include "sys/service.h"

namespace tmar {

namespace {

void unlock_header(const KeyWork& work) { ki_unlock_header(work.handle, work.node_size); }

int buffer_size(const KeyWork& work) { return work.node_size + 2 * work.key_length() + 8; }

}  // namespace

int16_t ki_wait_for_header(int16_t handle, int16_t node_size) {
    const int16_t result = ut_svc_lock_wait(0, node_size, handle);
    if (result == SR_OK) ki_journal_recover(handle, node_size);
    return result;
}

void ki_unlock_header(int16_t handle, int16_t node_size) {
    ut_service(SVC_UNLOCK, {.record = 0, .length = node_size, .handle = handle});
}

int16_t ki_lock_header(KeyWork& work, int16_t handle, int16_t node_size) {
    work.handle = handle;
    work.node_size = node_size;
    return ki_wait_for_header(handle, node_size);
}

int16_t ki_read_header_held(KeyWork& work) {
    uint8_t stored[KI_HEADER_SIZE];
    int16_t result = ut_service(SVC_READ, {.buffer = stored, .record = 0, .length = KI_HEADER_SIZE, .handle = work.handle, .unchecked = true, .mapped = true});
    if (result != SR_OK) return result;
    ki_decode_header(stored, work.header);
    return SR_OK;
}

int16_t ki_read_header(KeyWork& work) {
    const int16_t result = ki_read_header_held(work);
    if (result != SR_OK) unlock_header(work);
    return result;
}

int16_t ki_write_header(KeyWork& work, int16_t result) {
    if (work.header_changed) {
        ki_encode_header(work.header);
        const int16_t written = ki_journal_write(work, 0, work.header.stored, KI_HEADER_SIZE);
        if (result == 0) result = written;
    }
    const int16_t made = ki_journal_end(work);
    if (result == 0) result = made;
    if (work.block != nullptr) ut_mem_free(work.block);
    work.block = nullptr;
    return result;
}

int16_t ki_write_header_and_unlock(KeyWork& work, int16_t result) {
    result = ki_write_header(work, result);
    unlock_header(work);
    return result;
}

void ki_take_storage(KeyWork& work, int16_t location) {
    int each = buffer_size(work);
    int32_t total = 3 * each + ki_entry_size(work.key_length()) + work.key_length();
    void* block = total <= UINT16_MAX ? ut_mem_alloc(static_cast<uint16_t>(total)) : nullptr;
    if (block == nullptr) {
        unlock_header(work);
        ut_mem_fail(location, static_cast<int16_t>(total > INT16_MAX ? INT16_MAX : total));
    }
    work.block = static_cast<uint8_t*>(block);
    for (int i = 0; i < 3; ++i) work.buffer[i] = work.block + i * each;
    work.entry = work.block + 3 * each;
    work.candidate = work.entry + ki_entry_size(work.key_length());
}

int16_t ki_read_node(KeyWork& work, int32_t record, uint8_t* buffer) {
    if (record < 1 || record > work.header.capacity) return KEY_DAMAGED;
    int16_t result = ki_journal_read(work, record, buffer, work.node_size);
    if (result != SR_OK) return result;
    // A count above M would lead every later step past the node's entries (a free node, whose
    // count reads FFFFh, is caught here too).
    if (get_be16(buffer + KN_COUNT) > work.max_keys()) return KEY_DAMAGED;
    return SR_OK;
}

int16_t ki_write_node(KeyWork& work, int32_t record, uint8_t* buffer) {
    // Bytes behind the last entry are left from earlier contents of the buffer; clearing them
    // keeps the file free of stale keys.
    KeyNode node{buffer, work.key_length()};
    int used = KN_ENTRIES + node.count() * node.entry_size();
    std::memset(buffer + used, 0, static_cast<size_t>(work.node_size - used));
    return ki_journal_write(work, record, buffer, work.node_size);
}

int16_t ki_write_rotated(KeyWork& work, int level, int32_t neighbour) {
    int16_t result = ki_write_node(work, work.path[level - 1], work.buffer[PARENT]);
    if (result == SR_OK) result = ki_write_node(work, work.path[level], work.buffer[NODE]);
    if (result == SR_OK) result = ki_write_node(work, neighbour, work.buffer[NEIGHBOUR]);
    return result;
}

int16_t ki_write_free_node(KeyWork& work, int32_t record, uint8_t* buffer) {
    std::memset(buffer, FREE_NODE_BYTE, static_cast<size_t>(work.node_size));
    return ki_journal_write(work, record, buffer, work.node_size);
}

int32_t ki_find_free_node(KeyWork& work, uint8_t* scratch) {
    const KeyIndexHeader& header = work.header;
    if (header.in_use >= header.capacity) return -KEY_NO_FREE_NODE;
    int32_t start = header.free_hint;
    if (start < 1 || start > header.capacity) start = 1;
    // From the hint to the capacity, then from 1 up to the hint. The whole record is read, in
    // one transfer at its own position, though only its first bytes are looked at.
    for (int32_t step = 0; step < header.capacity; ++step) {
        int32_t record = start + step;
        if (record > header.capacity) record -= header.capacity;
        // A node the operation took or freed already is seen as it will be written.
        int16_t result = ki_journal_read(work, record, scratch, work.node_size);
        if (result == SR_SHORT) continue;  // beyond the end of the file: never free
        if (result != SR_OK) return -result;
        bool free = true;
        for (int i = 0; i < FREE_MARK_SIZE; ++i) free = free && scratch[i] == FREE_NODE_BYTE;
        if (free) return record;
    }
    return -KEY_NO_FREE_NODE;
}

}  // namespace tmar
