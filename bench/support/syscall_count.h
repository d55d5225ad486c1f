// Counting the system calls of a piece of work: the work runs in a child process that this
// process traces (ptrace), and every system call the child enters between the start and the
// end of the work is counted. Tracing slows the work down a hundredfold, so counts and timings
// are taken in separate runs of the same work.
#pragma once

#include <cstdint>
#include <functional>

namespace bench {

// System calls `work` makes, run once in a traced child (the child sees this process's state
// at the moment of the call, open files included, and its changes to files stay). -1 when
// tracing is not possible here.
int64_t count_system_calls(const std::function<void()>& work);

}  // namespace bench
