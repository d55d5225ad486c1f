// The character writer over the two roads to the display: the terminal path (bytes buffered
// and sent as DOS console output; positions and attributes as the terminal description's
// control sequences) and the video path (cells written straight into the PC's text screen).
#include <algorithm>

#include "platform/console.h"
#include "platform/video.h"
#include "screen/screen.h"
#include "screen/screen_state.h"
#include "sys/station_record.h"
#include "sys/station_screen.h"
#include "sys/system.h"

namespace {

// Rows 0-23 scroll on the video path; row 24 is never part of the application's screen.
constexpr int16_t VIDEO_SCROLL_LAST_ROW = 23;
constexpr int16_t VIDEO_LAST_COLUMN = 79;

// Coordinate formats of the cursor-addressing sequence.
constexpr uint8_t COORDINATE_RAW_BYTE = 1;
constexpr uint8_t COORDINATE_THREE_DIGITS = 3;

uint8_t station_byte(int offset) { return g_station_record[offset]; }

void terminal_putc(uint8_t character) {
    if (g_screen.terminal_count == TERMINAL_BUFFER_SIZE) ut_scr_flush();
    g_screen.terminal_buffer[g_screen.terminal_count++] = static_cast<char>(character);
}

// The new bottom line takes the current attribute; the hardware cursor follows the row.
void video_scroll() {
    tmar::bios_scroll_up(1, 0, 0, VIDEO_SCROLL_LAST_ROW, VIDEO_LAST_COLUMN,
                         static_cast<uint8_t>(g_screen.attr_word >> 8));
    g_screen.video_row = VIDEO_SCROLL_LAST_ROW;
    tmar::bios_set_cursor(g_screen.video_row, g_screen.video_column);
}

void video_putc(uint8_t character) {
    switch (character) {
    case '\a':
        tmar::bios_teletype(character);
        return;
    case '\b':
        if (g_screen.video_column > 0) --g_screen.video_column;
        return;
    case '\n':
        g_screen.video_column = 0;
        if (++g_screen.video_row > VIDEO_SCROLL_LAST_ROW) video_scroll();
        return;
    case '\r':
        g_screen.video_column = 0;
        return;
    default:
        break;
    }
    if (character < ' ') return;
    if (g_screen.video_column > VIDEO_LAST_COLUMN) {
        g_screen.video_column = 0;
        if (++g_screen.video_row > VIDEO_SCROLL_LAST_ROW) video_scroll();
    }
    if (g_screen.cell_writer != nullptr) g_screen.cell_writer(g_screen.video_row, g_screen.video_column,
                         static_cast<uint16_t>(character | g_screen.attr_word));
    ++g_screen.video_column;
}

// One coordinate of the cursor-addressing sequence in the configured format.
void terminal_send_coordinate(int value) {
    const uint8_t format = station_byte(ST_CURSOR_FORMAT);
    if (format == COORDINATE_RAW_BYTE) {
        ut_scr_putc(static_cast<char>(value));
        return;
    }
    if (format == COORDINATE_THREE_DIGITS) ut_scr_putc(static_cast<char>('0' + value / 100 % 10));
    ut_scr_putc(static_cast<char>('0' + value / 10 % 10));
    ut_scr_putc(static_cast<char>('0' + value % 10));
}

void terminal_goto(int row, int column) {
    row += station_byte(ST_CURSOR_ROW_OFFSET);
    column += station_byte(ST_CURSOR_COLUMN_OFFSET);
    const bool row_first = station_byte(ST_CURSOR_ROW_FIRST) == 'Y';
    terminal_send_slot(ST_CURSOR_PREFIX);
    terminal_send_coordinate(row_first ? row : column);
    terminal_send_slot(ST_CURSOR_MIDDLE);
    terminal_send_coordinate(row_first ? column : row);
    terminal_send_slot(ST_CURSOR_SUFFIX);
}

int attribute_slot(int index) { return ST_ATTRIBUTE_STRINGS + index * STATION_TEXT_SLOT; }

void send_at_cursor(char character) {
    if (character == '\n') ut_scr_putc('\r');
    ut_scr_putc(character);
}

void send_as_is(char character) { ut_scr_putc(character); }

}  // namespace

