// The end of a form test's session with its small program: q, unless the program ended by
// itself, and the terminal left as it was found.
#pragma once

#include "support/pty_harness.h"

namespace form_test {

// Nothing when no session was started.
void finish_session(pty::PtySession* session);

}  // namespace form_test
