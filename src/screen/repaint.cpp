// The whole screen drawn again on a terminal that lost what it showed. The shadow copies hold
// every cell the program wrote since the screen was first cleared: the base level's, and each
// open window's over it.
#include <cstring>

#include "screen/screen.h"
#include "screen/screen_state.h"

namespace {

// The topmost level that shows the screen cell: the highest open window covering it, else
// the base level.
int showing_level(int screen_row, int screen_column) {
    for (int level = g_screen.depth; level >= 1; --level) {
        if (window_contains(g_screen.windows[level], screen_row, screen_column)) return level;
    }
    return 0;
}

}  // namespace

void ut_scr_repaint() {
    if (ut_scr_video_path() || !ut_scr_full_screen()) return;
    uint8_t shown[SCREEN_COPY_SIZE];
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        for (int column = 0; column < SCREEN_COLUMNS; ++column) {
            const ScreenWindow& window = g_screen.windows[showing_level(row, column)];
            const ShadowCell cell = shadow_cell(window, row - window.origin_row, column - window.origin_column);
            std::memcpy(shown + 2 * (row * SCREEN_COLUMNS + column), &cell, sizeof cell);
        }
    }
    const int16_t depth = g_screen.depth;
    const ScreenWindow cursor_window = g_screen.windows[depth];
    const ScreenWindow base = g_screen.windows[0];
    const int16_t bits = g_screen.attr_bits;
    ut_scr_recording_lower();
    ut_scr_clear();
    g_screen.depth = 0;
    ut_scr_repaint_screen(shown);
    g_screen.windows[0] = base;
    g_screen.depth = depth;
    ut_scr_goto(cursor_window.cursor_row, cursor_window.cursor_column);
    ut_scr_set_attr(bits);
    ut_scr_flush();
    ut_scr_recording_raise();
}
