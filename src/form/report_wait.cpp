/*
 * Holds a screen report until a key is pressed, and keeps a single copy of the screen that is
 * painted back at most once for each save.
 */
#include "form/report_wait.h"

#include "screen/abort_prompt.h"
#include "screen/keyboard.h"
#include "screen/screen.h"

namespace {

uint8_t s_screen_copy[SCREEN_COPY_SIZE];
bool s_screen_saved = false;

}  // namespace

void ut_rpt_discard_keys() {
    while (ut_kbd_get(-1) != 0) ut_kbd_get(0);
}

void ut_rpt_wait_for_key() {
    // Brings pending output to the screen before the wait begins.
    ut_scr_flush();
    if (ut_kbd_get(0) == KEY_CTRL_Z) ut_abort_prompt(0);
    ut_rpt_discard_keys();
}

void ut_rpt_save_screen() {
    ut_scr_copy_screen(s_screen_copy);
    s_screen_saved = true;
}

void ut_rpt_restore_screen() {
    if (s_screen_saved) ut_scr_repaint_screen(s_screen_copy);
    s_screen_saved = false;
}
