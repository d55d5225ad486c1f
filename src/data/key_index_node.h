// One node of a key index in memory, in its stored form: the operations below work on the
// node's bytes in place, so a node is read, changed and written without conversion. Entries
// are numbered from 0 here: entry e is the key K(e+1) with its pointer P(e+1); pointer 0 is P0.
// The buffer behind a node has room for two entries more than M, so a node may hold M + 1
// keys for a moment while an insertion overflows it.
#pragma once

#include <cstdint>
#include <cstring>

#include "data/key_index_format.h"
#include "platform/bytes.h"

namespace tmar {

struct KeyNode {
    uint8_t* bytes;
    int key_length;

    int entry_size() const { return ki_entry_size(key_length); }
    int count() const { return get_be16(bytes + KN_COUNT); }
    void set_count(int n) { put_be16(bytes + KN_COUNT, static_cast<uint16_t>(n)); }

    uint8_t* entry(int e) const { return bytes + KN_ENTRIES + e * entry_size(); }
    uint8_t* key(int e) const { return entry(e); }
    // Pointer p, 0..count: P0 before the first entry, then the pointer of each entry.
    int32_t pointer(int p) const {
        return get_be32s(p == 0 ? bytes + KN_FIRST_POINTER : entry(p - 1) + key_length);
    }
    void set_pointer(int p, int32_t record) {
        put_be32s(p == 0 ? bytes + KN_FIRST_POINTER : entry(p - 1) + key_length, record);
    }

    // Number of keys smaller than `search` (the entry where it would be inserted).
    int lower_bound(const uint8_t* search) const;
    // Number of keys not greater than `search`.
    int upper_bound(const uint8_t* search) const;

    // Places an entry (K bytes of key, 4 of pointer) at e; the entries from e on move right.
    void insert_entry(int e, const uint8_t* new_entry);
    // Removes entry e (the key and the pointer after it); the entries behind it move left.
    void remove_entry(int e);
    // Appends `n` entries taken from `source`.
    void append_entries(const uint8_t* source, int n);
    void clear(int32_t first_pointer) {
        set_count(0);
        set_pointer(0, first_pointer);
    }
};

// The moves of one entry between two neighbours under one parent, whose key `divider` (entry
// index in the parent) separates them. `scratch` holds one entry (K + 4 bytes).
// ki_shift_left: the divider comes down to the end of `left` over right's P0, right's first
// key goes up in its place, and right's P1 becomes its P0.
void ki_shift_left(KeyNode parent, int divider, KeyNode left, KeyNode right, uint8_t* scratch);
// ki_shift_right: the divider comes down to the front of `right` over right's old P0, left's
// last pointer becomes right's P0, and left's last key goes up in its place.
void ki_shift_right(KeyNode parent, int divider, KeyNode left, KeyNode right, uint8_t* scratch);

// Keys order as memcmp orders them, byte by byte unsigned. Eight bytes read most significant
// first order the same way as numbers, so the comparison takes them eight at a time and makes
// no call: a find compares a dozen times, mostly keys of about ten bytes, where the call to
// memcmp cost as much as the comparing.
inline int ki_compare(const uint8_t* a, const uint8_t* b, int key_length) {
    int at = 0;
    for (; at + 8 <= key_length; at += 8) {
        const uint64_t x = get_be64(a + at);
        const uint64_t y = get_be64(b + at);
        if (x != y) return x < y ? -1 : 1;
    }
    for (; at < key_length; ++at)
        if (a[at] != b[at]) return a[at] < b[at] ? -1 : 1;
    return 0;
}

}  // namespace tmar
