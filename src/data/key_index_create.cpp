/*
 * Sizes a key index and writes an empty one. ut_key_max_keys derives M from the record and key
 * lengths, ut_key_capacity_for turns a key count and M into a number of node records, and
 * ut_key_format stores such figures as record 0 followed by free nodes.
 */
#include "data/key_index_create.h"

#include <cstring>
#include <vector>

#include "data/key_index_format.h"
#include "sys/service.h"

using namespace tmar;

int16_t ut_key_max_keys(int16_t node_size, int16_t key_length) {
    if (key_length < KEY_RECORD_NUMBER_SIZE) return 0;
    // With 512-byte records and 20-byte keys, (512 - 6) / 24 gives 21, rounded down to 20.
    int fits = (node_size - KN_ENTRIES) / ki_entry_size(key_length);
    fits -= fits % 2;
    return static_cast<int16_t>(fits < 2 ? 0 : fits);
}

// max_keys must be at least 2, because half of it is a divisor. For 1000 keys and M = 20 the
// levels come to 101 and 10 nodes; adding 1 + 32 gives 144.
int32_t ut_key_capacity_for(int32_t keys, int16_t max_keys) {
    // Leaves hold at least M/2 keys; each level above has at most 1/(M/2 + 1) as many nodes.
    int64_t half = max_keys / 2;
    int64_t level_nodes = keys / half + 1;
    int64_t total = 0;
    while (level_nodes > 1) {
        total += level_nodes;
        level_nodes = level_nodes / (half + 1) + 1;
    }
    total += 1 + KI_LEVEL_LIMIT;
    return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

int16_t ut_key_format(int16_t handle, const KeyIndexShape& shape) {
    KeyIndexHeader header{};
    header.free_hint = 1;
    header.capacity = shape.capacity;
    header.key_length = shape.key_length;
    header.max_keys = shape.max_keys;
    header.max_height = shape.max_height;
    // Set by hand, since ki_encode_header writes this byte only for a damaged index.
    header.stored[KI_DAMAGED] = 'N';
    ki_encode_header(header);
    // Checked before the first write, so a refused shape leaves the file untouched; it also
    // ensures that the header fits the record and that the division below is not by zero.
    if (!ki_header_shape_ok(header, shape.node_size)) return SR_UNKNOWN;

    size_t node_size = static_cast<size_t>(shape.node_size);
    std::vector<uint8_t> record(node_size, 0);
    std::memcpy(record.data(), header.stored, KI_HEADER_SIZE);
    int16_t result = ut_service(SVC_WRITE, {.buffer = record.data(), .record = 0, .length = shape.node_size, .handle = handle});

    // The free nodes follow record 0, written many at a time at the current position.
    int per_write = INT16_MAX / shape.node_size;
    std::vector<uint8_t> free_nodes(node_size * static_cast<size_t>(per_write), FREE_NODE_BYTE);
    for (int32_t written = 0; result == SR_OK && written < shape.capacity;) {
        int32_t count = shape.capacity - written < per_write ? shape.capacity - written : per_write;
        auto length = static_cast<int16_t>(count * shape.node_size);
        result = ut_service(SVC_WRITE, {.buffer = free_nodes.data(), .record = -1, .length = length, .handle = handle});
        written += count;
    }
    return result;
}
