// Showing form fields: formatting a field's value by its type into the entry buffer and
// writing it at its place, for one field or for every field of a section's occurrence.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "layout/layout.h"
#include "layout/layout_record.h"
#include "menu/message.h"
#include "platform/bytes.h"
#include "screen/date.h"
#include "screen/form.h"
#include "screen/form_value.h"
#include "screen/number.h"
#include "screen/screen.h"

// Turns a field record's value into fixed-width text in one shared buffer and, when given a real
// place, writes that text on the screen. ut_form_show does this for one field: it reads the value,
// has format_value choose the format from the type letter, then prints. The section-wide functions
// walk consecutive 36-byte input records and add the occurrence's offsets to each record's row and
// column. Each formatted value overwrites g_form_text, so a caller must use it before the next one
// is formatted. The last two functions change the in-memory records themselves, which later calls
// then read.
char g_form_text[FORM_TEXT_SIZE] = "";

namespace {

bool shown_on_screen(const uint8_t* field) { return field[SR_DISPLAY] == 'D' || field[SR_DISPLAY] == 'Z'; }

// 'F' blanks a zero as 'Z' does but is not among the codes shown on screen, so it matters only
// when a field is formatted without a place. Types I, L and J test for 'Z' alone.
bool zero_left_blank(const uint8_t* field) { return field[SR_DISPLAY] == 'Z' || field[SR_DISPLAY] == 'F'; }

// Capped one below the buffer size, because callers store a NUL at g_form_text[width].
int width_of(const uint8_t* field) { return field[SR_LENGTH] < FORM_TEXT_SIZE ? field[SR_LENGTH] : FORM_TEXT_SIZE - 1; }

void blank_text(int width) {
    std::memset(g_form_text, ' ', static_cast<size_t>(width));
    g_form_text[width] = '\0';
}

void format_value(const uint8_t* field, FormValue& value) {
    const int width = width_of(field);
    const uint8_t decimals = field[SR_DECIMALS];
    const bool zero = value.number == 0;
    switch (field[SR_TYPE]) {
    case 'D': case 'F':
        if (zero && zero_left_blank(field)) return blank_text(width);
        ut_num_round(&value.number, 4, NUM_ROUND_NEAREST);
        ut_num_format_double(value.number, g_form_text, sizeof g_form_text, static_cast<int16_t>(width), decimals,
                             static_cast<char>(field[SR_ROUNDING]));
        return;
    case 'I':
        if (zero && field[SR_DISPLAY] == 'Z') return blank_text(width);
        // The number is limited to the 16-bit range first, as the cast could not represent a
        // larger one.
        ut_num_format_int(static_cast<int16_t>(ut_form_within(value.number, INT16_MIN, INT16_MAX)), g_form_text, sizeof g_form_text, static_cast<int16_t>(width), decimals);
        return;
    case 'L':
        if (zero && field[SR_DISPLAY] == 'Z') return blank_text(width);
        ut_num_format_long(static_cast<int32_t>(ut_form_within(value.number, INT32_MIN, INT32_MAX)), g_form_text, sizeof g_form_text, static_cast<int16_t>(width), decimals);
        return;
    case 'J':
        if (zero && field[SR_DISPLAY] == 'Z') return blank_text(width);
        std::snprintf(g_form_text, sizeof g_form_text, "%-*s", width, ut_date_from_days(static_cast<int32_t>(ut_form_within(value.number, INT32_MIN, INT32_MAX))));
        return;
    case 'Y':
        std::snprintf(g_form_text, sizeof g_form_text, "%*d", width, static_cast<int>(ut_form_within(value.number, 0, UINT8_MAX)));
        return;
    default:
        // The precision stops reading after width characters, and shorter text is padded with
        // spaces on the right.
        std::snprintf(g_form_text, sizeof g_form_text, "%-*.*s", width, width, value.text);
    }
}

}  // namespace

bool ut_form_enterable(const uint8_t* record) {
    const uint8_t mode = record[SR_ENTRY_MODE];
    return record[SR_KIND] == SCREEN_KIND_INPUT && (mode == 'I' || mode == 'M' || mode == 'V');
}

