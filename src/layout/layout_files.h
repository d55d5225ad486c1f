// What the layout modules share among themselves: opening the layout files, reading records
// of them, and emptying a context.
#pragma once

#include <cstdint>

#include "layout/layout.h"

constexpr int LAYOUT_NAME_SIZE = 128;

// Fills the context with bytes 0xFF: no file, no tables.
void ut_layout_fill(LayoutContext& context);
// Frees the context's blocks, closes its file and fills it with 0xFF.
void ut_layout_discard(LayoutContext& context);
// The block a context reference names, or nullptr for none (0) and released (all bits set).
void* ut_layout_block(uint32_t reference);

// Opens the company's print-layout file (AUSER) or else the common one (AFILES) into
// *handle; the name last tried is left in `name`. 0 or the open result (not shown).
int16_t ut_layout_open(const char* application, const char* company, char* name, int16_t* handle);
// The number of records of a program's screen format or of a layout, from the 16-bit count of
// its first record `first`: a count that is missing, or that runs past the sorted records
// (into the index records behind them), is taken as running to the last sorted record.
int32_t ut_layout_record_count(const uint8_t* count_bytes, int32_t first, int32_t highest_used);
// Reads `count` records from record `first` on into `destination`: 0 or the service result.
int16_t ut_layout_read_records(int32_t first, int32_t count, uint8_t* destination, int16_t handle);
