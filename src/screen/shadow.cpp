// The shadow copy of each window level: what was written into it, cell by cell, so that
// closing a window can repaint what lay beneath without the application drawing anything.
#include <cstring>

#include "screen/screen_state.h"
#include "sys/memory.h"
#include "sys/messages.h"

namespace {

// A level that has recorded nothing yet gets a buffer for the whole screen.
void make_full_screen(int16_t level) {
    if (level == 0) {
        screen_reset_base_level();
        return;
    }
    ScreenWindow& window = g_screen.windows[level];
    shadow_allocate(window, SCREEN_CELLS * 2);
    window.last_row = SCREEN_ROWS - 1;
    window.last_column = SCREEN_COLUMNS - 1;
}

}  // namespace

void shadow_allocate(ScreenWindow& window, uint16_t size) {
    void* buffer = ut_mem_alloc(size);
    if (buffer == nullptr) ut_mem_fail(LOC_NONE, static_cast<int16_t>(size));
    window.shadow = static_cast<uint8_t*>(buffer);
    window.shadow_size = size;
    std::memset(window.shadow, 0, size);
}

void shadow_record(uint8_t character) {
    ScreenWindow& window = g_screen.windows[g_screen.depth];
    if (window.shadow == nullptr) make_full_screen(g_screen.depth);
    switch (character) {
    case '\b':
        if (window.cursor_column > 0) --window.cursor_column;
        return;
    case '\n':
        window.cursor_column = 0;
        if (window.cursor_row < window.last_row) ++window.cursor_row;
        return;
    case '\r':
        window.cursor_column = 0;
        return;
    default:
        break;
    }
    if (character < ' ') return;
    if (window.cursor_column > window.last_column) {
        window.cursor_column = 0;
        if (window.cursor_row < window.last_row) ++window.cursor_row;
    }
    // A cursor placed outside the level (a caller's slip at the base level, where positions
    // are not clamped) records nothing rather than writing past the buffer.
    if (window.cursor_row >= 0 && window.cursor_row <= window.last_row && window.cursor_column >= 0) {
        set_shadow_cell(window, window.cursor_row, window.cursor_column,
                        static_cast<ShadowCell>(character << 8 | g_screen.attr_bits));
    }
    ++window.cursor_column;
}
