// Showing form fields: formatting a field's value by its type into the entry buffer and
// writing it at its place, for one field or for every field of a section's occurrence.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/number.h"
#include "form/form.h"
#include "form/form_draw.h"
#include "form/form_value.h"
#include "layout/layout.h"
#include "layout/layout_record.h"
#include "platform/bytes.h"
#include "screen/screen.h"
#include "sys/date.h"
#include "sys/message_sink.h"
#include "sys/messages.h"

char g_form_text[FORM_TEXT_SIZE] = "";

namespace {

bool shown_on_screen(const uint8_t* field) { return field[SCR_DISPLAY] == 'D' || field[SCR_DISPLAY] == 'Z'; }

// Styles under which a zero amount is left blank, and a zero count or date.
bool amount_zero_blank(uint8_t style) { return style == 'Z' || style == 'F'; }
bool zero_blank(uint8_t style) { return style == 'Z'; }
bool is_amount(const uint8_t* field) { return field[SCR_TYPE] == 'D' || field[SCR_TYPE] == 'F'; }

int width_of(const uint8_t* field) { return field[SCR_LENGTH] < FORM_TEXT_SIZE ? field[SCR_LENGTH] : FORM_TEXT_SIZE - 1; }

// The places where an amount was shown a column wider than its field (its sign column). The
// next text shown or blanked there clears that column too, or a later value would read as
// negative. A screen drawn anew forgets them: what stands beside the field is its own then.
struct Place {
    int16_t row;
    int16_t column;
    bool operator==(const Place&) const = default;
};
std::vector<Place> g_wide_places;

// Blanks the field's place in its attribute, and the column after it when a wider amount
// stood there.
void blank_place(int16_t row, int16_t column, int width, uint8_t attribute) {
    ut_scr_printf_at(row, column, attribute, "%*r", width, ' ');
    const auto wide = std::find(g_wide_places.begin(), g_wide_places.end(), Place{row, column});
    if (wide == g_wide_places.end()) return;
    g_wide_places.erase(wide);
    ut_scr_printf_at(row, static_cast<int16_t>(column + width), 0, " ");
}

void blank_text(int width) {
    std::memset(g_form_text, ' ', static_cast<size_t>(width));
    g_form_text[width] = '\0';
}

// Formats the value by the field's type; `style` is the display style of a screen field or
// the print style of a print field.
void format_value(const uint8_t* field, FormValue& value, uint8_t style) {
    const int width = width_of(field);
    const uint8_t decimals = field[SCR_DECIMALS];
    const bool zero = value.number == 0;
    switch (field[SCR_TYPE]) {
    case 'D': case 'F':
        if (zero && amount_zero_blank(style)) return blank_text(width);
        ut_num_round(&value.number, 4, NUM_ROUND_NEAREST);
        ut_num_format_double(value.number, g_form_text, sizeof g_form_text, static_cast<int16_t>(width), decimals,
                             static_cast<char>(field[SCR_ROUNDING]));
        return;
    case 'I':
        if (zero && zero_blank(style)) return blank_text(width);
        ut_num_format_int(static_cast<int16_t>(ut_form_within(value.number, INT16_MIN, INT16_MAX)), g_form_text, sizeof g_form_text, static_cast<int16_t>(width), decimals);
        return;
    case 'L':
        if (zero && zero_blank(style)) return blank_text(width);
        ut_num_format_long(static_cast<int32_t>(ut_form_within(value.number, INT32_MIN, INT32_MAX)), g_form_text, sizeof g_form_text, static_cast<int16_t>(width), decimals);
        return;
    case 'J':
        if (zero && zero_blank(style)) return blank_text(width);
        std::snprintf(g_form_text, sizeof g_form_text, "%-*s", width, ut_date_from_days(static_cast<int32_t>(ut_form_within(value.number, INT32_MIN, INT32_MAX))));
        return;
    case 'Y':
        std::snprintf(g_form_text, sizeof g_form_text, "%*d", width, static_cast<int>(ut_form_within(value.number, 0, UINT8_MAX)));
        return;
    default:
        std::snprintf(g_form_text, sizeof g_form_text, "%-*.*s", width, width, value.text);
    }
}

// The ends of a negative amount in print: the sign column kept, "CR" in its place, the number
// between parentheses, or no sign.
constexpr int16_t PRINT_SIGN_CR = -4;
constexpr int16_t PRINT_SIGN_PARENTHESES = -5;
constexpr int16_t PRINT_SIGN_NONE = -6;
constexpr int16_t PRINT_NEGATED = -7;    // and below: the value negated, the mode raised by 4
constexpr int16_t PRINT_SIGN_COLUMN = -3;

// An amount of print style "D" or "F" in print mode `mode`, one column narrower than the
// field so that "CR" fits in its length.
void format_print_amount(const uint8_t* field, double number, int16_t mode) {
    if (mode <= PRINT_NEGATED) {
        number = -number;
        mode = static_cast<int16_t>(mode + 4);
    }
    const int width = width_of(field) - 1;
    ut_num_format_double(number, g_form_text, sizeof g_form_text, static_cast<int16_t>(width < 0 ? 0 : width),
                         field[SCR_DECIMALS], static_cast<char>(field[SCR_ROUNDING]));
    const size_t length = std::strlen(g_form_text);
    if (length == 0 || g_form_text[length - 1] != '-') return;
    char* sign = g_form_text + length - 1;
    switch (mode) {
    case PRINT_SIGN_CR: std::memcpy(sign, "CR", 3); return;
    case PRINT_SIGN_NONE: *sign = '\0'; return;
    case PRINT_SIGN_PARENTHESES: {
        // The number without its first column (a blank unless the number fills the field),
        // between parentheses: as wide as with its sign.
        const size_t digits = length - 2;
        g_form_text[0] = '(';
        g_form_text[digits + 1] = ')';
        g_form_text[digits + 2] = '\0';
        return;
    }
    default: return;
    }
}

// The print path: a field of the loaded print layout in print mode `mode` (PRINT_FORMAT_ROW
// or below); its style is the print style.
void format_for_print(const uint8_t* field, FormValue& value, int16_t mode) {
    const int width = width_of(field);
    const uint8_t style = field[PR_PRINT_STYLE];
    g_form_text[0] = '\0';
    if (mode == PRINT_FORMAT_ROW) {
        std::memset(g_form_text, 'X', static_cast<size_t>(width));
        g_form_text[width] = '\0';
        return;
    }
    if (is_amount(field)) {
        ut_num_round(&value.number, 4, NUM_ROUND_NEAREST);
        if (value.number == 0 && amount_zero_blank(style)) return;
        if ((style == 'D' || style == 'F') && mode <= PRINT_SIGN_COLUMN) return format_print_amount(field, value.number, mode);
    } else if (value.number == 0 && zero_blank(style) && !ut_form_is_text_type(field[SCR_TYPE]) && field[SCR_TYPE] != 'Y') {
        return;
    }
    format_value(field, value, style);
    g_form_text[width] = '\0';
}

}  // namespace

