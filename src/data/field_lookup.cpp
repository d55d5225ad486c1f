// An open-addressed table per handle: for each section and data number its first field in the
// descriptor list. The table remembers which descriptor list it was built from, so a row
// filled in some other way than by the loader is never answered from it.
#include "data/field_lookup.h"

#include <cstddef>
#include <vector>

#include "sys/file_handle_table.h"

namespace {

// The pool keeps a descriptor list where it is for as long as the list is loaded.
struct Slot {
    int16_t section = 0;
    uint16_t data_number = 0;
    FieldDescriptor* field = nullptr;  // nullptr for an empty slot
};

struct FieldIndex {
    uint32_t built_from = 0;  // the row's descriptors reference it indexes; 0 none
    std::vector<Slot> slots;
    // A field's mark moves only between changed and unchanged once it is loaded, so the
    // tracked fields stay the same for as long as the list does.
    std::vector<FieldDescriptor*> tracked;
};

FieldIndex g_field_indexes[FILE_HANDLE_ROWS];

// Fibonacci hashing of the two numbers together: the fields of a record run through nearby
// data numbers and the same numbers recur in several sections, which a plain sum would lay
// side by side into long runs of taken slots.
size_t first_slot(int16_t section, uint16_t data_number, size_t mask) {
    const uint32_t key = static_cast<uint32_t>(static_cast<uint16_t>(section)) << 16 | data_number;
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

// The slot of the key, or the empty slot where it would go.
Slot& slot_for(FieldIndex& index, int16_t section, uint16_t data_number) {
    const size_t mask = index.slots.size() - 1;
    size_t at = first_slot(section, data_number, mask);
    while (index.slots[at].field != nullptr &&
           (index.slots[at].section != section || index.slots[at].data_number != data_number))
        at = (at + 1) & mask;
    return index.slots[at];
}

// Keeps the first field met for a key: a later field of the same key is never found.
void insert(FieldIndex& index, FieldDescriptor* field) {
    Slot& slot = slot_for(index, field->section, field->data_number);
    if (slot.field == nullptr) slot = Slot{field->section, field->data_number, field};
}

// The index of the handle when it was built from the row's present descriptor list.
FieldIndex* current_index(int16_t handle) {
    if (handle < 0 || handle >= FILE_HANDLE_ROWS) return nullptr;
    const FileHandleRow& row = g_file_handle_table[handle];
    FieldIndex& index = g_field_indexes[handle];
    return row.descriptors != 0 && index.built_from == row.descriptors ? &index : nullptr;
}

}  // namespace

void ut_dict_index_fields(int16_t handle) {
    ut_dict_forget_fields(handle);
    FieldDescriptor* descriptors = ut_dict_descriptors(handle);
    if (descriptors == nullptr) return;
    size_t count = 0;
    while (descriptors[count].section != DESCRIPTOR_END_SECTION ||
           descriptors[count].data_number != DESCRIPTOR_END_DATA_NUMBER)
        ++count;
    // At most half full, so that a miss ends at an empty slot soon.
    size_t size = 16;
    while (size < 2 * count) size *= 2;
    FieldIndex& index = g_field_indexes[handle];
    index.slots.assign(size, Slot{});
    for (size_t position = 0; position < count; ++position) {
        FieldDescriptor* field = &descriptors[position];
        insert(index, field);
        if (field->key_mark == MARK_CHANGED || field->key_mark == MARK_UNCHANGED) index.tracked.push_back(field);
    }
    index.built_from = ut_dict_row(handle)->descriptors;
}

void ut_dict_forget_fields(int16_t handle) {
    if (handle == -1) {
        for (FieldIndex& index : g_field_indexes) index = FieldIndex{};
        return;
    }
    if (handle >= 0 && handle < FILE_HANDLE_ROWS) g_field_indexes[handle] = FieldIndex{};
}

bool ut_dict_tracked_fields(int16_t handle, FieldDescriptor* const** fields, size_t* count) {
    const FieldIndex* index = current_index(handle);
    if (index == nullptr) return false;
    *fields = index->tracked.data();
    *count = index->tracked.size();
    return true;
}

bool ut_dict_lookup_field(int16_t handle, int16_t section, uint16_t data_number, FieldDescriptor** found) {
    FieldIndex* index = current_index(handle);
    if (index == nullptr) return false;
    *found = slot_for(*index, section, data_number).field;
    return true;
}
