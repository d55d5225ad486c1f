// The display forms of a composed message: inside the message module only.
#pragma once

#include <cstdint>

#include "menu/message.h"

constexpr int MESSAGE_LINE_SIZE = 128;

// Shows the message line of `record` as a plain text line and a key wait (before the
// station's screen is set up), in a message window (with the record's continuation lines read
// through `handle`), or on row 23. Sets the message-line flag.
void ut_msg_display(int16_t location, int16_t number, const char* line, const uint8_t* record, int16_t handle,
                    MsgArg argument);

// The record's text with the argument in its conversion (a file name in "%s", nothing when
// there is no text to put there), cut to `size` - 1 characters.
void ut_msg_format_text(char* out, int size, const uint8_t* record, MsgArg argument);

// True while a test observer takes the place of the screen.
bool ut_msg_observed();
// What ut_msg_wait does in an executable with this layer.
int16_t ut_msg_wait_for_return();
