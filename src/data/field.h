// Field access: programs read and write a record's fields by (section, data number) through
// the file's record buffer, never by offset. Stored forms are converted to program forms here,
// and the change marks of key fields are kept so that record writes touch only the indexes
// whose keys changed.
#pragma once

#include <cstdint>

// A key built by ut_fld_pack_key never exceeds this length; callers' key buffers hold it.
constexpr int16_t KEY_MAX_LENGTH = 256;

uint16_t ut_swap16(uint16_t value);
uint32_t ut_swap32(uint32_t value);

// Copies the field to `destination` in its program form: double for D and F, int16_t for I,
// int32_t for J and L, length + 1 bytes of NUL-terminated text for T, else length bytes.
// 0, or 35 when the field is not in the dictionary.
int16_t ut_fld_get(int16_t section, uint16_t data_number, void* destination, int16_t handle);
// Stores `source` (program form as above) and keeps the field's change mark. 0, or 35.
int16_t ut_fld_put(int16_t section, uint16_t data_number, const void* source, int16_t handle);
// Sets every field of the section to its empty value (spaces for T, zero bytes otherwise).
// 0, or 36 when the file has no field in that section.
int16_t ut_fld_clear_section(int16_t section, int16_t handle);
// Fills the record part of the buffer with 0xFF bytes, the pattern of a deleted record.
void ut_fld_fill_buffer(int16_t handle);
// Builds the key of a record for one index file: its key fields in stored form followed by the
// record number, most significant byte first. A negative record number asks for the key the
// record had when last read (S fields from their saved copies). 0, or 35.
int16_t ut_fld_pack_key(void* destination, int32_t record, int16_t data_handle, int16_t index_handle,
                        int16_t* length);
