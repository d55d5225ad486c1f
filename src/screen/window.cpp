// The window stack over the screen and the repaint from shadow copies.
#include "screen/window.h"

#include <algorithm>

#include "base/format.h"
#include "screen/screen.h"
#include "screen/screen_state.h"
#include "sys/memory.h"
#include "sys/station_record.h"
#include "sys/station_screen.h"
#include "sys/system.h"

namespace {

char line_character(int offset) { return static_cast<char>(g_station_record[offset]); }

// One frame line "%c%*r%c": a left end, columns - 1 fill characters, a right end.
void draw_frame_line(int16_t row, int16_t columns, int16_t bits, int left, char fill, int right) {
    char line[SCREEN_COLUMNS + 2];
    ut_fmt_sprintf(line, "%c%*r%c", line_character(left), static_cast<int16_t>(columns - 1), fill,
                   line_character(right));
    ut_scr_printf_at(row, 0, bits, "%s", static_cast<const char*>(line));
}

void release_level(int level) {
    ScreenWindow& window = g_screen.windows[level];
    if (window.shadow != nullptr) ut_mem_free(window.shadow);
    window = ScreenWindow{};
}

// The level whose shadow shows the screen cell under the closing level `closing`: the topmost
// lower window that covers it, else the whole screen.
int covering_level(int closing, int screen_row, int screen_column) {
    for (int level = closing - 1; level >= 1; --level) {
        if (window_contains(g_screen.windows[level], screen_row, screen_column)) return level;
    }
    return 0;
}

char shown_character(ShadowCell cell) {
    return cell < SHADOW_BLANK_LIMIT ? ' ' : static_cast<char>(cell >> 8);
}

}  // namespace

int16_t ut_win_open(int16_t top, int16_t left, int16_t rows, int16_t columns, int16_t bits) {
    // Establishing the station empties the window stack; it must happen before this window
    // exists, not at the first character of its frame.
    ut_sys_station();
    if (g_screen.depth == WINDOW_MAX_DEPTH) return -1;
    rows = std::min<int16_t>(rows, static_cast<int16_t>(SCREEN_LAST_ROW - top));
    columns = std::min<int16_t>(columns, static_cast<int16_t>(SCREEN_LAST_COLUMN - left));
    // A window placed off the screen has no cell to keep.
    if (top < 0 || left < 0 || rows < 0 || columns < 0) return -1;

    // The buffer is taken before the level exists, so that an out-of-memory stop reports on
    // the screen as it was.
    ScreenWindow window;
    shadow_allocate(window, static_cast<uint16_t>((rows + 1) * (columns + 1) * 2));
    window.origin_row = top;
    window.origin_column = left;
    window.last_row = rows;
    window.last_column = columns;
    g_screen.windows[++g_screen.depth] = window;

    draw_frame_line(0, columns, bits, ST_TOP_LEFT, line_character(ST_HORIZONTAL_LINE), ST_TOP_RIGHT);
    for (int16_t row = 1; row < rows; ++row) {
        draw_frame_line(row, columns, bits, ST_VERTICAL_LINE, ' ', ST_VERTICAL_LINE);
    }
    draw_frame_line(rows, columns, bits, ST_BOTTOM_LEFT, line_character(ST_HORIZONTAL_LINE), ST_BOTTOM_RIGHT);
    return 0;
}

int16_t ut_win_close() {
    if (g_screen.depth == 0) return -1;
    const int closing = g_screen.depth;
    const ScreenWindow window = g_screen.windows[closing];
    ut_scr_recording_lower();
    g_screen.depth = 0;
    ut_scr_attr(0);
    for (int row = window.origin_row; row <= window.origin_row + window.last_row; ++row) {
        ut_scr_goto(static_cast<int16_t>(row), window.origin_column);
        for (int column = window.origin_column; column <= window.origin_column + window.last_column; ++column) {
            const int level = covering_level(closing, row, column);
            const ScreenWindow& below = g_screen.windows[level];
            const ShadowCell cell = shadow_cell(below, row - below.origin_row, column - below.origin_column);
            ut_scr_attr(static_cast<int16_t>(cell & 0xFF));
            ut_scr_putc(shown_character(cell));
        }
        ut_scr_flush();
    }
    release_level(closing);
    ut_scr_recording_raise();
    g_screen.depth = static_cast<int16_t>(closing - 1);
    return 0;
}

int16_t ut_scr_redraw(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t bits) {
    ScreenWindow& window = g_screen.windows[g_screen.depth];
    if (window.shadow == nullptr) return -1;
    top = std::clamp<int16_t>(top, 0, window.last_row);
    bottom = std::clamp<int16_t>(bottom, 0, window.last_row);
    left = std::clamp<int16_t>(left, 0, window.last_column);
    right = std::clamp<int16_t>(right, 0, window.last_column);
    ut_scr_recording_lower();
    for (int16_t row = top; row <= bottom; ++row) {
        ut_scr_goto(row, left);
        ut_scr_attr(bits);
        for (int16_t column = left; column <= right; ++column) {
            const ShadowCell cell = shadow_cell(window, row, column);
            ut_scr_putc(shown_character(cell));
            // The characters stay as written; the attribute they are shown in now (a line of
            // a list highlighted) is kept, so that a screen drawn again shows it too.
            set_shadow_cell(window, row, column, static_cast<ShadowCell>((cell & 0xFF00) | (bits & ATTR_BITS)));
        }
        ut_scr_flush();
    }
    ut_scr_recording_raise();
    return 0;
}

int16_t ut_win_depth() { return g_screen.depth; }
int16_t ut_win_last_row() { return g_screen.windows[g_screen.depth].last_row; }
int16_t ut_win_last_column() { return g_screen.windows[g_screen.depth].last_column; }

void ut_win_set_depth(int16_t depth) { g_screen.depth = std::clamp<int16_t>(depth, 0, WINDOW_MAX_DEPTH); }

void ut_win_release() {
    for (int level = 1; level <= WINDOW_MAX_DEPTH; ++level) release_level(level);
    g_screen.depth = 0;
}

void ut_win_reset() {
    for (int level = 1; level <= WINDOW_MAX_DEPTH; ++level) g_screen.windows[level] = ScreenWindow{};
    g_screen.depth = 0;
    g_screen.recording = 0;
    screen_reset_base_level();
}

namespace {

// The windows are given up when the station is released and forgotten when the pool is reset.
[[maybe_unused]] const bool s_installed = ut_sys_install_screen(&StationScreen::reset_windows, ut_win_reset) &&
                                          ut_sys_install_screen(&StationScreen::release_windows, ut_win_release);

}  // namespace