void ut_form_forget_wide_places() { g_wide_places.clear(); }

bool ut_form_enterable(const uint8_t* record) {
    const uint8_t mode = record[SCR_ENTRY_MODE];
    return record[SCR_KIND] == SCREEN_KIND_INPUT && (mode == 'I' || mode == 'M' || mode == 'V');
}

int16_t ut_form_show(const uint8_t* record, int16_t row, int16_t column) {
    if (row <= PRINT_FORMAT_ROW) {
        FormValue value;
        g_form_text[0] = '\0';
        if (row != PRINT_FORMAT_ROW) {
            const int16_t result = ut_form_read_value(record, value, 'R');
            if (result != 0) return result;
        }
        format_for_print(record, value, row);
        return 0;
    }
    const bool at_place = row >= 0 && column >= 0;
    if (at_place && !shown_on_screen(record)) return 0;
    const int width = width_of(record);
    if (at_place) blank_place(row, column, width, 0);
    FormValue value;
    const int16_t result = ut_form_read_value(record, value, 'S');
    if (result != 0) {
        blank_text(width);
        return result;
    }
    format_value(record, value, record[SCR_DISPLAY]);
    // An amount too wide for its field keeps its sign column: cut, the text would read as the
    // value turned positive, and passing over the field would store it so.
    if (!is_amount(record)) g_form_text[width] = '\0';
    if (at_place && std::strlen(g_form_text) > static_cast<size_t>(width)) g_wide_places.push_back({row, column});
    if (at_place) {
        const bool highlighted = record[SCR_ENTRY_STYLE] == 'H' || record[SCR_ENTRY_STYLE] == 'h';
        ut_scr_printf_at(row, column, highlighted ? ATTR_MESSAGE : 0, "%s", static_cast<const char*>(g_form_text));
    }
    return 0;
}