void terminal_send_slot(int offset) {
    for (int i = 0; i < STATION_TEXT_SLOT && g_station_record[offset + i] != 0; ++i) {
        ut_scr_putc(static_cast<char>(g_station_record[offset + i]));
    }
}

bool ut_scr_video_path() { return g_screen.full_screen && station_byte(ST_VIDEO_MODE) != 0; }

int16_t ut_scr_putc(char character) {
    ut_sys_station();
    const auto byte = static_cast<uint8_t>(character);
    if (ut_scr_video_path()) {
        video_putc(byte);
    } else {
        terminal_putc(byte);
    }
    if (g_screen.recording > 0) shadow_record(byte);
    return 0;
}

int16_t ut_scr_flush() {
    for (int i = 0; i < g_screen.terminal_count; ++i) {
        tmar::dos_console_output(static_cast<uint8_t>(g_screen.terminal_buffer[i]));
    }
    g_screen.terminal_count = 0;
    // DOS output shows at once; the console holds its bytes (or its PC screen) until told.
    tmar::console_flush();
    return 0;
}

void ut_scr_discard_output() { g_screen.terminal_count = 0; }

int16_t ut_scr_goto(int16_t row, int16_t column) {
    ScreenWindow& window = g_screen.windows[g_screen.depth];
    if (g_screen.depth > 0) {
        row = std::min(row, window.last_row);
        column = std::min(column, window.last_column);
    }
    window.cursor_row = row;
    window.cursor_column = column;
    const int16_t screen_row = static_cast<int16_t>(row + window.origin_row);
    const int16_t screen_column = static_cast<int16_t>(column + window.origin_column);
    ut_scr_recording_lower();
    if (ut_scr_video_path()) {
        g_screen.video_row = screen_row;
        g_screen.video_column = screen_column;
        tmar::bios_set_cursor(screen_row, screen_column);
    } else {
        terminal_goto(screen_row, screen_column);
    }
    ut_scr_recording_raise();
    return 0;
}

int16_t ut_scr_set_attr(int16_t bits) {
    bits &= ATTR_BITS;
    g_screen.attr_bits = bits;
    // The highest set bit chooses the video attribute byte.
    g_screen.attr_word = static_cast<uint16_t>(g_screen.attr_table[0] << 8);
    for (int bit = 5; bit >= 0; --bit) {
        if (bits & (1 << bit)) {
            g_screen.attr_word = static_cast<uint16_t>(g_screen.attr_table[bit + 1] << 8);
            break;
        }
    }
    if (!ut_scr_video_path()) {
        // A terminal combines the strings: "message" or "normal" first, then every other set bit.
        ut_scr_recording_lower();
        terminal_send_slot(attribute_slot((bits & ATTR_MESSAGE) ? 1 : 0));
        for (int bit = 1; bit <= 5; ++bit) {
            if (bits & (1 << bit)) terminal_send_slot(attribute_slot(bit + 1));
        }
        ut_scr_flush();
        ut_scr_recording_raise();
    }
    return 0;
}

int16_t ut_scr_attr(int16_t bits) {
    if ((bits & ATTR_BITS) != g_screen.attr_bits) ut_scr_set_attr(bits);
    return 0;
}

int16_t ut_scr_current_attr() { return g_screen.attr_bits; }

int16_t ut_scr_vprintf(const char* format, FmtArgs args) {
    ut_fmt_format(send_at_cursor, format, args);
    ut_scr_flush();
    return 0;
}

