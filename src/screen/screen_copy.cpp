// A copy of the whole screen, taken from the shadow buffer of the base level, and its
// repaint: what a screen report scrolls away is given back to the operator as it was.
#include <algorithm>
#include <cstring>

#include "screen/screen.h"
#include "screen/screen_state.h"

static_assert(SCREEN_COPY_SIZE == SCREEN_CELLS * 2);

void ut_scr_copy_screen(uint8_t* copy) { std::memcpy(copy, g_screen.full_screen_shadow, SCREEN_COPY_SIZE); }

void ut_scr_repaint_screen(const uint8_t* copy) {
    const int16_t bits = ut_scr_current_attr();
    for (int16_t row = 0; row < SCREEN_ROWS; ++row) {
        ut_scr_goto(row, 0);
        // The last cell of the last row is left alone, so that no terminal scrolls.
        const int16_t columns = row == SCREEN_LAST_ROW ? SCREEN_COLUMNS - 1 : SCREEN_COLUMNS;
        for (int16_t column = 0; column < columns; ++column) {
            ShadowCell cell = 0;
            std::memcpy(&cell, copy + 2 * (row * SCREEN_COLUMNS + column), sizeof cell);
            ut_scr_attr(static_cast<int16_t>(cell & ATTR_BITS));
            ut_scr_putc(cell < SHADOW_BLANK_LIMIT ? ' ' : static_cast<char>(cell >> 8));
        }
        ut_scr_flush();
    }
    ut_scr_attr(bits);
}
