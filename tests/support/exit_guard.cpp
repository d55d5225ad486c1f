// A test that ends its process by exit() while it runs would leave Google Test no chance to
// report it, and the test binary's exit status 0 would count every test after it as never
// run and the binary as passed. The library's programs end by exit() on purpose (a fatal
// message, an operator's End), so a test that reaches such an end by mistake is caught here:
// in the test binary's own process (not in the stations it forks) an exit while a test runs
// names the test and makes the status a failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

pid_t g_test_process = 0;

void fail_an_exit_inside_a_test() {
    if (getpid() != g_test_process) return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr) return;
    std::fprintf(stderr, "%s.%s ended the test process by exit() before it finished\n", test->test_suite_name(), test->name());
    std::fflush(stderr);
    _exit(1);
}

const bool g_registered = [] {
    g_test_process = getpid();
    return std::atexit(fail_an_exit_inside_a_test) == 0;
}();

}  // namespace