int16_t ut_scr_vprintf_at(int16_t row, int16_t column, int16_t bits, const char* format, FmtArgs args) {
    ut_scr_goto(row, column);
    ut_scr_attr(bits);
    ut_fmt_format(send_as_is, format, args);
    ut_scr_flush();
    return 0;
}

int16_t ut_scr_clear_line(int16_t row) {
    int16_t count = SCREEN_COLUMNS;
    if (g_screen.depth > 0) {
        count = g_screen.windows[g_screen.depth].last_column;
    } else if (row == SCREEN_MESSAGE_ROW) {
        count = SCREEN_COLUMNS - 1;
    }
    ut_scr_printf_at(row, 0, 0, "%*r", count, ' ');
    return row;
}

int16_t ut_scr_clear() {
    if (ut_scr_video_path()) {
        tmar::bios_scroll_up(0, 0, 0, tmar::VIDEO_ROWS - 1, VIDEO_LAST_COLUMN,
                             static_cast<uint8_t>(g_screen.attr_word >> 8));
        g_screen.video_row = 0;
        g_screen.video_column = 0;
        tmar::bios_set_cursor(0, 0);
    } else {
        // The clear-screen sequence is a control sequence: it must not land in a shadow buffer.
        char sequence[STATION_TEXT_SLOT + 1] = {};
        std::copy_n(g_station_record + ST_CLEAR_SCREEN, STATION_TEXT_SLOT, sequence);
        ut_scr_recording_lower();
        ut_scr_printf_at(0, 0, g_screen.attr_bits, "%s", static_cast<const char*>(sequence));
        ut_scr_recording_raise();
    }
    return 0;
}

void ut_scr_reset() {
    ut_scr_attr(0);
    ut_win_release();
    g_screen.recording = 0;
    screen_reset_base_level();
    ut_scr_clear_shadow();
    ut_scr_clear();
    g_screen.recording = 1;
}

void ut_scr_clear_shadow() {
    std::fill(std::begin(g_screen.full_screen_shadow), std::end(g_screen.full_screen_shadow), 0);
}

void ut_scr_place_cursor() {
    if (ut_scr_video_path()) tmar::bios_set_cursor(g_screen.video_row, g_screen.video_column);
}

bool ut_scr_full_screen() { return g_screen.full_screen; }
void ut_scr_set_full_screen(bool on) { g_screen.full_screen = on; }
bool ut_scr_message_line() { return g_screen.message_line; }
void ut_scr_set_message_line(bool on) { g_screen.message_line = on; }
void ut_scr_recording_lower() { --g_screen.recording; }
void ut_scr_recording_raise() { ++g_screen.recording; }
void ut_scr_set_recording(int16_t value) { g_screen.recording = value; }
int16_t ut_scr_recording() { return g_screen.recording; }

namespace {

void show_operator_line(const char* text) {
    ut_scr_clear_line(SCREEN_MESSAGE_ROW);
    ut_scr_printf_at(SCREEN_MESSAGE_ROW, 0, ATTR_MESSAGE, "%s", text);
}

// Text printed through the console moved the PC screen's cursor under the writer: the writer
// goes on from there, and the next key read leaves the cursor there, rather than taking it
// back to where the writer last wrote, where the next printed line would overwrite the last.
void follow_printed_cursor() {
    if (ut_scr_video_path()) tmar::bios_get_cursor(&g_screen.video_row, &g_screen.video_column);
}

// The system layer's moments that concern the character writer.
[[maybe_unused]] const bool s_installed = ut_sys_install_screen(&StationScreen::clear_shadow, ut_scr_clear_shadow) &&
                                          ut_sys_install_screen(&StationScreen::discard_output, ut_scr_discard_output) &&
                                          ut_sys_install_screen(&StationScreen::flush, ut_scr_flush) &&
                                          ut_sys_install_screen(&StationScreen::show_line, show_operator_line) &&
                                          ut_sys_install_screen(&StationScreen::printed_at_cursor, follow_printed_cursor);

}  // namespace
