/*
 * Checks a key index by walking its tree from the root and comparing the findings with the header.
 * ut_verify_index locks the header, runs a Checker and unlocks it again. The Checker decodes the
 * header, visits the nodes depth first, then scans the node records for the free mark. in_tree
 * ties the two passes together: visit marks what it reaches, and the scan expects the free mark on
 * the other nodes. Problems are collected as text, and the walk goes on where it can.
 */
#include "admin/verify_index.h"

#include <cstring>

#include "data/key_index_format.h"
#include "data/key_index_node.h"
#include "data/key_index_work.h"
#include "sys/service.h"

namespace {

using namespace tmar;

struct Checker {
    int16_t handle;
    int16_t node_size;
    KeyIndexHeader header{};
    // Results go straight into the caller's object, so a run that stops early still leaves what it
    // found.
    IndexCheck& check;
    // May be empty, so it is tested before each call. The key it receives points into a node
    // buffer of visit and must be copied if it is needed after the call.
    const std::function<void(const uint8_t*)>& each_key;
    std::vector<uint8_t> in_tree;  // per record: reached from the root
    // One flag for the whole tree, so that many short branches give one problem.
    bool leaf_depth_wrong = false;

    void problem(std::string text) { check.problems.push_back(std::move(text)); }

    bool read(int32_t record, std::vector<uint8_t>& bytes) {
        int16_t result = ut_service(SVC_READ, {.buffer = bytes.data(), .record = record, .length = node_size, .handle = handle, .unchecked = true});
        if (result == SR_OK) return true;
        problem("node " + std::to_string(record) + ": cannot be read (result " + std::to_string(result) + ")");
        return false;
    }

    // Checks the subtree at `record`, whose keys must lie above `low` and below `high` (either
    // may be null: no bound).
    void visit(int32_t record, int depth, const uint8_t* low, const uint8_t* high) {
        std::string name = "node " + std::to_string(record);
        // The range is tested first because the record number indexes in_tree.
        if (record < 1 || record > header.capacity) {
            problem(name + ": pointer outside 1.." + std::to_string(header.capacity));
            return;
        }
        // Refusing a second visit also ends the walk when damaged pointers form a loop.
        if (in_tree[static_cast<size_t>(record)]) {
            problem(name + ": reached twice");
            return;
        }
        // Marked before the read, so that the later scan takes a node that could not be read as
        // part of the tree.
        in_tree[static_cast<size_t>(record)] = 1;
        // Room for a node of M + 1 entries, as the operations give their buffers.
        std::vector<uint8_t> bytes(static_cast<size_t>(node_size + ki_entry_size(header.key_length)));
        if (!read(record, bytes)) return;
        check.nodes += 1;
        KeyNode node{bytes.data(), header.key_length};
        int n = node.count();
        int key_length = header.key_length;
        // A count above the maximum stops here, before its keys are read, since they could lie
        // beyond the buffer.
        if (n > header.max_keys) {
            problem(name + ": " + std::to_string(n) + " keys, more than " + std::to_string(header.max_keys));
            return;
        }
        // The root is exempt from the lower limit. With a maximum of 5, other nodes need at least
        // 5 / 2 = 2 keys.
        if (depth > 0 && n < header.max_keys / 2)
            problem(name + ": " + std::to_string(n) + " keys, fewer than " + std::to_string(header.max_keys / 2));
        if (depth == 0 && n == 0) problem(name + ": empty root");
        for (int e = 0; e < n; ++e) {
            const uint8_t* key = node.key(e);
            // The first key is compared with the bound from above, the others with their left
            // neighbour. Equal keys count as out of order. Only the last key is tested against the
            // upper bound, since the order within the node covers the rest.
            const uint8_t* before = e > 0 ? node.key(e - 1) : low;
            if (before != nullptr && ki_compare(before, key, key_length) >= 0)
                problem(name + ": key " + std::to_string(e + 1) + " out of order");
            if (e == n - 1 && high != nullptr && ki_compare(key, high, key_length) >= 0)
                problem(name + ": key " + std::to_string(e + 1) + " not below its parent's key");
        }
        // Depth starts at 0 for the root, so a height of 3 puts the leaves at depth 2, and with a
        // height of 1 the root is itself a leaf.
        bool leaf = depth == header.height - 1;
        // A node of n keys has n + 1 pointers. Key p is handed on after the subtree at pointer p,
        // which gives the keys of a well-ordered tree in ascending order.
        for (int p = 0; p <= n; ++p) {
            int32_t child = node.pointer(p);
            if (leaf) {
                if (child != 0) problem(name + ": leaf pointer " + std::to_string(p) + " not 0");
                if (p < n && each_key) each_key(node.key(p));
                if (p < n) check.keys += 1;
                continue;
            }
            // A zero pointer above the leaf level means that the branch ends too early. The key to
            // its right is then neither counted nor handed on.
            if (child == 0) {
                leaf_depth_wrong = true;
                continue;
            }
            // With keys 10 and 20, the child at pointer 1 must lie between 10 and 20, while the
            // outer children take over this node's own low or high. The bounds point into this
            // node's buffer, which lives until the recursion returns.
            visit(child, depth + 1, p > 0 ? node.key(p - 1) : low, p < n ? node.key(p) : high);
            if (p < n && each_key) each_key(node.key(p));
            if (p < n) check.keys += 1;
        }
    }

