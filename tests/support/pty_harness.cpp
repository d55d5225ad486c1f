/*
 * Runs a program on a pseudo-terminal and lets a test act as its operator. The constructor opens
 * the terminal and starts the program; keys go in through the master side, and what the program
 * sends comes back through read_available(), which keeps the raw bytes and also feeds them to an
 * emulated screen. Nothing reads in the background: the screen advances only while a waiting or
 * pumping call runs. reap() records the program's end once, and the waits use that to stop early.
 * The slave side stays open here too, so terminal modes can be examined after the program has
 * gone.
 */
#include "support/pty_harness.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pty {
namespace {

using Clock = std::chrono::steady_clock;

// How long the harness waits after a lone Escape: well beyond the programs' Escape delay.
constexpr int AFTER_ESCAPE_MS = 120;
// Output counts as complete once nothing more came for this long.
constexpr int QUIET_MS = 30;

// The transparent comparison std::less<> lets key_bytes() look up a string_view without making a
// string of it.
const std::map<std::string, std::string, std::less<>>& key_names() {
    static const std::map<std::string, std::string, std::less<>> names = {
        {"Up", "\x1b[A"},       {"Down", "\x1b[B"},      {"Right", "\x1b[C"},     {"Left", "\x1b[D"},
        {"Home", "\x1b[H"},     {"End", "\x1b[F"},       {"PgUp", "\x1b[5~"},     {"PgDn", "\x1b[6~"},
        {"Insert", "\x1b[2~"},  {"Delete", "\x1b[3~"},   {"F1", "\x1bOP"},        {"F2", "\x1bOQ"},
        {"F3", "\x1bOR"},       {"F4", "\x1bOS"},        {"F5", "\x1b[15~"},      {"F6", "\x1b[17~"},
        {"F7", "\x1b[18~"},     {"F8", "\x1b[19~"},      {"F9", "\x1b[20~"},      {"F10", "\x1b[21~"},
        {"F11", "\x1b[23~"},    {"F12", "\x1b[24~"},     {"Esc", "\x1b"},         {"Enter", "\r"},
        {"Tab", "\t"},          {"Shift-Tab", "\x1b[Z"}, {"Backspace", "\x7f"},   {"Space", " "},
    };
    return names;
}

// A write may take only part of the bytes, so the rest is sent in further rounds. The master is
// non-blocking: a full input queue gives EAGAIN, and the short sleep lets the program read. Other
// errors end the sending without a report.
void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = write(fd, bytes.data(), bytes.size());
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
}

