// Searching a key index: one descent from the root to a leaf, remembering at every level the
// closest key met so far in the direction of the search.
#include <algorithm>
#include <cstring>

#include "data/key_index.h"
#include "data/key_index_work.h"
#include "sys/messages.h"
#include "sys/service.h"

namespace tmar {
namespace {

// Follows the search key through one node: remembers a closer key in `result` and sets `next`
// to the pointer to descend into. True when mode KEY_EXACT met the key itself.
bool search_node(const KeyNode& node, const uint8_t* search, int16_t mode, uint8_t* result, int32_t& next) {
    int n = node.count();
    size_t size = static_cast<size_t>(node.key_length);
    if (mode < 0) {
        // Every key smaller than the search key is passed; the last of them is the closest.
        int i = node.lower_bound(search);
        if (i > 0) std::memcpy(result, node.key(i - 1), size);
        next = node.pointer(i);
        return false;
    }
    int i = mode == KEY_EXACT ? node.lower_bound(search) : node.upper_bound(search);
    next = node.pointer(i);
    if (i == n) return false;
    std::memcpy(result, node.key(i), size);
    return mode == KEY_EXACT && ki_compare(node.key(i), search, node.key_length) == 0;
}

}  // namespace

int32_t ki_find(void* key_buffer, int16_t compare_length, int16_t mode, int16_t handle, int16_t node_size) {
    KeyWork work;
    int16_t result = ki_lock_header(work, handle, node_size);
    if (result == SR_OK) result = ki_read_header(work);
    if (result != SR_OK) return -result;
    const KeyIndexHeader& header = work.header;
    if (header.height == 0) {
        ki_write_header_and_unlock(work, 0);
        return KEY_FIND_NONE;
    }
    if (header.damaged || header.root < 1 || !ki_header_shape_ok(header, node_size)) {
        ki_write_header_and_unlock(work, 0);
        return KEY_FIND_DAMAGED;
    }
    ki_take_storage(work, LOC_KEY_FIND);

    int key_length = header.key_length;
    int length = std::clamp<int>(compare_length, 0, key_length);
    auto* key = static_cast<uint8_t*>(key_buffer);
    std::memset(key + length, 0, static_cast<size_t>(key_length - length));
    uint8_t* found = work.candidate;
    std::memset(found, 0, static_cast<size_t>(key_length));

    // The descent takes exactly one node per level, so a pointer that leads back up the tree
    // cannot keep it going; only leaves carry pointers of 0.
    int32_t outcome = 0;
    int32_t record = header.root;
    for (int level = 0; level < header.height; ++level) {
        int16_t read = ki_read_node(work, record, work.buffer[0]);
        if (read != SR_OK) {
            outcome = read == KEY_DAMAGED ? KEY_FIND_DAMAGED : -read;
            break;
        }
        if (search_node(work.node(0), key, mode, found, record)) break;
        if (record == 0 && level + 1 < header.height) {
            outcome = KEY_FIND_DAMAGED;
            break;
        }
    }
    if (outcome == 0) {
        int32_t number = get_be32s(found + key_length - KEY_RECORD_NUMBER_SIZE);
        bool differs = mode == KEY_EXACT && std::memcmp(found, key, static_cast<size_t>(length)) != 0;
        std::memcpy(key, found, static_cast<size_t>(key_length));
        outcome = number <= 0 || differs ? KEY_FIND_NONE : number;
    }
    ki_write_header_and_unlock(work, 0);
    return outcome;
}

}  // namespace tmar
