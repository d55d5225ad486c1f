// The start of a station: TMAR0202 started in a pseudo-terminal of 80 x 25 on station 0 of a
// fresh demo installation, as an operator starts it from a shell; the time from the start to
// its first output and to the module menu shown whole (its prompt "Select- Quit,#:" and its
// entry field sent, after the hand-over through the loader), and the most memory the process held resident by then
// (VmHWM; the hand-over is an exec, so it is the menu's executable's). The operator then
// leaves through the product menu. Medians and the largest of the runs are printed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "admin/installation_builder.h"
#include "admin/session.h"
#include "support/stations.h"
#include "support/table.h"

namespace {

constexpr int RUNS = 20;
constexpr int TIMEOUT_MS = 10000;
constexpr int QUIET_MS = 30;
constexpr const char* MENU_PROMPT = "Quit,#:";  // "Select-" is a run of its own before it
const char* const EXECUTABLES[] = {"TMAR0202", "TMAR0302", "TMARQC", "TMARQ", "TMAR0002", "UTIL0002"};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "start-up benchmark: %s\n", what);
    std::exit(1);
}

struct Start {
    double first_output_ms = 0;
    double menu_ms = 0;
    double peak_resident_kb = 0;
};

double ms_since(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

// The value of a "Name:   1234 kB" line of /proc/PID/status.
double status_kb(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name + ":", 0) == 0) return std::atof(line.c_str() + name.size() + 1);
    return -1;
}

// Reads what the program sends until `text` is in it: false at the time-out or the end.
bool read_until(int master, std::string& output, const std::string& text, const std::function<void()>& first_byte) {
    const auto begin = std::chrono::steady_clock::now();
    while (output.find(text) == std::string::npos) {
        const int left = TIMEOUT_MS - static_cast<int>(ms_since(begin));
        if (left <= 0) return false;
        struct pollfd wait = {master, POLLIN, 0};
        if (::poll(&wait, 1, left) <= 0) return false;
        char bytes[4096];
        const ssize_t got = ::read(master, bytes, sizeof bytes);
        if (got <= 0) return false;
        if (output.empty()) first_byte();
        output.append(bytes, static_cast<size_t>(got));
    }
    return true;
}

Start start_station(const std::string& installation, const std::string& programs) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) fail("no pseudo-terminal");
    const std::string slave = ::ptsname(master);
    struct winsize size = {25, 80, 0, 0};
    ::ioctl(master, TIOCSWINSZ, &size);
    const std::string executable = programs + "TMAR0202";
    const std::vector<std::string> environment = {"APROGS=" + programs, "TERMNO=0", "TERM=xterm", "LANG=C.UTF-8",
                                                  std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
                                                  "HOME=" + installation};
    Start start;
    const auto begin = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        const int terminal = ::open(slave.c_str(), O_RDWR);
        if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) std::_Exit(127);
        for (int d = 0; d <= 2; ++d) ::dup2(terminal, d);
        ::close(master);
        if (::chdir(installation.c_str()) != 0) std::_Exit(127);
        std::vector<char*> argv = {const_cast<char*>(executable.c_str()), nullptr};
        std::vector<char*> envp;
        for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        ::execve(executable.c_str(), argv.data(), envp.data());
        std::_Exit(127);
    }
    std::string output;
    if (!read_until(master, output, MENU_PROMPT, [&] { start.first_output_ms = ms_since(begin); })) fail("no module menu");
    // The entry field of the prompt follows; the screen is whole at the last byte before a pause.
    start.menu_ms = ms_since(begin);
    for (;;) {
        struct pollfd wait = {master, POLLIN, 0};
        char bytes[4096];
        if (::poll(&wait, 1, QUIET_MS) <= 0 || ::read(master, bytes, sizeof bytes) <= 0) break;
        start.menu_ms = ms_since(begin);
    }
    start.peak_resident_kb = status_kb(child, "VmHWM");
    // Out through the product menu, as an operator leaves.
    std::string after;
    if (::write(master, "Q\r", 2) != 2 || !read_until(master, after, "Product Menu", [] {})) fail("no product menu");
    if (::write(master, "E\r", 2) != 2) fail("cannot leave");
    int status = 0;
    const auto leaving = std::chrono::steady_clock::now();
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (ms_since(leaving) > TIMEOUT_MS) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            fail("the station did not end");
        }
        char bytes[4096];
        struct pollfd wait = {master, POLLIN, 0};
        if (::poll(&wait, 1, 10) > 0 && ::read(master, bytes, sizeof bytes) < 0) break;
    }
    ::close(master);
    return start;
}

}  // namespace

int main() {
    admin::Session session;
    const std::string scratch = bench::scratch_directory();
    const std::string installation = scratch + "ar";
    const std::string programs = scratch + "programs/";
    const std::filesystem::path product = std::filesystem::read_symlink("/proc/self/exe").parent_path() / ".." / "src" / "product";
    admin::build_installation(std::string(TMAR_SOURCE_DIR) + "/install", installation, {});
    std::filesystem::create_directories(programs);
    for (const char* name : EXECUTABLES) std::filesystem::create_symlink(product / name, programs + name);

    std::vector<double> first_output, menu, resident;
    for (int run = 0; run < RUNS; ++run) {
        const Start start = start_station(installation, programs);
        first_output.push_back(start.first_output_ms);
        menu.push_back(start.menu_ms);
        resident.push_back(start.peak_resident_kb);
    }
    std::printf("Start of TMAR0202 on station 0 in a pseudo-terminal, %d runs (median, largest):\n", RUNS);
    std::printf("  to its first output:          %6.1f ms  %6.1f ms\n", bench::median(first_output),
                *std::max_element(first_output.begin(), first_output.end()));
    std::printf("  to the module menu shown:     %6.1f ms  %6.1f ms   (at most 20 ms is the goal)\n", bench::median(menu),
                *std::max_element(menu.begin(), menu.end()));
    std::printf("  most memory resident (VmHWM): %6.0f kB  %6.0f kB   (at most 8192 kB is the goal)\n",
                bench::median(resident), *std::max_element(resident.begin(), resident.end()));
    return 0;
}
