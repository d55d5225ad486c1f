/*
 * Asks one question in a loop until a key picks a way out: a wrong key rings the bell and asks
 * again, and only "A" returns to the caller.
 */
#include "screen/abort_prompt.h"

#include <cstring>

#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "sys/program_context.h"
#include "sys/station_record.h"
#include "sys/system.h"

namespace {

// The %c shows the fill character as an empty input position, and the backspace puts the cursor
// back on it.
constexpr char PROMPT[] = "Abort exit, Quit, Product menu, Module menu:%c\b";
constexpr char PROMPT_ON_NEW_LINE[] = "\nAbort exit, Quit, Product menu, Module menu:%c\b";

char fill_character() { return static_cast<char>(g_station_record[ST_FILL_CHARACTER]); }

int16_t ask(bool on_row_23) {
    if (on_row_23) {
        ut_scr_clear_line(SCREEN_MESSAGE_ROW);
        ut_scr_printf_at(SCREEN_MESSAGE_ROW, 0, 0, PROMPT, fill_character());
    } else {
        ut_scr_printf(PROMPT_ON_NEW_LINE, fill_character());
    }
    const int16_t key = ut_kbd_get(0);
    if (on_row_23) {
        ut_scr_clear_line(SCREEN_MESSAGE_ROW);
    } else {
        ut_scr_printf("\r%70r\r", ' ');
    }
    return key;
}

}  // namespace

void ut_abort_prompt(int16_t on_row_23) {
    // Coordinates count from the current window, so depth 0 is needed to reach the screen's own
    // row 23.
    const int16_t depth = ut_win_depth();
    ut_win_set_depth(0);
    ut_scr_attr(0);
    for (;;) {
        switch (ask(on_row_23 != 0)) {
        case 'A':
        case 'a':
            ut_win_set_depth(depth);
            return;
        case 'Q':
        case 'q':
            ut_scr_reset();
            // No break follows here or after the two jumps below: control must not come back, or
            // it would run into the next case.
            ut_sys_terminate(0);
        case 'P':
        case 'p':
            ut_prog_goto("MAINMENU");
        case 'M':
        case 'm':
            // The product menu application's module menu is the product menu itself.
            ut_prog_goto(std::strcmp(g_program.application, PRODUCT_MENU_APPLICATION) == 0 ? "MAINMENU" : "P00");
        default:
            ut_scr_putc('\a');
            ut_scr_flush();
            break;
        }
    }
}
