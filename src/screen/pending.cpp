// Bodies of screen operations whose modules have not landed yet, so that the library links.
// Each module's author removes its entries here when the module lands; the file goes with
// the last of them.
#include <cstdio>
#include <cstdlib>

#include "screen/keyboard.h"
#include "screen/screen.h"

int16_t ut_kbd_get(int16_t) {
    std::fputs("ut_kbd_get: the keyboard module has not landed yet\n", stderr);
    std::abort();
}

void ut_scr_goto(int16_t, int16_t) {}

// Until the character writer and the windows land there is no output buffer, no shadow
// buffer and no window to reset: these have nothing to do.
int16_t ut_scr_flush() { return 0; }
void ut_scr_clear_shadow() {}
void ut_win_reset() {}
void ut_win_release() {}
