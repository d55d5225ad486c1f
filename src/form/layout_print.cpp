// Printing layout sections into the report line buffer, and placing one item into it.
#include "form/layout_print.h"

#include <cstring>

#include "form/form.h"
#include "form/report.h"
#include "layout/layout.h"
#include "layout/layout_record.h"

// Shared line buffer. A repeated section leaves it partly filled between calls of ut_layout_print,
// and ut_rpt_line refills it with blanks once a line has gone out.
char g_report_line[REPORT_LINE_SIZE] = "";

namespace {

// The record read last, and how many repetitions of the current line of a repeated section
// have been placed (0: the line is empty).
uint8_t s_current[PRINT_RECORD_SIZE];
int16_t s_repetitions_placed = 0;

constexpr uint8_t SECTION_NORMAL = 'N';
constexpr uint8_t SECTION_REPEATED = 'R';

// Kept to 0..255, so that the NUL written at index width still fits the buffer.
int line_width() {
    const int width = g_layout_page.line_width;
    return width < 0 ? 0 : width < REPORT_LINE_SIZE ? width : REPORT_LINE_SIZE - 1;
}

void blank_line() {
    const int width = line_width();
    std::memset(g_report_line, ' ', static_cast<size_t>(width));
    g_report_line[width] = '\0';
}

// Copies up to `count` characters of `text` to column `column` (from 1) of the line buffer.
void put_text(int column, const char* text, int count) {
    if (count > 0) std::memcpy(g_report_line + column - 1, text, static_cast<size_t>(count));
}

// The print mode of a field under the letter: "X" the placeholders, any other code c -(c + 3).
int16_t print_mode(char letter) {
    if (letter == PRINT_PLACEHOLDERS) return PRINT_FORMAT_ROW;
    // For example "N" (code 78) gives mode -81.
    return static_cast<int16_t>(-(static_cast<unsigned char>(letter) + 3));
}

}  // namespace

// With the count at 0, the next repeated section starts by blanking the buffer, which drops the
// items left in it.
void ut_layout_reset_repetition() { s_repetitions_placed = 0; }

void ut_layout_place(int16_t offset, char letter) {
    const int width = line_width();
    const int start = offset + s_current[PR_COLUMN];
    // Columns count from 1, so a start of exactly the line width still has room for one character.
    if (letter == PRINT_WITHOUT_ITEMS || start > width || start < 1) return;
    const int room = width - start + 1;
    switch (s_current[PR_KIND]) {
    case PRINT_KIND_TEXT: {
        const int length = static_cast<int>(strnlen(reinterpret_cast<const char*>(s_current + PR_TEXT), PR_TEXT_SIZE));
        int count = length < 24 ? length : 24;
        if (count > room) count = room;
        put_text(start, reinterpret_cast<const char*>(s_current + PR_TEXT), count);
        return;
    }
    case PRINT_KIND_LINE: {
        // The record holds the line's last column, not its length, so the offset shifts both ends:
        // columns 10 to 20 at offset 40 fill 50 to 60, or 50 to 55 when the width is 55.
        int last = s_current[PR_LINE_LAST_COLUMN];
        if (last > width) last = width;
        if (last < s_current[PR_COLUMN]) return;
        const int end = offset + last < width ? offset + last : width;
        if (end >= start) std::memset(g_report_line + start - 1, s_current[PR_LINE_CHARACTER], static_cast<size_t>(end - start + 1));
        return;
    }
    case PRINT_KIND_FIELD: {
        const int16_t mode = print_mode(letter);
        // The formatted value arrives in g_form_text; on any other result the field's columns stay
        // as they are.
        if (ut_form_show(s_current, mode, mode) != 0) return;
        int count = s_current[SCR_LENGTH];
        if (count > room) count = room;
        const int formatted = static_cast<int>(std::strlen(g_form_text));
        if (count > formatted) count = formatted;
        put_text(start, g_form_text, count);
        return;
    }
    default: return;
    }
}

int16_t ut_layout_print(int16_t section, int16_t line, char letter) {
    if (letter == PRINT_BLANK_LINE) {
        blank_line();
        ut_rpt_line(g_report_line);
        return 0;
    }
    g_report.keyboard_check = 1;
    if (section < 0) {
        g_report.keyboard_check = 0;
        section = static_cast<int16_t>(-section);
    }
    // The header read also sets the position from which the LAYOUT_READ_NEXT calls go on, so it
    // has to come first.
    if (ut_layout_read(LAYOUT_READ_HEADER, section, s_current) != 0) return 0;
    const uint8_t type = s_current[PR_SECTION_TYPE];
    const int lines = s_current[PR_SECTION_LINES];
    if (type == SECTION_NORMAL) {
        if (ut_layout_read(LAYOUT_READ_NEXT, section, s_current) != 0) return 0;
        blank_line();
        bool more = true;
        for (int i = 1; i <= lines; ++i) {
            while (more && s_current[PR_LINE] <= i) {
                if (s_current[PR_LINE] == i) ut_layout_place(0, letter);
                more = ut_layout_read(LAYOUT_READ_NEXT, section, s_current) == 0;
            }
            ut_rpt_line(g_report_line);
        }
        return 0;
    }
    if (type != SECTION_REPEATED) return 0;
    if (s_repetitions_placed == 0) blank_line();
    uint8_t table[PRINT_RECORD_SIZE];
    int16_t offset = 0;
    int16_t repetitions = 1;
    // Read into its own buffer, and without moving the read position, so the loop below still
    // starts right after the header. Without a table the line goes out after this one placement.
    if (ut_layout_read(LAYOUT_READ_REPEAT, section, table) == 0) {
        // Repetitions beyond the table's offsets reuse the last one.
        const int index = s_repetitions_placed < PR_REPEAT_OFFSET_COUNT ? s_repetitions_placed : PR_REPEAT_OFFSET_COUNT - 1;
        offset = table[PR_REPEAT_OFFSETS + index];
        repetitions = table[PR_REPEAT_COUNT];
    }
    while (ut_layout_read(LAYOUT_READ_NEXT, section, s_current) == 0 && s_current[PR_LINE] <= line) {
        if (s_current[PR_LINE] == line) ut_layout_place(offset, letter);
    }
    ++s_repetitions_placed;
    // With 3 repetitions, the first two calls only fill the buffer and the third sends it.
    if (s_repetitions_placed >= repetitions) {
        ut_rpt_line(g_report_line);
        s_repetitions_placed = 0;
    }
    return 0;
}
