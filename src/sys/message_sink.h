// Numbered messages as every layer raises them: message n of the message file (a SvcResult is
// reported by passing it as the number) with the location code of the code that raised it.
// The message layer (menu/message.h) shows them on the screen; it installs itself here when
// the executable starts, so that the layers below it raise messages without reaching up to
// the screen.
#pragma once

#include <cstdint>

// The one argument a message record may refer to: usually a text, sometimes a number.
struct MsgArg {
    const char* text = nullptr;
    int32_t number = 0;
    MsgArg() = default;
    MsgArg(const char* t) : text(t) {}
    MsgArg(int32_t n) : number(n) {}
};

// Shows message `number` (0 shows nothing) through the installed message layer and returns
// the number. Without a message layer in the executable nothing is shown.
int16_t ut_msg_show(int16_t location, int16_t number, MsgArg argument = {});

// "Please Enter RTN To Continue:" and a wait for Return through the installed message layer,
// so that the operator reads a message before the screen changes; 0. Without a message layer
// in the executable, 0 at once.
int16_t ut_msg_wait();

using MessageSink = int16_t (*)(int16_t location, int16_t number, MsgArg argument);
using MessageWait = int16_t (*)();
// Installed by the message layer at start-up.
void ut_msg_set_sink(MessageSink show, MessageWait wait);
