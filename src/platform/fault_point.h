// A station killed between two given writes, on purpose: the tests of what a kill leaves in the
// files stop a station at each gap between the writes of a change. Nothing arms it in a
// station's ordinary life.
#pragma once

#include <cstdint>

namespace dos {

// The process kills itself (SIGKILL, as an operator's kill would) just before its `count`th
// write to a file from now; 0 disarms. Without a call, the setting TMAR_KILL_AT_WRITE (a
// count from the process's start) arms it.
void kill_before_write(int64_t count);

// Counts one write to a file; called by the file layer before it writes.
void before_file_write();

}  // namespace dos
