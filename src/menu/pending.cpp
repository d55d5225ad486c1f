// Bodies of message operations whose module has not landed yet, so that the library links.
// The message module's author removes this file when the module lands.
#include <cstdio>

#include "menu/message.h"

namespace {
std::function<void(const ShownMessage&)> g_observer;
}

int16_t ut_msg_show(int16_t location, int16_t number, MsgArg argument) {
    if (number == 0) return 0;
    if (g_observer) g_observer({location, number, argument});
    std::fprintf(stderr, "message %d at %d\n", number, location);
    return number;
}

int16_t ut_msg_wait() { return 0; }
int16_t ut_msg_confirm() { return 0; }

void ut_msg_set_observer(std::function<void(const ShownMessage&)> observer) { g_observer = std::move(observer); }
