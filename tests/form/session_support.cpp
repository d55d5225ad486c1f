/*
 * Waits for the program's exit before checking the terminal modes, so that its own restoring is
 * finished.
 */
#include "session_support.h"

namespace form_test {

void finish_session(pty::PtySession* session) {
    if (session == nullptr) return;
    if (!session->exited()) {
        session->type("q");
        EXPECT_TRUE(session->wait_exit());
    }
    EXPECT_TRUE(session->terminal_modes_restored());
}

}  // namespace form_test
