// The 4-byte value place of a layout record. A value field's value lies either in a slot of
// the layout's slot area (a block of the memory pool) or in a program variable bound to the
// field. The record keeps its 36 bytes, so the place is a 32-bit reference: a pool reference
// (ut_mem_reference) for a slot, or a number in the table of bound variables below.
#pragma once

#include <cstdint>

constexpr uint32_t PLACE_NONE = 0;

// The reference of a program variable; the same variable always gets the same reference.
// The table holds the variables of one program run; running out of it is the fatal
// out-of-memory stop at `location`.
uint32_t ut_place_of_variable(void* variable, int16_t location);
// The reference of a slot of the memory pool.
uint32_t ut_place_of_slot(void* slot);
// The bytes a place refers to; nullptr for PLACE_NONE or a reference that names nothing.
void* ut_place_address(uint32_t place);
// Whether the place is a slot (8 bytes: a text stored there is cut to 7 characters).
bool ut_place_is_slot(uint32_t place);
// Forgets every bound variable (a new program run).
void ut_place_reset();

// Big-endian 4-byte places inside records.
uint32_t ut_place_get(const uint8_t* record, int offset);
void ut_place_put(uint8_t* record, int offset, uint32_t place);