// "TERM=xterm" gives "TERM"; an entry without "=" is returned whole.
std::string variable_name(const std::string& entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

// An empty result means that no key has this name. Ctrl accepts either case, as clearing bit 0x20
// makes the letter a capital: "Ctrl-c" becomes C, the third letter, and so byte 3.
std::string key_bytes(std::string_view name) {
    const auto& names = key_names();
    if (auto found = names.find(name); found != names.end()) return found->second;
    if (name.size() == 6 && name.substr(0, 5) == "Ctrl-") {
        const char letter = static_cast<char>(name[5] & ~0x20);
        if (letter >= 'A' && letter <= 'Z') return std::string(1, static_cast<char>(letter - 'A' + 1));
    }
    return "";
}

PtySession::PtySession(const PtyOptions& options) : screen_(options.rows, options.columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
        return;
    }
    // Close-on-exec keeps both descriptors out of the programs started, including those of other
    // sessions. The child's copies made by dup2 do not carry the flag, so its standard streams
    // survive execve.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // read_available() reads until nothing is left, and on a blocking descriptor its last read
    // would hang.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Taken before the program starts, as the state that terminal_modes_restored() compares with
    // and reset_terminal_modes() puts back.
    tcgetattr(slave_, &initial_modes_);

    // Everything the child needs is built before fork: after it, only async-signal-safe calls.
    std::vector<std::string> environment = {"TERM=xterm", "LANG=C.UTF-8", "PATH=/usr/bin:/bin",
                                            "HOME=" + options.directory};
    for (const std::string& entry : options.environment) {
        // A caller's entry replaces a default of the same name: "TERM=vt100" removes "TERM=xterm",
        // so the program never sees the variable twice.
        std::erase_if(environment, [&](const std::string& e) { return variable_name(e) == variable_name(entry); });
        environment.push_back(entry);
    }
    std::vector<char*> argv;
    for (const std::string& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // The pointers lead into the strings of `environment`, which must not change from here until
    // execve.
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const char* directory = options.directory.c_str();
    // The closing null pointer is counted, so a size of 1 means that no argument was given.
    if (argv.size() < 2) {
        ADD_FAILURE() << "PtySession needs the executable's path";
        return;
    }

    pid_ = fork();
    if (pid_ < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return;
    }
    if (pid_ == 0) {
        // The child: a session of its own with the pseudo-terminal as controlling terminal.
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, STDIN_FILENO);
        dup2(slave_, STDOUT_FILENO);
        dup2(slave_, STDERR_FILENO);
        sigset_t none;
        sigemptyset(&none);
        // A signal mask passes through fork and execve. Without this, a signal blocked in the test
        // process would stay blocked in the program.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // Status 126 means the directory could not be entered, 127 below that the program could
        // not be started.
        if (chdir(directory) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
}

// A program still running is killed and then waited for, so no zombie process remains. SIGKILL
// cannot be caught, which is why the blocking wait comes to an end.
PtySession::~PtySession() {
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        reap(true);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

void PtySession::send_bytes(std::string_view bytes) { write_all(master_, bytes); }

void PtySession::type(std::string_view text) { send_bytes(text); }

void PtySession::press(std::string_view name) {
    const std::string bytes = key_bytes(name);
    if (bytes.empty()) {
        ADD_FAILURE() << "no key is named \"" << name << "\"";
        return;
    }
    send_bytes(bytes);
    // Other keys' sequences begin with the same Escape byte. Without the pause, the program could
    // take a lone Escape and the next key for one sequence.
    if (name == "Esc") pump(AFTER_ESCAPE_MS);
}

void PtySession::press_all(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) press(name);
}

// Waits at most `wait_ms` for the first bytes, then takes all that is there. True means that
// something was read, so callers can repeat it until the output falls quiet.
bool PtySession::read_available(int wait_ms) {
    pollfd watched{master_, POLLIN, 0};
    if (poll(&watched, 1, wait_ms) <= 0) return false;
    bool got = false;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(master_, buffer, sizeof buffer);
        if (count <= 0) break;
        output_.append(buffer, static_cast<size_t>(count));
        screen_.feed(std::string_view(buffer, static_cast<size_t>(count)));
        got = true;
    }
    return got;
}

void PtySession::pump(int milliseconds) {
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        // The cast drops fractions: with 0.4 ms left it gives 0, and poll would return at once
        // over and over. The added 1 makes it sleep instead.
        read_available(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count()) + 1);
    }
}

std::string PtySession::failure(std::string_view what) const {
    std::string message(what);
    message += exited_ ? " (the program has ended, status " + std::to_string(exit_status_) + ")" : "";
    message += "\n" + screen_.dump();
    return message;
}

::testing::AssertionResult PtySession::wait_for(const std::function<bool(const TerminalScreen&)>& condition,
                                                std::string_view what, int timeout_ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // The condition is tried before the deadline, so a screen that is already right succeeds
        // even with a timeout of 0.
        if (condition(screen_)) {
            // A screen is often sent in several pieces: take the rest before the caller looks.
            while (read_available(QUIET_MS)) {
            }
            // Tried again because the rest of the output may have changed the screen; if it no
            // longer holds, the wait goes on.
            if (condition(screen_)) return ::testing::AssertionSuccess();
        }
        if (Clock::now() >= end) break;
        if (!read_available(20)) reap(false);
        if (exited_) read_available(0);  // what it sent last
        // An ended program sends nothing more, so there is no point in waiting for the timeout. If
        // its last output met the condition, the next round reports success.
        if (exited_ && !condition(screen_)) break;
    }
    return ::testing::AssertionFailure() << failure("timed out waiting for " + std::string(what));
}

::testing::AssertionResult PtySession::wait_for_text(std::string_view text, int timeout_ms) {
    return wait_for([&](const TerminalScreen& s) { return s.contains(text); }, "\"" + std::string(text) + "\"",
                    timeout_ms);
}

