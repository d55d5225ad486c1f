// Keys typed by a test: a script of key bytes fed to the keyboard module in place of the
// console, and the station's key sequences the bytes are matched against.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <variant>

#include "platform/console.h"
#include "support/terminal_screen.h"

// Thrown when a test reads more keys than its script holds, so that a missing key fails the
// test instead of waiting for ever.
struct ScriptEnded : std::runtime_error {
    ScriptEnded() : std::runtime_error("the key script has ended") {}
};

// While alive, ut_kbd_get reads the script's bytes.
class KeyScript {
public:
    explicit KeyScript(std::string bytes);
    ~KeyScript();
    KeyScript(const KeyScript&) = delete;
    KeyScript& operator=(const KeyScript&) = delete;
    // Bytes not yet read.
    size_t remaining() const;
};

// The station record's key sequences of a terminal whose keys send Escape and one letter
// (cursor up is Escape, "A"), Backspace and Delete one byte each; fill character "_".
void use_terminal_keys();
// The same keys as a PC keyboard sends them: NUL and the scan code, stored with 80h first.
void use_pc_keys();

// The bytes that type a list of texts and keys (key codes of keyboard.h).
using KeyPiece = std::variant<const char*, int16_t>;
std::string keys(std::initializer_list<KeyPiece> pieces);

// The screen of an ANSI terminal station for tests that look at what is shown: the station
// description of the installation's "ANSI TERMINAL" with the key sequences above, and a
// scripted console whose output is read back cell by cell. Nothing reaches a real terminal.
class TestScreen {
public:
    TestScreen();
    ~TestScreen();
    TestScreen(const TestScreen&) = delete;
    TestScreen& operator=(const TestScreen&) = delete;
    // The screen as the output so far has drawn it.
    const pty::TerminalScreen& screen();
    // Keys for the console itself to read (for the keyboard's own console source).
    void attach_keys(const std::string& bytes) { script_.input = bytes; }
    // The text of a row from a column on, `count` cells, as UTF-8.
    std::string text(int row, int column, int count);

private:
    tmar::ConsoleScript script_;
    pty::TerminalScreen terminal_{25, 80};
};
