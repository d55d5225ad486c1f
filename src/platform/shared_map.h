// A file mapped into memory and shared with every other process that maps it: the stations'
// recovery log. A store into the mapping is in the machine's file cache the moment it is made,
// so what a station wrote there survives its kill without a system call per entry, and the
// other stations of the machine read it as it stands.
//
// Each slot of the log has a byte lock of its own beyond the mapped bytes, held through the
// mapping's own open file description for as long as a process owns the slot: the kernel
// drops it the moment the process dies, so a held byte tells a live owner from a dead one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dos {

struct SharedMapping {
    uint8_t* bytes = nullptr;
    size_t length = 0;
    int descriptor = -1;
    uint64_t file_id = 0;  // device and inode: the same file under another name is the same log
};

enum class WhenMissing { CREATE, FAIL };
// Opens the host file (creating it with `length` zero bytes when missing and asked to, growing
// it when shorter) and maps `length` bytes of it. False when any step fails, and for a file on
// a network file system; nothing is left open.
bool map_shared(const std::string& host_path, size_t length, WhenMissing missing, SharedMapping* mapping);
void unmap_shared(SharedMapping* mapping);

// Byte locks at `lock_offset` (beyond the mapped bytes), through the mapping's descriptor.
bool try_lock_owner_byte(const SharedMapping& mapping, int64_t lock_offset);
void unlock_owner_byte(const SharedMapping& mapping, int64_t lock_offset);
// The same, waiting in the kernel while another process holds it; false on a failure.
bool lock_owner_byte_wait(const SharedMapping& mapping, int64_t lock_offset);
// True when another open file description holds the byte (its owner is alive).
bool owner_byte_held_elsewhere(const SharedMapping& mapping, int64_t lock_offset);

// `forget` runs in the child of every fork: a child must not write into its parent's slot.
void forget_mappings_after_fork(void (*forget)());

// The host directory (with its trailing "/") of the file open on the DOS handle; empty when
// the handle has no host file.
std::string host_directory_of(int16_t handle);

}  // namespace dos
