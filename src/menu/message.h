// Numbered messages of the message file "UTMESSAG.DAT", shown with the location code of the
// code that raised them. A SvcResult is reported by passing it as the message number.
#pragma once

#include <cstdint>
#include <functional>

// The one argument a message record may refer to: usually a text, sometimes a number.
struct MsgArg {
    const char* text = nullptr;
    int32_t number = 0;
    MsgArg() = default;
    MsgArg(const char* t) : text(t) {}
    MsgArg(int32_t n) : number(n) {}
};

// Shows message `number` (0 shows nothing) and returns the number.
int16_t ut_msg_show(int16_t location, int16_t number, MsgArg argument = {});
// "Please Enter RTN To Continue:" and wait; 0.
int16_t ut_msg_wait();
// 1 for Y, 0 for N.
int16_t ut_msg_confirm();

// Every message shown is also handed to this observer (tests read what an operation reported
// without a screen). None is set in the programs.
struct ShownMessage {
    int16_t location;
    int16_t number;
    MsgArg argument;
};
void ut_msg_set_observer(std::function<void(const ShownMessage&)> observer);
