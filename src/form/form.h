// Form entry: the driver that runs a data-entry screen from its screen-format records. It
// walks a section's input fields, lets the operator edit each with the field editor, offers
// help and look-up lists, checks every value by its type and its rule, and stores it into the
// record buffer of a data file or into the field's value place.
#pragma once

#include <cstdint>

// The entry buffer: the formatted value of a field (ut_form_show), up to 80 characters.
constexpr int FORM_TEXT_SIZE = 81;
extern char g_form_text[FORM_TEXT_SIZE];

// The entry state: the current field's record and the offsets of the occurrence entered.
extern uint8_t* g_form_field;
extern int16_t g_form_row_offset;
extern int16_t g_form_column_offset;

// Results of ut_form_skip.
constexpr int16_t SKIP_STOPPED = 0;
constexpr int16_t SKIP_END = -1;
constexpr int16_t SKIP_RULE_FAILED = -2;

// Formats the field's current value into g_form_text; with a row and column that are not
// negative, shows it there (fields of display style "D" and "Z" only); a row of
// PRINT_FORMAT_ROW or below formats a field of the loaded print layout. 0 or an error.
constexpr int16_t PRINT_FORMAT_ROW = -2;
int16_t ut_form_show(const uint8_t* record, int16_t row, int16_t column);
// Runs the entry of a section (negative: Return cuts the text at the cursor in every field).
// Position on entry: 0 the first enterable field, -2 the last, n > 0 skip n fields first.
// 0 finished; 45 the operator went back before the first field (position -2); a store error.
int16_t ut_form_enter(int16_t section, int16_t occurrence, int16_t* position);
// Checks and stores `text` (at least FORM_TEXT_SIZE bytes; it may be completed or
// justified in place) into the current field: 0, -1 invalid, or an error number.
int16_t ut_form_store(int16_t section, char* text);
// 0 when the text passes the current field's rule, -1 when not. A "1" rule completes the text.
int16_t ut_form_check(int16_t section, char* text);
// Moves from the current field over `position` fields: SKIP_STOPPED, SKIP_END, SKIP_RULE_FAILED.
int16_t ut_form_skip(int16_t section, int16_t* position);
// Makes the section's last enterable field the current one. 0, or -1 when it has none.
int16_t ut_form_last(int16_t section);
// Gives every input field with a decimals index the decimal count of that table entry; an
// index past the table's `count` entries (a damaged screen format) leaves the field as it is.
void ut_form_set_decimals(const uint8_t* decimal_counts, int count);
template <int N>
void ut_form_set_decimals(const uint8_t (&decimal_counts)[N]) {
    ut_form_set_decimals(decimal_counts, N);
}
// Replaces the bounds of the range rule of (section, data number). 0, or 42 at location 94.
int16_t ut_form_set_range(int16_t section, uint16_t data_number, const char* lowest, const char* highest);
// Shows every input field of the section at the place of the occurrence. 0.
int16_t ut_form_show_all(int16_t section, int16_t occurrence);
// Blanks the places of the section's input fields at the occurrence. 0.
int16_t ut_form_blank(int16_t section, int16_t occurrence);

// The first input field of the section and the offsets of an occurrence (none for 0 and 1;
// past the table's count they wrap around). nullptr when the section has no input field.
uint8_t* ut_form_occurrence(int16_t section, int16_t occurrence, int16_t* row_offset, int16_t* column_offset);
// Whether the operator enters the field (entry mode "I", "M" or "V").
bool ut_form_enterable(const uint8_t* record);
