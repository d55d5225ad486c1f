// Setting up an empty key index file: the header in record 0 and every node record free. The
// installation builder, the rebuilding of an index and the tests make their index files so.
#pragma once

#include <cstdint>

struct KeyIndexShape {
    int16_t node_size;   // R, the record length of the index file in the dictionary
    int16_t key_length;  // K, including the trailing 4-byte record number
    int16_t max_keys;    // M, even, with 6 + M x (K + 4) <= R
    int16_t max_height;
    int32_t capacity;    // node records 1..capacity
};

// The largest even M whose nodes fit records of `node_size` bytes (0 when not even 2 fit).
int16_t ut_key_max_keys(int16_t node_size, int16_t key_length);

// Nodes a tree of `keys` keys may need at most, every node but the root filled to the minimum,
// with room for the splits and new root of one more key.
int32_t ut_key_capacity_for(int32_t keys, int16_t max_keys);

// Writes the empty index over the file open on `handle` (from its start): 0, SR_UNKNOWN when
// the shape cannot make an index, or the service result of a failed write.
int16_t ut_key_format(int16_t handle, const KeyIndexShape& shape);
