// The abort prompt that Ctrl-Z opens anywhere: the operator leaves the program for the
// product menu or the module menu, ends the executable, or goes back to what was interrupted.
#pragma once

#include <cstdint>

// With `on_row_23` the prompt replaces row 23; without it, it is written on a new line at the
// cursor (screen reports, list windows waiting for a key). Returns only when the operator
// chooses "A" (abort the exit); the window depth is then as it was.
void ut_abort_prompt(int16_t on_row_23);
