/*
 * Counts file writes down and kills the process when the count runs out.
 */
#include "platform/fault_point.h"

#include <signal.h>

#include <algorithm>
#include <cstdlib>

#include "platform/settings.h"

namespace dos {

namespace {

constexpr int64_t NOT_READ = -1;
int64_t g_writes_left = NOT_READ;  // 0: disarmed

}  // namespace

void kill_before_write(int64_t count) { g_writes_left = count > 0 ? count : 0; }

void before_file_write() {
    if (g_writes_left == NOT_READ) {
        const char* setting = environment("TMAR_KILL_AT_WRITE");
        g_writes_left = setting == nullptr ? 0 : std::max<int64_t>(0, std::atoll(setting));
    }
    if (g_writes_left == 0) return;
    // Armed with 3, two writes go through and the process dies before the third.
    if (--g_writes_left == 0) ::raise(SIGKILL);
}

}  // namespace dos
