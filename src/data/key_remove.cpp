// Removing a key: descend to a leaf, noting where the key was met and its successor (the
// first greater key of the leaf below it). A key of an inner node is replaced by its successor,
// which is then removed from the leaf instead. A node left with fewer than M/2 keys merges
// with a neighbour holding exactly M/2 (taking the dividing key down from the parent, which
// may in turn run short) or borrows one entry from a neighbour through the parent.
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

// What a rebalancing step left to do.
constexpr int16_t LEVEL_DONE = -1;
constexpr int16_t PARENT_SHORT = -2;

struct Found {
    int level = -1;      // where the key was met, -1 when nowhere
    int entry = 0;
    int successor = -1;  // level whose node gave the successor (copied into work.candidate)
};

// Descends to the leaf (left in the NODE buffer), recording the path and neighbours. The
// buffers trade places at every level, so the leaf's parent is left in the PARENT buffer.
int16_t descend(KeyWork& work, const uint8_t* key, Found& found) {
    int height = work.header.height;
    int32_t record = work.header.root;
    for (int level = 0; level < height; ++level) {
        int16_t result = ki_read_node(work, record, work.buffer[NODE]);
        if (result != SR_OK) return result;
        KeyNode node = work.node(NODE);
        int n = node.count();
        int u = node.upper_bound(key);
        if (u > 0 && ki_compare(node.key(u - 1), key, work.key_length()) == 0) {
            found.level = level;
            found.entry = u - 1;
        }
        if (u < n) {
            std::memcpy(work.candidate, node.key(u), static_cast<size_t>(work.key_length()));
            found.successor = level;
        }
        work.path[level] = record;
        work.child[level] = static_cast<int16_t>(u);
        if (level + 1 < height) {
            work.left[level + 1] = u > 0 ? node.pointer(u - 1) : 0;
            work.right[level + 1] = u < n ? node.pointer(u + 1) : 0;
            record = node.pointer(u);
            std::swap(work.buffer[NODE], work.buffer[PARENT]);
        }
    }
    return SR_OK;
}

void count_freed(KeyWork& work, int32_t record) {
    work.header.free_hint = record;
    work.header.in_use -= 1;
    work.header_changed = true;
}

// Merges two neighbours under the PARENT: the left part takes the dividing key (parent entry
// `divider`) over the right part's P0, then all the right part's entries; the right part is
// freed. When the parent is a root of one key, the merged node becomes the root instead.
int16_t merge(KeyWork& work, int level, int left_buffer, int32_t left_record, int right_buffer,
              int32_t right_record, int divider) {
    KeyNode left = work.node(left_buffer);
    KeyNode right = work.node(right_buffer);
    KeyNode parent = work.node(PARENT);
    int key_length = work.key_length();
    std::memcpy(work.entry, parent.key(divider), static_cast<size_t>(key_length));
    put_be32s(work.entry + key_length, right.pointer(0));
    left.append_entries(work.entry, 1);
    left.append_entries(right.entry(0), right.count());
    int16_t result = ki_write_node(work, left_record, left.bytes);
    if (result == SR_OK) result = ki_write_free_node(work, right_record, right.bytes);
    if (result != SR_OK) return result;
    count_freed(work, right_record);

    if (level - 1 == 0 && parent.count() == 1) {
        int32_t old_root = work.path[0];
        result = ki_write_free_node(work, old_root, parent.bytes);
        if (result != SR_OK) return result;
        work.header.root = left_record;
        work.header.height -= 1;
        count_freed(work, old_root);
        return LEVEL_DONE;
    }
    parent.remove_entry(divider);
    return PARENT_SHORT;
}

// Moves the right neighbour's first entry through the parent to the end of the node.
int16_t borrow_from_right(KeyWork& work, int level) {
    KeyNode node = work.node(NODE);
    KeyNode parent = work.node(PARENT);
    KeyNode right = work.node(NEIGHBOUR);
    ki_shift_left(parent, work.child[level - 1], node, right, work.entry);
    int16_t result = ki_write_rotated(work, level, work.right[level]);
    return result == SR_OK ? LEVEL_DONE : result;
}

// Moves the left neighbour's last entry through the parent to the front of the node.
int16_t borrow_from_left(KeyWork& work, int level) {
    KeyNode node = work.node(NODE);
    KeyNode parent = work.node(PARENT);
    KeyNode left = work.node(NEIGHBOUR);
    ki_shift_right(parent, work.child[level - 1] - 1, left, node, work.entry);
    int16_t result = ki_write_rotated(work, level, work.left[level]);
    return result == SR_OK ? LEVEL_DONE : result;
}

// Reads a neighbour into the NEIGHBOUR buffer. Every node but the root holds at least M/2 keys;
// one holding fewer cannot give an entry away.
int16_t read_neighbour(KeyWork& work, int32_t record) {
    int16_t result = ki_read_node(work, record, work.buffer[NEIGHBOUR]);
    if (result == SR_OK && work.node(NEIGHBOUR).count() < work.max_keys() / 2) return KEY_DAMAGED;
    return result;
}

