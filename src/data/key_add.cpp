// Adding a key: descend to the leaf where it belongs, insert it, and when a node overflows
// hand one entry to a neighbour with room (rotating it through the parent) or split the node
// and carry its middle key up, building a new root above the old one when the split reaches it.
#include <cstring>
#include <utility>

#include "data/key_index.h"
#include "data/key_index_work.h"
#include "data/key_journal.h"
#include "sys/message_sink.h"
#include "sys/messages.h"
#include "sys/service.h"

namespace tmar {
namespace {

constexpr int16_t NOT_ROTATED = -1;

// Descends from the root to the leaf, recording the path. The leaf is left in the NODE buffer
// and its parent (for a tree of two levels or more) in the PARENT buffer: the buffers trade
// places at every level, so an overflowing leaf need not read its parent again.
int16_t descend(KeyWork& work, const uint8_t* key) {
    int height = work.header.height;
    int32_t record = work.header.root;
    for (int level = 0; level < height; ++level) {
        int16_t result = ki_read_node(work, record, work.buffer[NODE]);
        if (result != SR_OK) return result;
        KeyNode node = work.node(NODE);
        int j = node.lower_bound(key);
        work.path[level] = record;
        work.child[level] = static_cast<int16_t>(j);
        if (level + 1 < height) {
            work.left[level + 1] = j > 0 ? node.pointer(j - 1) : 0;
            work.right[level + 1] = j < node.count() ? node.pointer(j + 1) : 0;
            record = node.pointer(j);
            std::swap(work.buffer[NODE], work.buffer[PARENT]);
        }
    }
    return SR_OK;
}

// The overflowing NODE at `level` gives its first entry to its left neighbour, or its last to
// its right neighbour, when one of them holds fewer than M keys. PARENT holds the parent.
int16_t rotate(KeyWork& work, int level) {
    KeyNode node = work.node(NODE);
    KeyNode parent = work.node(PARENT);
    KeyNode neighbour = work.node(NEIGHBOUR);
    int j = work.child[level - 1];

    if (work.left[level] != 0) {
        int16_t result = ki_read_node(work, work.left[level], neighbour.bytes);
        if (result != SR_OK) return result;
        if (neighbour.count() < work.max_keys()) {
            ki_shift_left(parent, j - 1, neighbour, node, work.entry);
            return ki_write_rotated(work, level, work.left[level]);
        }
    }
    if (work.right[level] != 0) {
        int16_t result = ki_read_node(work, work.right[level], neighbour.bytes);
        if (result != SR_OK) return result;
        if (neighbour.count() < work.max_keys()) {
            ki_shift_right(parent, j, node, neighbour, work.entry);
            return ki_write_rotated(work, level, work.right[level]);
        }
    }
    return NOT_ROTATED;
}

// Splits the overflowing NODE (M + 1 keys) at `level` into itself and a new node built in the
// NEIGHBOUR buffer; the middle key, pointing at the new node, is left in work.entry.
int16_t split(KeyWork& work, int level) {
    int32_t fresh = ki_find_free_node(work, work.buffer[NEIGHBOUR]);
    if (fresh < 0) return static_cast<int16_t>(-fresh);
    KeyNode node = work.node(NODE);
    KeyNode right = work.node(NEIGHBOUR);
    int key_length = work.key_length();
    int keep = (work.max_keys() + 1) / 2;
    int moved = node.count() - keep - 1;

    std::memcpy(work.entry, node.key(keep), static_cast<size_t>(key_length));
    put_be32s(work.entry + key_length, fresh);
    right.clear(node.pointer(keep + 1));
    right.append_entries(node.entry(keep + 1), moved);
    node.set_count(keep);

    int16_t result = ki_write_node(work, work.path[level], node.bytes);
    if (result == SR_OK) result = ki_write_node(work, fresh, right.bytes);
    if (result != SR_OK) return result;
    work.header.free_hint += 1;
    work.header.in_use += 1;
    work.header_changed = true;
    return SR_OK;
}

// A new root above the old one (0 for an empty tree) holding the one entry in work.entry.
int16_t grow(KeyWork& work) {
    int32_t fresh = ki_find_free_node(work, work.buffer[NEIGHBOUR]);
    if (fresh < 0) return static_cast<int16_t>(-fresh);
    KeyNode root = work.node(NEIGHBOUR);
    root.clear(work.header.root);
    root.append_entries(work.entry, 1);
    int16_t result = ki_write_node(work, fresh, root.bytes);
    if (result != SR_OK) return result;
    KeyIndexHeader& header = work.header;
    header.free_hint = fresh + 1;
    header.in_use += 1;
    header.root = fresh;
    header.height += 1;
    work.header_changed = true;
    // The tree stays usable, but a taller tree than the index was made for must be rebuilt.
    if (header.height > header.max_height) return KEY_DAMAGED;
    return SR_OK;
}

int16_t add(KeyWork& work, const uint8_t* key) {
    int key_length = work.key_length();
    std::memcpy(work.entry, key, static_cast<size_t>(key_length));
    put_be32s(work.entry + key_length, 0);
    if (work.header.height == 0) return grow(work);

    int16_t result = descend(work, key);
    if (result != SR_OK) return result;
    int level = work.header.height - 1;
    work.node(NODE).insert_entry(work.child[level], work.entry);
    bool parent_in_buffer = level > 0;
    for (;; --level) {
        if (work.node(NODE).count() <= work.max_keys()) return ki_write_node(work, work.path[level], work.buffer[NODE]);
        if (level > 0) {
            if (!parent_in_buffer) result = ki_read_node(work, work.path[level - 1], work.buffer[PARENT]);
            if (result != SR_OK) return result;
            parent_in_buffer = false;
            result = rotate(work, level);
            if (result != NOT_ROTATED) return result;
        }
        result = split(work, level);
        if (result != SR_OK) return result;
        if (level == 0) return grow(work);
        // The parent takes the middle key and becomes the node worked on.
        work.node(PARENT).insert_entry(work.child[level - 1], work.entry);
        std::swap(work.buffer[NODE], work.buffer[PARENT]);
    }
}

}  // namespace

int16_t ki_add_held(KeyWork& work, const uint8_t* key) {
    int16_t result = SR_OK;
    // An index marked damaged refuses every update until it is rebuilt.
    if (work.header.damaged) return ki_write_header(work, KEY_DAMAGED);
    if (!ki_header_shape_ok(work.header, work.node_size)) {
        result = KEY_DAMAGED;
    } else {
        ki_take_storage(work, LOC_KEY_ADD);
        ki_journal_begin(work, KEY_JOURNAL_ADD, key);
        result = add(work, key);
    }
    if (result != SR_OK) {
        work.header.damaged = true;
        work.header_changed = true;
    }
    return ki_write_header(work, result);
}

int16_t ki_add(const void* key, int16_t handle, int16_t node_size) {
    KeyWork work;
    int16_t result = ki_lock_header(work, handle, node_size);
    if (result != SR_OK) return result;
    result = ki_read_header(work);
    // A header that cannot be read is reported once the other stations can go on.
    if (result != SR_OK) return ut_msg_show(LOC_KEY_ADD, result);
    result = ki_add_held(work, static_cast<const uint8_t*>(key));
    ki_unlock_header(handle, node_size);
    // Shown once the other stations can go on: a message window waits for the operator. Each
    // refusal of an index marked damaged is shown too, or the operator would go on posting
    // records that the index leaves out.
    if (result != SR_OK) ut_msg_show(LOC_KEY_ADD, result);
    return result;
}

}  // namespace tmar
