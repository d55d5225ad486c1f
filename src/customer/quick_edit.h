// Program 21, Quick Edit Values: customers gone through one after another, a few chosen
// fields of each changed with few keystrokes. Each station keeps its own layout in file 20:
// up to 18 of the 31 customer fields, each only shown ("V") or edited ("E"); position 1 is
// the key field the customers are selected by (customer number, name or telephone).
#pragma once

#include <cstdint>

constexpr int QUICK_EDIT_POSITIONS = 18;
constexpr int QUICK_EDIT_FIELD_COUNT = 31;
constexpr char QUICK_EDIT_SHOW = 'V';
constexpr char QUICK_EDIT_EDIT = 'E';

// Data numbers of a layout record (file 20, section 2): the field number of position i is
// data number 182 + i, its mode letter 200 + i.
constexpr uint16_t QE_FIELD = 182;
constexpr uint16_t QE_MODE = 200;

// A station's layout; positions 1 to 18 (entry 0 unused). Field 0 = position unused.
struct QuickEditLayout {
    uint8_t field[QUICK_EDIT_POSITIONS + 1] = {};
    char mode[QUICK_EDIT_POSITIONS + 1] = {};
};

// The two functions of the menu and the selection of a customer by the layout's key field
// (locked and read; EDIT_BACK when the operator backed out). 0 otherwise.
int16_t ar_quick_edit_specify();
// The next page of the list of the 31 fields on the Specify screen.
void ar_quick_edit_show_fields();
int16_t ar_quick_edit_edit();
int16_t ar_quick_edit_select(const QuickEditLayout& layout, int32_t* customer);

// The name shown for a field number 1-31.
const char* ar_quick_edit_field_name(int field);
// The screen section that edits (and shows) a field 1-31.
int16_t ar_quick_edit_field_section(int field);
// Whether the field may be position 1, the key field: 1, 2 or 8.
bool ar_quick_edit_is_key_field(int field);

// The layout record of a station: its number + 1; station 99, and a station whose number + 1
// would pass 32, use record 1.
int32_t ar_quick_edit_layout_record(int16_t station);
// A layout whose position 1 is no key field becomes position 1 = field 1 and nothing else;
// position 1 is always shown only.
void ar_quick_edit_check_layout(QuickEditLayout& layout);
// Reads the layout record (checked as above): true when the record is in use.
bool ar_quick_edit_read_layout(int16_t handle, int32_t record, QuickEditLayout& layout);
// Writes the layout into its record; a layout without position 1 frees the record instead.
// 0 or the record layer's error (shown).
int16_t ar_quick_edit_write_layout(int16_t handle, int32_t record, const QuickEditLayout& layout);