// The NODE at `level` (not the root) holds fewer than M/2 keys; PARENT holds its parent.
// A right neighbour of exactly M/2 keys is merged in; else a left one of exactly M/2 takes the
// node in; else the node borrows from the right neighbour when there is one, or the left.
int16_t rebalance(KeyWork& work, int level) {
    int half = work.max_keys() / 2;
    int c = work.child[level - 1];
    int32_t left = work.left[level];
    int32_t right = work.right[level];
    if (left == 0 && right == 0) return KEY_DAMAGED;
    int16_t result;
    if (right != 0) {
        if ((result = read_neighbour(work, right)) != SR_OK) return result;
        if (work.node(NEIGHBOUR).count() == half)
            return merge(work, level, NODE, work.path[level], NEIGHBOUR, right, c);
    }
    if (left != 0) {
        if ((result = read_neighbour(work, left)) != SR_OK) return result;
        if (work.node(NEIGHBOUR).count() == half)
            return merge(work, level, NEIGHBOUR, left, NODE, work.path[level], c - 1);
        if (right == 0) return borrow_from_left(work, level);
        // The left neighbour was only looked at: the right one lends.
        if ((result = read_neighbour(work, right)) != SR_OK) return result;
    }
    return borrow_from_right(work, level);
}

int16_t remove(KeyWork& work, const uint8_t* key) {
    if (work.header.height == 0) return KEY_NOT_PRESENT;
    Found found;
    int16_t result = descend(work, key, found);
    if (result != SR_OK) return result;
    if (found.level < 0) return KEY_NOT_PRESENT;

    int leaf = work.header.height - 1;
    int entry = found.entry;
    int parent_level = leaf - 1;  // the level whose node the PARENT buffer holds (-1: none)
    if (found.level < leaf) {
        // The successor lies in the leaf reached through the key's right subtree.
        if (found.successor != leaf) return KEY_DAMAGED;
        if (found.level != parent_level) {
            result = ki_read_node(work, work.path[found.level], work.buffer[PARENT]);
            if (result != SR_OK) return result;
            parent_level = found.level;
        }
        std::memcpy(work.node(PARENT).key(found.entry), work.candidate, static_cast<size_t>(work.key_length()));
        result = ki_write_node(work, work.path[found.level], work.buffer[PARENT]);
        if (result != SR_OK) return result;
        entry = work.child[leaf];
    }
    work.node(NODE).remove_entry(entry);

    for (int level = leaf;; --level) {
        int n = work.node(NODE).count();
        if (n >= work.max_keys() / 2 || (level == 0 && n > 0))
            return ki_write_node(work, work.path[level], work.buffer[NODE]);
        if (level == 0) {
            // Only a root leaf runs empty: a root above leaves gives way to its merged child.
            if (work.header.height != 1) return KEY_DAMAGED;
            result = ki_write_free_node(work, work.path[0], work.buffer[NODE]);
            if (result != SR_OK) return result;
            work.header.root = 0;
            work.header.height = 0;
            work.header.free_hint = 1;
            work.header.in_use -= 1;
            work.header_changed = true;
            return SR_OK;
        }
        if (parent_level != level - 1) {
            result = ki_read_node(work, work.path[level - 1], work.buffer[PARENT]);
            if (result != SR_OK) return result;
        }
        result = rebalance(work, level);
        if (result == LEVEL_DONE) return SR_OK;
        if (result != PARENT_SHORT) return result;
        std::swap(work.buffer[NODE], work.buffer[PARENT]);
        parent_level = -1;
    }
}

}  // namespace

int16_t ki_remove_held(KeyWork& work, const uint8_t* key) {
    int16_t result = SR_OK;
    // An index marked damaged refuses every update until it is rebuilt.
    if (work.header.damaged) return ki_write_header(work, KEY_DAMAGED);
    if (!ki_header_shape_ok(work.header, work.node_size)) {
        result = KEY_DAMAGED;
    } else {
        ki_take_storage(work, LOC_KEY_REMOVE);
        ki_journal_begin(work, KEY_JOURNAL_REMOVE, key);
        result = remove(work, key);
    }
    if (result != SR_OK && result != KEY_NOT_PRESENT) {
        work.header.damaged = true;
        work.header_changed = true;
    }
    return ki_write_header(work, result);
}

int16_t ki_remove(const void* key, int16_t handle, int16_t node_size) {
    KeyWork work;
    int16_t result = ki_lock_header(work, handle, node_size);
    if (result == SR_OK) result = ki_read_header(work);
    if (result != SR_OK) return result;
    result = ki_remove_held(work, static_cast<const uint8_t*>(key));
    ki_unlock_header(handle, node_size);
    // Shown once the other stations can go on, as for an add; a key that is not there is the
    // caller's to report.
    if (result != SR_OK && result != KEY_NOT_PRESENT) ut_msg_show(LOC_KEY_REMOVE, result);
    return result;
}

}  // namespace tmar
