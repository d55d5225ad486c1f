// The LockTable: the record locks of the system kinds whose networks lock by name (6, 7, 8,
// 9, 23). Each lock is a 72-byte descriptor taken from the memory pool; two descriptors are
// the same lock when all their bytes are equal. On this platform every such kind applies the
// lock as a DOS region lock. Kind 8 too: its network would lock for it, but here nothing
// else stands between two stations writing the same record or index node.
#include <cstdio>
#include <cstring>

#include "platform/bytes.h"
#include "platform/dos_error.h"
#include "platform/dos_lock.h"
#include "sys/file_handle_table.h"
#include "sys/memory.h"
#include "sys/service.h"
#include "sys/service_internal.h"
#include "sys/system.h"

namespace {

constexpr int LOCK_SLOTS = 100;
constexpr uint16_t DESCRIPTOR_SIZE = 72;
constexpr int DESCRIPTOR_HANDLE = 0;  // int 16
constexpr int DESCRIPTOR_OFFSET = 2;  // int 32
constexpr int DESCRIPTOR_LENGTH = 6;  // int 16
constexpr int DESCRIPTOR_NAME = 8;    // "%s%s%02d%010ld", NUL-padded to the end
constexpr int DESCRIPTOR_NAME_SIZE = DESCRIPTOR_SIZE - DESCRIPTOR_NAME;

void* g_lock_table[LOCK_SLOTS];

void build_descriptor(uint8_t* descriptor, int16_t handle, int32_t offset, int16_t length) {
    std::memset(descriptor, 0, DESCRIPTOR_SIZE);
    tmar::put_be16s(descriptor + DESCRIPTOR_HANDLE, handle);
    tmar::put_be32s(descriptor + DESCRIPTOR_OFFSET, offset);
    tmar::put_be16s(descriptor + DESCRIPTOR_LENGTH, length);
    // The name is that of the data file open on the handle (its FileHandleTable row).
    const FileHandleRow* row = ut_dict_row(handle);
    const char* application = row != nullptr ? row->application : "";
    const char* company = row != nullptr ? row->company : "";
    const int file_number = row != nullptr ? row->file_number : 0;
    const long record = length != 0 ? static_cast<long>(offset) / length : 0;
    char name[DESCRIPTOR_NAME_SIZE + 1];
    std::snprintf(name, sizeof name, "%.4s%.2s%02d%010ld", application, company, file_number, record);
    std::memcpy(descriptor + DESCRIPTOR_NAME, name, std::strlen(name));
}

int find_lock(const uint8_t* descriptor) {
    for (int slot = 0; slot < LOCK_SLOTS; ++slot) {
        if (g_lock_table[slot] != nullptr && std::memcmp(g_lock_table[slot], descriptor, DESCRIPTOR_SIZE) == 0)
            return slot;
    }
    return -1;
}

void remove_lock(int slot) {
    ut_mem_free(g_lock_table[slot]);
    g_lock_table[slot] = nullptr;
}

}  // namespace

int16_t ut_svc_region_lock(int16_t handle, int32_t offset, int16_t length, int16_t unlock) {
    uint8_t descriptor[DESCRIPTOR_SIZE];
    build_descriptor(descriptor, handle, offset, length);
    const int64_t position = static_cast<uint32_t>(offset);
    const uint16_t count = static_cast<uint16_t>(length);

    if (unlock) {
        const int slot = find_lock(descriptor);
        if (slot >= 0) remove_lock(slot);
        // A failed unlock leaves nothing held that could be released: it counts as done.
        dos::unlock_region(handle, position, count);
        dos::clear_error();
        return 0;
    }

    if (find_lock(descriptor) >= 0) return 0;  // already held
    int slot = 0;
    while (slot < LOCK_SLOTS && g_lock_table[slot] != nullptr) ++slot;
    if (slot == LOCK_SLOTS) {
        dos::set_error(dos::E_DEADLOCK, dos::g_doserrno);
        return -1;
    }
    void* stored = ut_mem_alloc(DESCRIPTOR_SIZE);
    if (stored == nullptr) {
        dos::set_error(dos::E_NOMEM, dos::DE_INSUFFICIENT_MEMORY);
        return -1;
    }
    std::memcpy(stored, descriptor, DESCRIPTOR_SIZE);
    g_lock_table[slot] = stored;

    if (dos::lock_region(handle, position, count) != 0) {
        dos::set_error(dos::E_ACCES, dos::g_doserrno);
        remove_lock(slot);
        return -1;
    }
    dos::clear_error();
    return 0;
}

void svc_locks_handle_closed(int16_t handle) {
    for (int slot = 0; slot < LOCK_SLOTS; ++slot) {
        if (g_lock_table[slot] == nullptr) continue;
        const auto* descriptor = static_cast<const uint8_t*>(g_lock_table[slot]);
        if (tmar::get_be16s(descriptor + DESCRIPTOR_HANDLE) == handle) remove_lock(slot);
    }
}

void ut_svc_release_locks() {
    for (int slot = 0; slot < LOCK_SLOTS; ++slot) {
        if (g_lock_table[slot] == nullptr) continue;
        const auto* descriptor = static_cast<const uint8_t*>(g_lock_table[slot]);
        ut_svc_region_lock(tmar::get_be16s(descriptor + DESCRIPTOR_HANDLE), tmar::get_be32s(descriptor + DESCRIPTOR_OFFSET),
                           tmar::get_be16s(descriptor + DESCRIPTOR_LENGTH), 1);
    }
}

int ut_svc_lock_count() {
    int count = 0;
    for (const void* lock : g_lock_table) count += lock != nullptr;
    return count;
}
