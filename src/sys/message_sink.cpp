/*
 * Passes messages and waits on to two installed functions; while these are null, a message just
 * returns its number and a wait 0.
 */
#include "sys/message_sink.h"

namespace {

MessageSink s_show = nullptr;
MessageWait s_wait = nullptr;

}  // namespace

int16_t ut_msg_show(int16_t location, int16_t number, MsgArg argument) {
    if (s_show == nullptr) return number;
    return s_show(location, number, argument);
}

int16_t ut_msg_wait() { return s_wait != nullptr ? s_wait() : 0; }

void ut_msg_set_sink(MessageSink show, MessageWait wait) {
    s_show = show;
    s_wait = wait;
}
