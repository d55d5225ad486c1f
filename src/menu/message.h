// Numbered messages of the message file "UTMESSAG.DAT", shown with the location code of the
// code that raised them. A SvcResult is reported by passing it as the message number.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sys/message_sink.h"

// "UTMESSAG.DAT" (AFILES directory): record 0 holds the FileHeader, whose highest-used number
// is the last message number; message n is the 68-byte record at n x 68.
constexpr int MESSAGE_RECORD_SIZE = 68;
constexpr int MR_TYPE = 0;          // 'F': fatal, the executable ends after showing it
constexpr int MR_DISPLAY = 1;       // 'W': always in a message window
constexpr int MR_LINE_COUNT = 2;    // 1-255, 0 counts as 1
constexpr int MR_TEXT = 3;          // 61 bytes, terminated; a format for the argument in a window
constexpr int MR_TEXT_SIZE = 61;
constexpr int MR_NEXT = 64;         // big-endian number of the record of the next line, 0 = none
constexpr char MESSAGE_FATAL = 'F';
constexpr char MESSAGE_WINDOW = 'W';

// Messages kept in memory from the first program start, so that they can be shown even when
// the message file cannot be reached.
constexpr int MESSAGE_CACHE_SIZE = 20;

// ut_msg_show and ut_msg_wait (sys/message_sink.h) come here: a fatal record ends the executable after it is
// shown. Once a message is shown, further ones are held back until the message-line flag of
// the screen is cleared (ut_msg_wait, or the operator leaving a field).
// Composes and shows one record: the message line on row 23, in a message window with its
// continuation lines read through `handle` (-1: none), or as a plain text line and a key wait
// before the station's screen is set up.
void ut_msg_compose(int16_t location, int16_t number, const uint8_t* record, int16_t handle, MsgArg argument);
// Makes this layer show the messages every layer raises (ut_msg_set_sink); the host does it
// when the executable starts, and setting an observer does it too.
void ut_msg_install();
// Loads the message cache from the file, once per executable run.
void ut_msg_load_cache();
// 1 for Y, 0 for N.
int16_t ut_msg_confirm();

// Every message shown is also handed to this observer, in place of the screen (tests read
// what an operation reported without a screen). None is set in the programs. Setting an
// observer (or none) starts with a clear message line.
struct ShownMessage {
    int16_t location;
    int16_t number;
    MsgArg argument;
    std::string line = {};  // the composed message line
};
void ut_msg_set_observer(std::function<void(const ShownMessage&)> observer);
