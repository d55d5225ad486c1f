/*
 * Searches and edits one node in its buffer; nothing here reads or writes the file. Entry i pairs
 * key i with pointer i + 1, while pointer 0 stands before the entries, so moving an entry between
 * neighbours must rearrange pointer 0 separately.
 */
#include "data/key_index_node.h"

namespace tmar {

// Halves the range to the first key not below the search key, or count() if none. Among 10, 20, 30
// a search for 20 gives 1, where upper_bound gives 2.
int KeyNode::lower_bound(const uint8_t* search) const {
    int low = 0;
    int high = count();
    while (low < high) {
        int middle = (low + high) / 2;
        if (ki_compare(key(middle), search, key_length) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int KeyNode::upper_bound(const uint8_t* search) const {
    int low = 0;
    int high = count();
    while (low < high) {
        int middle = (low + high) / 2;
        if (ki_compare(key(middle), search, key_length) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// The tail moves first, so new_entry must lie outside it. A full node briefly holds M + 1 keys.
void KeyNode::insert_entry(int e, const uint8_t* new_entry) {
    int n = count();
    int size = entry_size();
    std::memmove(entry(e + 1), entry(e), static_cast<size_t>((n - e) * size));
    std::memcpy(entry(e), new_entry, static_cast<size_t>(size));
    set_count(n + 1);
}

void KeyNode::remove_entry(int e) {
    int n = count();
    std::memmove(entry(e), entry(e + 1), static_cast<size_t>((n - e - 1) * entry_size()));
    set_count(n - 1);
}

void KeyNode::append_entries(const uint8_t* source, int n) {
    int at = count();
    std::memmove(entry(at), source, static_cast<size_t>(n * entry_size()));
    set_count(at + n);
}

// Left 10, divider 20, right 30 40 become left 10 20, divider 30, right 40.
void ki_shift_left(KeyNode parent, int divider, KeyNode left, KeyNode right, uint8_t* scratch) {
    const auto key_length = static_cast<size_t>(left.key_length);
    std::memcpy(scratch, parent.key(divider), key_length);
    put_be32s(scratch + key_length, right.pointer(0));
    left.append_entries(scratch, 1);
    std::memcpy(parent.key(divider), right.key(0), key_length);
    // remove_entry drops pointer 1 along with key 0, so it is saved as pointer 0 first.
    right.set_pointer(0, right.pointer(1));
    right.remove_entry(0);
}

void ki_shift_right(KeyNode parent, int divider, KeyNode left, KeyNode right, uint8_t* scratch) {
    const auto key_length = static_cast<size_t>(left.key_length);
    const int last = left.count() - 1;
    std::memcpy(scratch, parent.key(divider), key_length);
    put_be32s(scratch + key_length, right.pointer(0));
    right.insert_entry(0, scratch);
    // The old pointer 0 already went in with the divider's key.
    right.set_pointer(0, left.pointer(last + 1));
    std::memcpy(parent.key(divider), left.key(last), key_length);
    left.set_count(last);
}

}  // namespace tmar
