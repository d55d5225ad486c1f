// The fields of each open handle by section and data number, and its fields whose changes are
// tracked. A posted line reads and writes some hundreds of fields, each found by its section
// and data number; walking the record's descriptor list for every one of them was a fifth of
// a posting's own work. The loader indexes a handle's fields when it puts the row in the
// FileHandleTable; the index is forgotten with the row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/dictionary.h"

// Indexes the descriptors of the handle's row as they stand.
void ut_dict_index_fields(int16_t handle);
// Forgets the index of one handle, or of every handle for -1.
void ut_dict_forget_fields(int16_t handle);
// The first descriptor of the handle's row with this section and data number (both given),
// through the index: true with `found` set (nullptr when there is no such field), or false
// when the handle's row has no index for its descriptors (the caller walks the list).
bool ut_dict_lookup_field(int16_t handle, int16_t section, uint16_t data_number, FieldDescriptor** found);

// The handle's fields whose changes are tracked (marked changed or unchanged since the record
// was read), in list order, through the index: true with `fields` and `count` set, or false
// when the handle's row has no index for its descriptors.
bool ut_dict_tracked_fields(int16_t handle, FieldDescriptor* const** fields, size_t* count);
