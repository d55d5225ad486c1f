// Bodies of the message prompts until the field editor they read the answer with has landed,
// so that the library links. The message module's author removes this file then.
#include "menu/message.h"
#include "screen/screen.h"

// The operator is taken to have answered at once: the message line is free again.
int16_t ut_msg_wait() {
    ut_scr_set_message_line(false);
    return 0;
}

int16_t ut_msg_confirm() { return 0; }