uint8_t* ut_form_occurrence(int16_t section, int16_t occurrence, int16_t* row_offset, int16_t* column_offset) {
    ut_form_occurrence_place(section, occurrence, row_offset, column_offset);
    return ut_form_find(section, SCREEN_KIND_INPUT);
}

int16_t ut_form_show_all(int16_t section, int16_t occurrence) {
    int16_t row_offset = 0;
    int16_t column_offset = 0;
    for (uint8_t* r = ut_form_occurrence(section, occurrence, &row_offset, &column_offset);
         r != nullptr && r[SCR_SECTION] == section && r[SCR_KIND] == SCREEN_KIND_INPUT; r += SCREEN_RECORD_SIZE) {
        const int16_t result = ut_form_show(r, static_cast<int16_t>(r[SCR_ROW] + row_offset),
                                            static_cast<int16_t>(r[SCR_COLUMN] + column_offset));
        if (result != 0) ut_msg_show(LOC_FORM_SHOW_ALL, result, "");
    }
    return 0;
}

int16_t ut_form_blank(int16_t section, int16_t occurrence) {
    int16_t row_offset = 0;
    int16_t column_offset = 0;
    for (uint8_t* r = ut_form_occurrence(section, occurrence, &row_offset, &column_offset);
         r != nullptr && r[SCR_SECTION] == section && r[SCR_KIND] == SCREEN_KIND_INPUT; r += SCREEN_RECORD_SIZE) {
        const auto row = static_cast<int16_t>(r[SCR_ROW] + row_offset);
        const auto column = static_cast<int16_t>(r[SCR_COLUMN] + column_offset);
        blank_place(row, column, r[SCR_LENGTH], ATTR_MESSAGE);
    }
    return 0;
}

void ut_form_set_decimals(const uint8_t* decimal_counts, int count) {
    uint8_t* r = ut_layout_records(g_screen_format);
    for (; r != nullptr && r[SCR_SECTION] != LAYOUT_END_SECTION; r += SCREEN_RECORD_SIZE) {
        const int index = r[SCR_DECIMALS_INDEX];
        if (r[SCR_KIND] == SCREEN_KIND_INPUT && index != 0 && index <= count) r[SCR_DECIMALS] = decimal_counts[index - 1];
    }
}

int16_t ut_form_set_range(int16_t section, uint16_t data_number, const char* lowest, const char* highest) {
    for (uint8_t* r = ut_form_section(section); r != nullptr && r[SCR_SECTION] == section; r += SCREEN_RECORD_SIZE) {
        const uint8_t kind = r[SCR_RULE_KIND];
        if (r[SCR_KIND] != SCREEN_KIND_RULE || (kind != 'F' && kind != '4') ||
            tmar::get_be16(r + SCR_RULE_DATA_NUMBER) != data_number)
            continue;
        std::memset(r + SCR_RULE_LOW, 0, SCR_RULE_LOW_SIZE);
        std::memset(r + SCR_RULE_HIGH, 0, SCR_RULE_HIGH_SIZE);
        std::memcpy(r + SCR_RULE_LOW, lowest, strnlen(lowest, SCR_RULE_LOW_SIZE - 1));
        std::memcpy(r + SCR_RULE_HIGH, highest, strnlen(highest, SCR_RULE_HIGH_SIZE - 1));
        return 0;
    }
    return ut_msg_show(LOC_FORM_SET_RANGE, MSG_NO_INPUT_FIELD, "");
}
