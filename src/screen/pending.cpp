// Bodies of screen operations whose modules have not landed yet, so that the library links.
// Each module's author removes its entries here when the module lands; the file goes with
// the last of them.
#include <cstdio>
#include <cstdlib>

#include "screen/keyboard.h"

int16_t ut_kbd_get(int16_t) {
    std::fputs("ut_kbd_get: the keyboard module has not landed yet\n", stderr);
    std::abort();
}
