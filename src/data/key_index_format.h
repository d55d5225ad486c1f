// The stored form of a key index file. An index is a B-tree of fixed-size node records kept in
// an ordinary record file: record 0 carries the header in its first 32 bytes, records 1 to the
// capacity are nodes, and a node record that is not part of the tree is filled with FFh bytes
// (the deleted-record pattern of the data files). Every integer is stored most significant
// byte first. The record length R of the file (its node size) comes from the data dictionary.
#pragma once

#include <cstdint>

namespace tmar {

// Header, record 0.
constexpr int KI_HEADER_SIZE = 32;
constexpr int KI_FREE_HINT = 0;    // 4: record number where the search for a free node starts
constexpr int KI_IN_USE = 4;       // 4: number of nodes in use
constexpr int KI_CAPACITY = 8;     // 4: number of node records in the file
constexpr int KI_ROOT = 16;        // 4: record number of the root node, 0 = empty tree
constexpr int KI_HEIGHT = 20;      // 2: number of node levels, 0 = empty tree
constexpr int KI_KEY_LENGTH = 22;  // 2: K, key length including the trailing record number
constexpr int KI_MAX_KEYS = 24;    // 2: M, maximum keys per node (even)
constexpr int KI_MAX_HEIGHT = 26;  // 2: the height the tree may reach
constexpr int KI_DAMAGED = 28;     // 1: KI_DAMAGED_MARK = must be rebuilt
constexpr char KI_DAMAGED_MARK = 'Y';

// Node: the key count n, then P0, then n entries of (key Ki, pointer Pi). Pi is the record
// number of the child holding the keys between Ki and Ki+1; every pointer of a leaf is 0.
constexpr int KN_COUNT = 0;          // 2
constexpr int KN_FIRST_POINTER = 2;  // 4: P0
constexpr int KN_ENTRIES = 6;        // entry i (0-based) at KN_ENTRIES + i * (K + 4)
constexpr int KN_POINTER_SIZE = 4;

// Every key ends with the record number of the data record it stands for, so keys are unique
// and a found key names its record.
constexpr int KEY_RECORD_NUMBER_SIZE = 4;

// A node record whose first FREE_MARK_SIZE bytes are FREE_NODE_BYTE is free.
constexpr uint8_t FREE_NODE_BYTE = 0xFF;
constexpr int FREE_MARK_SIZE = 6;

// A tree whose every node but the root holds at least one key and two children has fewer
// than 2^32 leaves below height 33; a header claiming more levels cannot describe a tree.
constexpr int KI_LEVEL_LIMIT = 32;

// The header in the machine's order. `stored` keeps the 32 bytes as read, so the fields these
// operations do not use (offsets 12 and 29-31) are written back unchanged.
struct KeyIndexHeader {
    uint8_t stored[KI_HEADER_SIZE];
    int32_t free_hint;
    int32_t in_use;
    int32_t capacity;
    int32_t root;
    int16_t height;
    int16_t key_length;
    int16_t max_keys;
    int16_t max_height;
    bool damaged;
};

void ki_decode_header(const uint8_t* stored, KeyIndexHeader& header);
// Refreshes header.stored from the fields.
void ki_encode_header(KeyIndexHeader& header);

// Bytes of one node entry and of the smallest record that holds M of them.
constexpr int ki_entry_size(int key_length) { return key_length + KN_POINTER_SIZE; }
constexpr int ki_node_bytes(int key_length, int max_keys) {
    return KN_ENTRIES + max_keys * ki_entry_size(key_length);
}

// True when the header's shape can be worked on with records of `node_size` bytes: a key long
// enough for its record number and no longer than KEY_MAX_LENGTH, an even M of at least 2, M
// entries fitting a node, a height within both its maximum and KI_LEVEL_LIMIT, a root inside
// the file when the tree is not empty, nodes in use from 0 to the capacity. The damaged flag
// is not looked at.
bool ki_header_shape_ok(const KeyIndexHeader& header, int node_size);

}  // namespace tmar
