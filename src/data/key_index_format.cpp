#include "data/key_index_format.h"

#include <cstring>

#include "data/field.h"
#include "platform/bytes.h"

namespace tmar {

void ki_decode_header(const uint8_t* stored, KeyIndexHeader& header) {
    std::memcpy(header.stored, stored, KI_HEADER_SIZE);
    header.free_hint = get_be32s(stored + KI_FREE_HINT);
    header.in_use = get_be32s(stored + KI_IN_USE);
    header.capacity = get_be32s(stored + KI_CAPACITY);
    header.root = get_be32s(stored + KI_ROOT);
    header.height = get_be16s(stored + KI_HEIGHT);
    header.key_length = get_be16s(stored + KI_KEY_LENGTH);
    header.max_keys = get_be16s(stored + KI_MAX_KEYS);
    header.max_height = get_be16s(stored + KI_MAX_HEIGHT);
    header.damaged = stored[KI_DAMAGED] == KI_DAMAGED_MARK;
}

void ki_encode_header(KeyIndexHeader& header) {
    uint8_t* stored = header.stored;
    put_be32s(stored + KI_FREE_HINT, header.free_hint);
    put_be32s(stored + KI_IN_USE, header.in_use);
    put_be32s(stored + KI_CAPACITY, header.capacity);
    put_be32s(stored + KI_ROOT, header.root);
    put_be16s(stored + KI_HEIGHT, header.height);
    put_be16s(stored + KI_KEY_LENGTH, header.key_length);
    put_be16s(stored + KI_MAX_KEYS, header.max_keys);
    put_be16s(stored + KI_MAX_HEIGHT, header.max_height);
    // A flag that was clear is left as it was stored (blank, NUL, "N"); only marking changes it.
    if (header.damaged) stored[KI_DAMAGED] = KI_DAMAGED_MARK;
}

bool ki_header_shape_ok(const KeyIndexHeader& header, int node_size) {
    if (node_size < KI_HEADER_SIZE) return false;
    if (header.key_length < KEY_RECORD_NUMBER_SIZE) return false;
    // Callers hold keys in buffers of KEY_MAX_LENGTH bytes; a longer key would be copied past them.
    if (header.key_length > KEY_MAX_LENGTH) return false;
    if (header.max_keys < 2 || header.max_keys % 2 != 0) return false;
    if (ki_node_bytes(header.key_length, header.max_keys) > node_size) return false;
    // Node positions are record number x node size in 32 bits.
    if (header.capacity < 0 || (int64_t{header.capacity} + 1) * node_size > INT32_MAX) return false;
    // The count goes up and down by one with each node taken and freed.
    if (header.in_use < 0 || header.in_use > header.capacity) return false;
    if (header.height < 0 || header.height > header.max_height || header.height > KI_LEVEL_LIMIT)
        return false;
    if (header.height == 0) return true;
    return header.root >= 1 && header.root <= header.capacity;
}

}  // namespace tmar
