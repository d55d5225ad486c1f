// What one key index operation works with between taking the header lock and releasing it:
// the header, three node buffers and the path from the root. Only the operations of
// key_find.cpp, key_add.cpp and key_remove.cpp use it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/key_index_format.h"
#include "data/key_index_node.h"

namespace tmar {

// The roles of the three node buffers while a level is worked on: the node itself, its parent
// and a neighbour (or a new node).
constexpr int NODE = 0;
constexpr int PARENT = 1;
constexpr int NEIGHBOUR = 2;

struct KeyWork {
    int16_t handle = -1;
    int16_t node_size = 0;
    KeyIndexHeader header{};
    bool header_changed = false;

    // Node buffers (each R + 2K + 8 bytes), one entry (K + 4) and one key (K) from the pool.
    uint8_t* block = nullptr;
    uint8_t* buffer[3] = {};
    uint8_t* entry = nullptr;
    uint8_t* candidate = nullptr;

    // Per level from the root (level 0): the node's record number, the entry index taken in it
    // (the child followed is pointer child[level]), and the node's neighbours under its parent
    // (0 = none).
    int32_t path[KI_LEVEL_LIMIT + 1] = {};
    int16_t child[KI_LEVEL_LIMIT + 1] = {};
    int32_t left[KI_LEVEL_LIMIT + 1] = {};
    int32_t right[KI_LEVEL_LIMIT + 1] = {};

    // The operation's writes kept in the recovery log (key_journal.h); the slot is this
    // process's own unless a dead station's operation is done again in its slot.
    int journal_slot = -1;
    uint8_t* journal_entry = nullptr;
    uint8_t* journal_area = nullptr;
    size_t journal_used = 0;

    int key_length() const { return header.key_length; }
    int max_keys() const { return header.max_keys; }
    KeyNode node(int which) const { return KeyNode{buffer[which], header.key_length}; }
};

// The three operations for an index file whose records are `node_size` bytes.
int32_t ki_find(void* key, int16_t compare_length, int16_t mode, int16_t handle, int16_t node_size);
int16_t ki_add(const void* key, int16_t handle, int16_t node_size);
int16_t ki_remove(const void* key, int16_t handle, int16_t node_size);
// An add or remove while this station holds the header lock of `work` (handle and node size
// set, header read): the key added or removed and the header written back; the lock stays.
// A failure marks the index damaged and is returned, not shown: the caller shows it once the
// lock is let go.
int16_t ki_add_held(KeyWork& work, const uint8_t* key);
int16_t ki_remove_held(KeyWork& work, const uint8_t* key);

// Locks record 0 of an index file, waiting while another station holds it: 0 or the service
// result of a failure other than the wait. A dead station's cut operation on the index is
// finished before it returns. ki_unlock_header releases it.
int16_t ki_wait_for_header(int16_t handle, int16_t node_size);
void ki_unlock_header(int16_t handle, int16_t node_size);
// The same for one operation, which remembers the handle and node size.
int16_t ki_lock_header(KeyWork& work, int16_t handle, int16_t node_size);
// Reads the header under the lock: 0, or the service result after unlocking record 0.
int16_t ki_read_header(KeyWork& work);
// The same, record 0 staying held.
int16_t ki_read_header_held(KeyWork& work);
// Writes the header back when it changed (a failure is returned when `result` was 0), makes
// the operation's kept writes and releases the working storage. Returns the operation's result.
int16_t ki_write_header(KeyWork& work, int16_t result);
// The same, then record 0 unlocked.
int16_t ki_write_header_and_unlock(KeyWork& work, int16_t result);
// Takes the working storage from the memory pool; running out is the fatal stop at `location`.
void ki_take_storage(KeyWork& work, int16_t location);

// Reads node `record` into a node buffer: 0; KEY_DAMAGED when the record number lies outside
// 1..capacity or the node claims more than M keys; or the service result.
int16_t ki_read_node(KeyWork& work, int32_t record, uint8_t* buffer);
int16_t ki_write_node(KeyWork& work, int32_t record, uint8_t* buffer);
// Writes the three nodes an entry moved between through the parent: the parent of `level`,
// the node at `level` and its neighbour `neighbour`, from their buffers.
int16_t ki_write_rotated(KeyWork& work, int level, int32_t neighbour);
// Writes the record as a free node (all FFh), using `buffer` to build it.
int16_t ki_write_free_node(KeyWork& work, int32_t record, uint8_t* buffer);
// Finds a free node record from the header's hint on, wrapping once: its record number, or
// minus KEY_NO_FREE_NODE / minus a service result. `scratch` is a node buffer it may overwrite.
int32_t ki_find_free_node(KeyWork& work, uint8_t* scratch);

}  // namespace tmar
