// Keys typed by a test: a script of key bytes fed to the keyboard module in place of the
// console, and the station's key sequences the bytes are matched against.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <variant>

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
