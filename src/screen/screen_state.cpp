/*
 * Defines the shared screen state and resets its level 0.
 */
#include "screen/screen_state.h"

#include <cstring>

ScreenState g_screen;

void screen_reset_base_level() {
    ScreenWindow& base = g_screen.windows[0];
    base = ScreenWindow{};
    base.last_row = SCREEN_ROWS - 1;
    base.last_column = SCREEN_COLUMNS - 1;
    base.shadow_size = sizeof g_screen.full_screen_shadow;
    // This is no pool block, so ut_mem_free must not get it.
    base.shadow = g_screen.full_screen_shadow;
}
