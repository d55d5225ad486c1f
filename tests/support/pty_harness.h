// Runs an executable in a pseudo-terminal, the way an operator runs it in a terminal window:
// types keys by name, waits for text to appear, reads the screen back as rows of characters
// with their attributes (through TerminalScreen), sends signals, waits for the end and checks
// that the terminal was left as it was found.
//
//   pty::PtySession session({.arguments = {TMAR_PROGRAMS_DIR "/console_demo", "video"},
//                            .directory = dir});
//   ASSERT_TRUE(session.wait_for_text("Ready"));
//   session.press("F1");
//   ASSERT_TRUE(session.wait_for_text("key 00 3B"));
//   session.type("q");
//   ASSERT_TRUE(session.wait_exit());
//   EXPECT_EQ(session.exit_status(), 0);
//   EXPECT_TRUE(session.terminal_modes_restored());
//
// The waits fail with the screen as it stands printed beside the message. Once the awaited
// text is there, they also take in whatever follows within 30 ms, so the screen the test then
// reads is the whole of what the program drew.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <termios.h>

#include "support/terminal_screen.h"

namespace pty {

struct PtyOptions {
    std::vector<std::string> arguments = {};  // [0]: the executable's path
    // "NAME=value" entries. The program gets these and nothing of the test's own environment
    // but TERM=xterm, LANG=C.UTF-8, PATH and HOME, which entries given here replace.
    std::vector<std::string> environment = {};
    std::string directory = ".";           // working directory
    int rows = 25;
    int columns = 80;
};

// The bytes an xterm sends for a key name: Up, Down, Left, Right, Home, End, PgUp, PgDn,
// Insert, Delete, F1-F12, Esc, Enter, Tab, Shift-Tab, Backspace, Ctrl-A ... Ctrl-Z.
// Unknown names give an empty text.
std::string key_bytes(std::string_view name);

constexpr int DEFAULT_TIMEOUT_MS = 10000;

class PtySession {
public:
    explicit PtySession(const PtyOptions& options);
    ~PtySession();  // a program still running is killed
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Types the text as it stands (each byte as a key).
    void type(std::string_view text);
    // Presses one key by name (see key_bytes); an unknown name fails the test. After Esc the
    // harness pauses so the program takes it as a lone Escape, not the start of a sequence.
    void press(std::string_view name);
    void press_all(std::initializer_list<std::string_view> names);
    void send_bytes(std::string_view bytes);

    ::testing::AssertionResult wait_for_text(std::string_view text, int timeout_ms = DEFAULT_TIMEOUT_MS);
    ::testing::AssertionResult wait_for_text_gone(std::string_view text, int timeout_ms = DEFAULT_TIMEOUT_MS);
    ::testing::AssertionResult wait_for(const std::function<bool(const TerminalScreen&)>& condition,
                                        std::string_view what, int timeout_ms = DEFAULT_TIMEOUT_MS);
    // Waits until the bytes the program sent from offset `from` of output() on contain `bytes`
    // (e.g. a screen drawn again that looks the same as before).
    ::testing::AssertionResult wait_for_output(std::string_view bytes, size_t from,
                                               int timeout_ms = DEFAULT_TIMEOUT_MS);
    // Takes in what the program sends for this long (to let the screen settle).
    void pump(int milliseconds);

    const TerminalScreen& screen() const { return screen_; }
    std::string row_text(int row) const { return screen_.row_text(row); }
    // Everything the program has sent so far, as it came.
    const std::string& output() const { return output_; }

    // Changes the terminal's size; the program gets SIGWINCH from the kernel.
    void resize(int rows, int columns);
    void send_signal(int signal_number);

    // Waits for the program to end (true) or the timeout (false, with the screen).
    ::testing::AssertionResult wait_exit(int timeout_ms = DEFAULT_TIMEOUT_MS);
    bool exited() const { return exited_; }
    // After wait_exit: the exit code, or -(signal number) when a signal ended it.
    int exit_status() const { return exit_status_; }

    // The terminal's modes now equal those it had before the program started (echo, line
    // editing, signals, output processing).
    ::testing::AssertionResult terminal_modes_restored() const;
    // Whether the terminal is in raw mode now (no echo, no line editing, no signals).
    bool terminal_in_raw_mode() const;
    // Puts the terminal's modes back to those it had before the program started, as a shell
    // does while the program is stopped.
    void reset_terminal_modes();
    // Bytes typed that no one has read yet.
    int unread_input_bytes() const;

private:
    bool read_available(int wait_ms);
    void reap(bool wait);
    std::string failure(std::string_view what) const;

    int master_ = -1;
    int slave_ = -1;
    int pid_ = -1;
    bool exited_ = false;
    int exit_status_ = 0;
    termios initial_modes_{};
    TerminalScreen screen_;
    std::string output_;
};

}  // namespace pty
