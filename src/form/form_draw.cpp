/*
 * Draws the fixed parts of a screen section by walking its consecutive fixed-size records and
 * printing each text or line at the row and column it holds. Texts and line characters are first
 * copied out of their slots and their markers exchanged for the station's characters, then printed
 * with the record's highlight. A line record serves for vertical lines, columns of row numbers and
 * horizontal lines, told apart by its last row and its step byte. Drawing by section number only
 * looks up the first record and hands over to the same walk.
 */
#include "form/form_draw.h"

#include <cstdlib>
#include <cstring>

#include "layout/layout.h"
#include "layout/layout_files.h"
#include "screen/screen.h"
#include "sys/message_sink.h"
#include "sys/messages.h"
#include "sys/station_record.h"

namespace {

// A step byte above this counts down from 256: row numbers every (256 - step) rows.
constexpr uint8_t LINE_STEP_LAST = 128;

// The NUL-ended text of a record's slot of `size` bytes.
void slot_text(const uint8_t* at, int size, char* out) {
    // A slot filled to its last byte has no NUL, so the size bounds the copy too; `out` needs room
    // for size + 1 characters.
    int length = 0;
    while (length < size && at[length] != 0) {
        out[length] = static_cast<char>(at[length]);
        ++length;
    }
    out[length] = '\0';
}

// Screen texts write "|" and "~" for the station's own line characters.
void replace_marker(char* text, char marker, int line_offset) {
    for (char* p = text; *p != '\0'; ++p) {
        if (*p == marker) *p = static_cast<char>(g_station_record[line_offset]);
    }
}

int16_t attribute_of(const uint8_t* record) {
    return record[SCR_HIGHLIGHT] == 'H' || record[SCR_HIGHLIGHT] == 'h' ? ATTR_MESSAGE : 0;
}

void draw_text(const uint8_t* record) {
    char text[SCR_TEXT_SIZE + 1];
    slot_text(record + SCR_TEXT, SCR_TEXT_SIZE, text);
    replace_marker(text, '|', ST_VERTICAL_LINE);
    replace_marker(text, '~', ST_HORIZONTAL_LINE);
    // The text is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    ut_scr_printf_at(record[SCR_ROW], record[SCR_COLUMN], attribute_of(record), "%.25s",
                     static_cast<const char*>(text));
}

void draw_vertical(const uint8_t* record) {
    char text[SCR_LINE_CHARACTER_SIZE + 1];
    slot_text(record + SCR_LINE_CHARACTER, SCR_LINE_CHARACTER_SIZE, text);
    replace_marker(text, '|', ST_VERTICAL_LINE);
    const int16_t column = record[SCR_COLUMN];
    const int16_t last_row = record[SCR_LINE_LAST_ROW];
    const int16_t bits = attribute_of(record);
    const uint8_t step = record[SCR_LINE_STEP];
    // At or below the limit the step's value plays no further part: the text is repeated on every
    // row, the last one included.
    if (step <= LINE_STEP_LAST) {
        for (int16_t row = record[SCR_ROW]; row <= last_row; ++row) {
            ut_scr_printf_at(row, column, bits, "%s", static_cast<const char*>(text));
        }
        return;
    }
    // Row numbers: the first is the record's text, each next one (256 - step) rows lower.
    const int16_t rows_apart = static_cast<int16_t>(256 - step);
    // With step 254, text "1", first row 5 and last row 9, the rows are 2 apart and 1, 2 and 3
    // appear on rows 5, 7 and 9. A step over 128 keeps the distance between 1 and 127, so the loop
    // always moves on.
    const int16_t width = record[SCR_LINE_NUMBER_WIDTH];
    int16_t number = static_cast<int16_t>(std::atoi(text));
    for (int16_t row = record[SCR_ROW]; row <= last_row; row = static_cast<int16_t>(row + rows_apart)) {
        ut_scr_printf_at(row, column, bits, "%*d", width, number);
        ++number;
    }
}

void draw_horizontal(const uint8_t* record) {
    char text[SCR_LINE_CHARACTER_SIZE + 1];
    slot_text(record + SCR_LINE_CHARACTER, SCR_LINE_CHARACTER_SIZE, text);
    replace_marker(text, '~', ST_HORIZONTAL_LINE);
    // Both end columns belong to the line: from column 10 to 19 the count is 10. Only the first
    // character of the slot is repeated.
    const int16_t count = static_cast<int16_t>(record[SCR_LINE_LAST_COLUMN] - record[SCR_COLUMN] + 1);
    ut_scr_printf_at(record[SCR_ROW], record[SCR_COLUMN], attribute_of(record), "%*r", count, text[0]);
}

}  // namespace

// `first` must not be null, as its section number is read at once. The walk relies on a section's
// texts and lines standing before its input fields: one placed after them would not be drawn.
int16_t ut_form_draw_records(const uint8_t* first) {
    ut_form_forget_wide_places();
    const uint8_t section = first[SCR_SECTION];
    for (const uint8_t* record = first; record[SCR_SECTION] == section && record[SCR_KIND] < SCREEN_KIND_INPUT;
         record += SCREEN_RECORD_SIZE) {
        if (record[SCR_KIND] == SCREEN_KIND_TEXT) {
            draw_text(record);
        } else if (record[SCR_KIND] == SCREEN_KIND_LINE) {
            // A line whose last row equals its first, or lies above it, is taken as horizontal.
            if (record[SCR_LINE_LAST_ROW] > record[SCR_ROW]) {
                draw_vertical(record);
            } else {
                draw_horizontal(record);
            }
        }
    }
    return 0;
}

int16_t ut_form_draw(int16_t section) {
    const uint8_t* first = ut_form_section(section);
    if (first == nullptr) return ut_msg_show(LOC_DRAW, MSG_NO_SCREEN_FORMAT, "");
    return ut_form_draw_records(first);
}