// With a negative row or column nothing is drawn and only g_form_text is filled. A field not meant
// for the screen returns 0 before the buffer is touched, so the buffer still holds the previous
// field's text.
int16_t ut_form_show(const uint8_t* record, int16_t row, int16_t column) {
    const bool at_place = row >= 0 && column >= 0;
    if (at_place && !shown_on_screen(record)) return 0;
    const int width = width_of(record);
    // Blanked before the value is read, so a failed read leaves an empty field instead of the old
    // value.
    if (at_place) ut_scr_printf_at(row, column, 0, "%*r", width, ' ');
    // A row of -2 or below formats a field of a print layout: its value is the print field's.
    const char letter = row <= PRINT_FORMAT_ROW ? 'R' : 'S';
    FormValue value;
    const int16_t result = ut_form_read_value(record, value, letter);
    if (result != 0) {
        blank_text(width);
        return result;
    }
    format_value(record, value);
    // Cuts text that came out wider than the field; the date format, for one, pads to the width
    // but does not truncate.
    g_form_text[width] = '\0';
    if (at_place) {
        const bool highlighted = record[SR_ENTRY_STYLE] == 'H' || record[SR_ENTRY_STYLE] == 'h';
        ut_scr_printf_at(row, column, highlighted ? ATTR_MESSAGE : 0, "%s", static_cast<const char*>(g_form_text));
    }
    return 0;
}

// Fills in both offsets and returns the section's first input record; callers check for nullptr
// before walking on from it.
uint8_t* ut_form_occurrence(int16_t section, int16_t occurrence, int16_t* row_offset, int16_t* column_offset) {
    ut_form_occurrence_place(section, occurrence, row_offset, column_offset);
    return ut_form_find(section, SCREEN_KIND_INPUT);
}

// A field that fails is reported and the walk goes on, so the result is 0 even then. The walk ends
// at the first record of another section or kind.
int16_t ut_form_show_all(int16_t section, int16_t occurrence) {
    int16_t row_offset = 0;
    int16_t column_offset = 0;
    for (uint8_t* r = ut_form_occurrence(section, occurrence, &row_offset, &column_offset);
         r != nullptr && r[SR_SECTION] == section && r[SR_KIND] == SCREEN_KIND_INPUT; r += SCREEN_RECORD_SIZE) {
        const int16_t result = ut_form_show(r, static_cast<int16_t>(r[SR_ROW] + row_offset),
                                            static_cast<int16_t>(r[SR_COLUMN] + column_offset));
        if (result != 0) ut_msg_show(LOC_FORM_SHOW_ALL, result, "");
    }
    return 0;
}

int16_t ut_form_blank(int16_t section, int16_t occurrence) {
    int16_t row_offset = 0;
    int16_t column_offset = 0;
    for (uint8_t* r = ut_form_occurrence(section, occurrence, &row_offset, &column_offset);
         r != nullptr && r[SR_SECTION] == section && r[SR_KIND] == SCREEN_KIND_INPUT; r += SCREEN_RECORD_SIZE) {
        ut_scr_printf_at(static_cast<int16_t>(r[SR_ROW] + row_offset), static_cast<int16_t>(r[SR_COLUMN] + column_offset),
                         ATTR_MESSAGE, "%*r", static_cast<int>(r[SR_LENGTH]), ' ');
    }
    return 0;
}

void ut_form_set_decimals(const uint8_t* decimal_counts, int count) {
    uint8_t* r = ut_layout_records(g_screen_format);
    for (; r != nullptr && r[SR_SECTION] != LAYOUT_END_SECTION; r += SCREEN_RECORD_SIZE) {
        const int index = r[SR_DECIMALS_INDEX];
        // The index counts from 1: index 2 takes decimal_counts[1]. Fields with index 0 or one
        // above count keep their decimals.
        if (r[SR_KIND] == SCREEN_KIND_INPUT && index != 0 && index <= count) r[SR_DECIMALS] = decimal_counts[index - 1];
    }
}

// Changes only the first matching rule of the section; when there is none, message 42 is shown and
// its result returned.
int16_t ut_form_set_range(int16_t section, uint16_t data_number, const char* lowest, const char* highest) {
    for (uint8_t* r = ut_form_section(section); r != nullptr && r[SR_SECTION] == section; r += SCREEN_RECORD_SIZE) {
        const uint8_t kind = r[SR_RULE_KIND];
        if (r[SR_KIND] != SCREEN_KIND_RULE || (kind != 'F' && kind != '4') ||
            tmar::get_be16(r + SR_RULE_DATA_NUMBER) != data_number)
            continue;
        // Clearing first removes the tail of a longer old limit, and copying at most size - 1
        // bytes keeps a final NUL. The new limits must therefore not point into this record.
        std::memset(r + SR_RULE_LOW, 0, SR_RULE_LOW_SIZE);
        std::memset(r + SR_RULE_HIGH, 0, SR_RULE_HIGH_SIZE);
        std::memcpy(r + SR_RULE_LOW, lowest, strnlen(lowest, SR_RULE_LOW_SIZE - 1));
        std::memcpy(r + SR_RULE_HIGH, highest, strnlen(highest, SR_RULE_HIGH_SIZE - 1));
        return 0;
    }
    return ut_msg_show(LOC_FORM_SET_RANGE, 42, "");
}