    void check_free_records() {
        std::vector<uint8_t> bytes(static_cast<size_t>(node_size));
        // Record 0 is the header, so nodes are numbered from 1.
        for (int32_t record = 1; record <= header.capacity; ++record) {
            int16_t result = ut_service(SVC_READ, {.buffer = bytes.data(), .record = record, .length = node_size, .handle = handle, .unchecked = true});
            // A file that ends before its capacity is one problem, not one for each node the
            // header counts beyond the end (a damaged capacity counts millions).
            if (result == SR_SHORT) {
                problem("node " + std::to_string(record) + ": cannot be read (result " + std::to_string(result) +
                        "): the file ends before the capacity of " + std::to_string(header.capacity) + " nodes");
                break;
            }
            if (result != SR_OK) {
                // For a node in the tree, visit has already tried the read and reported its
                // failure.
                if (!in_tree[static_cast<size_t>(record)])
                    problem("node " + std::to_string(record) + ": cannot be read (result " + std::to_string(result) + ")");
                continue;
            }
            bool free = true;
            // A node counts as free only when all the bytes of the mark match.
            for (int i = 0; i < FREE_MARK_SIZE; ++i) free = free && bytes[static_cast<size_t>(i)] == FREE_NODE_BYTE;
            if (in_tree[static_cast<size_t>(record)] && free)
                problem("node " + std::to_string(record) + ": in the tree but marked free");
            if (!in_tree[static_cast<size_t>(record)] && !free)
                problem("node " + std::to_string(record) + ": not in the tree but not marked free");
        }
    }

    void run() {
        uint8_t stored[KI_HEADER_SIZE];
        int16_t result = ut_service(SVC_READ, {.buffer = stored, .record = 0, .length = KI_HEADER_SIZE, .handle = handle, .unchecked = true});
        if (result != SR_OK) {
            problem("header: cannot be read (result " + std::to_string(result) + ")");
            return;
        }
        ki_decode_header(stored, header);
        if (header.damaged) problem("header: marked damaged");
        // The steps below size in_tree by the capacity and read nodes by the key length and
        // maximum, so a header that does not fit ends the check. The damaged mark alone does not.
        if (!ki_header_shape_ok(header, node_size)) {
            problem("header: key length " + std::to_string(header.key_length) + ", M " +
                    std::to_string(header.max_keys) + ", height " + std::to_string(header.height) + " of " +
                    std::to_string(header.max_height) + ", root " + std::to_string(header.root) + ", " +
                    std::to_string(header.in_use) + " of " + std::to_string(header.capacity) +
                    " nodes in use do not make an index of " + std::to_string(node_size) + "-byte nodes");
            return;
        }
        // One entry more than the capacity lets record numbers serve as indexes; entry 0 stays
        // unused.
        in_tree.assign(static_cast<size_t>(header.capacity) + 1, 0);
        check.height = header.height;
        // A height of 0 is an empty tree, whose root must be 0.
        if (header.height > 0) visit(header.root, 0, nullptr, nullptr);
        else if (header.root != 0) problem("header: empty tree with root " + std::to_string(header.root));
        if (leaf_depth_wrong) problem("tree: leaves not all at height " + std::to_string(header.height));
        if (header.in_use != check.nodes)
            problem("header: " + std::to_string(header.in_use) + " nodes in use, tree has " + std::to_string(check.nodes));
        check_free_records();
    }
};

}  // namespace

IndexCheck ut_verify_index(int16_t handle, int16_t node_size, const std::function<void(const uint8_t* key)>& each_key) {
    IndexCheck check;
    if (node_size < KI_HEADER_SIZE) {
        check.problems.push_back("node size " + std::to_string(node_size) + " cannot hold the header");
        return check;
    }
    int16_t result = ki_wait_for_header(handle, node_size);
    // A held header is reported as a state of its own, not as a problem, and there is no lock to
    // give back.
    if (result == SR_LOCKED) {
        check.header_held = true;
        return check;
    }
    if (result != SR_OK) {
        check.problems.push_back("header: cannot be locked (result " + std::to_string(result) + ")");
        return check;
    }
    // The header stays locked for the whole walk, since a tree that changed between two reads
    // could show problems it does not have. The early exits of run are plain returns, so they too
    // lead to the unlock.
    Checker{handle, node_size, {}, check, each_key, {}}.run();
    ki_unlock_header(handle, node_size);
    return check;
}
