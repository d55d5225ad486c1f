#include "support/syscall_count.h"

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

namespace bench {
namespace {

// The child stops itself before and after the work; the calls that stopping takes are
// measured once with no work between and taken off.
int64_t traced_calls(const std::function<void()>& work) {
    pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) std::_Exit(1);
        ::raise(SIGSTOP);
        work();
        ::raise(SIGSTOP);
        std::_Exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return -1;
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    int64_t stops = 0;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr) != 0) return -1;
        if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return -1;
        if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
            ++stops;  // entry and exit of each call alternate
            continue;
        }
        if (WSTOPSIG(status) == SIGSTOP) break;
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return (stops + 1) / 2;
}

}  // namespace

int64_t count_system_calls(const std::function<void()>& work) {
    int64_t overhead = traced_calls([] {});
    int64_t total = traced_calls(work);
    if (overhead < 0 || total < 0) return -1;
    return total - overhead;
}

}  // namespace bench
