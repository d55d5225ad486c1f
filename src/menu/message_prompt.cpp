// The two prompts that go with messages: the wait for Return, which clears the message line,
// and the "ARE YOU SURE" confirmation.
#include "menu/message.h"
#include "menu/message_display.h"
#include "screen/abort_prompt.h"
#include "screen/editor.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "sys/messages.h"
#include "window/help.h"

namespace {

// Both prompts loop on a one-line field in row 22 and draw their text afresh on each pass, since
// help or a rejected answer leads back to the top. The wait ends by lowering the message-line
// flag, which show_message checks before it shows anything.
constexpr int16_t PROMPT_ROW = 22;
constexpr char WAIT_PROMPT[] = "Please Enter RTN To Continue:";
constexpr char CONFIRM_PROMPT[] = "ARE YOU SURE   (Y/N)";
constexpr int16_t CONFIRM_COLUMN = 60;
constexpr int16_t CONFIRM_ANSWER_COLUMN = 73;

}  // namespace

int16_t ut_msg_wait_for_return() {
    // With an observer no key is read; lowering the flag alone lets the next message through.
    if (ut_msg_observed()) {
        ut_scr_set_message_line(false);
        return 0;
    }
    for (;;) {
        ut_scr_printf_at(ut_scr_clear_line(PROMPT_ROW), 0, 0, WAIT_PROMPT);
        char none[1] = "";
        // The field has width 0 and starts at column 29, just past the 29-character prompt; only
        // the key counts.
        int16_t key = ut_edit_field(PROMPT_ROW, sizeof WAIT_PROMPT - 1, ATTR_MESSAGE, 0, none);
        if (key == KEY_CTRL_Z) ut_abort_prompt(1);
        if (key == KEY_HELP || key == KEY_CTRL_Z) {
            ut_help_show(0, 0, 'R', 0);
            continue;
        }
        ut_scr_clear_line(PROMPT_ROW);
        ut_scr_clear_line(SCREEN_MESSAGE_ROW);
        ut_scr_set_message_line(false);
        return 0;
    }
}

int16_t ut_msg_confirm() {
    for (;;) {
        ut_scr_printf_at(PROMPT_ROW, CONFIRM_COLUMN, ATTR_MESSAGE, CONFIRM_PROMPT);
        char answer[2] = "";
        // Column 73 is 60 + 13, the middle of the three blanks before "(Y/N)".
        int16_t key = ut_edit_field(PROMPT_ROW, CONFIRM_ANSWER_COLUMN, ATTR_MESSAGE | ATTR_UPCASE, 1, answer);
        if (key == KEY_HELP) {
            ut_help_show(0, 0, 'Y', 0);
            continue;
        }
        ut_scr_printf_at(PROMPT_ROW, CONFIRM_COLUMN, 0, "%*r", sizeof CONFIRM_PROMPT - 1, ' ');
        if (answer[0] == 'N') return 0;
        if (answer[0] == 'Y') return 1;
        // Any other answer, an empty one included, gets here and is asked again.
        ut_msg_show(LOC_CONFIRMATION, MSG_INVALID_ENTRY, "");
    }
}