::testing::AssertionResult PtySession::wait_for_text_gone(std::string_view text, int timeout_ms) {
    return wait_for([&](const TerminalScreen& s) { return !s.contains(text); },
                    "\"" + std::string(text) + "\" to go", timeout_ms);
}

::testing::AssertionResult PtySession::wait_for_output(std::string_view bytes, size_t from, int timeout_ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    // Searches the raw bytes, not the screen, so it also finds sequences that leave no visible
    // text. With `from` a caller can pass over output that came earlier.
    while (output_.find(bytes, from) == std::string::npos) {
        if (Clock::now() >= end || exited_) {
            return ::testing::AssertionFailure()
                   << failure("timed out waiting for the program to send " + ::testing::PrintToString(std::string(bytes)));
        }
        if (!read_available(20)) reap(false);
    }
    return ::testing::AssertionSuccess();
}

void PtySession::resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // The kernel signals a changed size to the terminal's foreground processes with SIGWINCH. The
    // emulated screen is resized as well, so both sides agree on the rows and columns.
    ioctl(master_, TIOCSWINSZ, &size);
    screen_.resize(rows, columns);
}

void PtySession::send_signal(int signal_number) {
    // Once the program has been reaped, its process number may belong to another process, so
    // nothing is sent then.
    if (pid_ > 0 && !exited_) kill(pid_, signal_number);
}

// Safe to call repeatedly: after the end is recorded it does nothing. Without `wait`, a program
// still running makes waitpid return 0, and the state stays as it was.
void PtySession::reap(bool wait) {
    if (pid_ <= 0 || exited_) return;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, wait ? 0 : WNOHANG);
    if (done != pid_) return;
    exited_ = true;
    // A signal is stored as a negative number: exit(3) gives 3, an end by SIGKILL gives -9.
    exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : 0;
}

::testing::AssertionResult PtySession::wait_exit(int timeout_ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!exited_ && Clock::now() < end) {
        // Reading goes on during the wait, since a program whose output nobody takes could block
        // in its write and never end.
        read_available(20);
        reap(false);
    }
    // Takes what the program sent just before it ended, so the screen shows its last state.
    read_available(0);
    if (exited_) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << failure("timed out waiting for the program to end");
}

::testing::AssertionResult PtySession::terminal_modes_restored() const {
    termios now{};
    if (tcgetattr(slave_, &now) != 0) return ::testing::AssertionFailure() << "tcgetattr: " << std::strerror(errno);
    auto differs = [](const char* name, tcflag_t before, tcflag_t after) {
        return before == after ? std::string()
                               : std::string(name) + " was " + std::to_string(before) + ", is " + std::to_string(after) + "; ";
    };
    std::string differences = differs("c_iflag", initial_modes_.c_iflag, now.c_iflag) +
                              differs("c_oflag", initial_modes_.c_oflag, now.c_oflag) +
                              differs("c_lflag", initial_modes_.c_lflag, now.c_lflag) +
                              differs("c_cflag", initial_modes_.c_cflag, now.c_cflag);
    // Of the control characters only these six are compared; a change in another one is not
    // reported.
    for (int i : {VMIN, VTIME, VINTR, VSUSP, VEOF, VERASE}) {
        if (initial_modes_.c_cc[i] != now.c_cc[i]) differences += "c_cc[" + std::to_string(i) + "] differs; ";
    }
    if (differences.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "terminal modes not restored: " << differences;
}

bool PtySession::terminal_in_raw_mode() const {
    termios now{};
    if (tcgetattr(slave_, &now) != 0) return false;
    // All three flags must be off: echo, line-by-line input and the signal keys. Modes that cannot
    // be read count as not raw.
    return (now.c_lflag & (ECHO | ICANON | ISIG)) == 0;
}

// TCSANOW applies the modes at once and leaves unread input in place.
void PtySession::reset_terminal_modes() { tcsetattr(slave_, TCSANOW, &initial_modes_); }

int PtySession::unread_input_bytes() const {
    int count = 0;
    // A failure gives -1, so it cannot be taken for an empty input queue.
    if (ioctl(slave_, FIONREAD, &count) != 0) return -1;
    return count;
}

}  // namespace pty
