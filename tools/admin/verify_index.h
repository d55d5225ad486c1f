// Checking a key index file: everything the index operations rely on and keep true. The tests
// run it after every change they make; the administrator's tool runs it over a company's
// index files. It takes the record-0 lock for the whole check, so it sees no update half done.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct IndexCheck {
    std::vector<std::string> problems;  // one line each; empty when the index is sound
    int32_t keys = 0;                   // keys found in the tree
    int32_t nodes = 0;                  // nodes reached from the root
    int16_t height = 0;                 // levels found (all leaves at the same depth)
    bool header_held = false;           // another station held the header past the wait: not checked
    bool ok() const { return problems.empty(); }
};

// Checks the index open on `handle` whose records are `node_size` bytes:
// - the header: key length, an even M that fits the node size, height within its maximum,
//   root inside 1..capacity, the damaged flag clear;
// - every node reached from the root: its count at most M and (but for the root) at least
//   M/2, its keys in strictly ascending order and between the keys that bound it in its
//   parent, its pointers inside 1..capacity (all 0 in leaves), reached only once, every leaf
//   at the header's height;
// - every node record not in the tree carries the free pattern, none in the tree does, and
//   the header's nodes in use equals the nodes in the tree.
// `each_key`, when given, receives every key of the tree in ascending order.
IndexCheck ut_verify_index(int16_t handle, int16_t node_size,
                           const std::function<void(const uint8_t* key)>& each_key = {});
