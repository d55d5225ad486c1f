// Key reading. Every caller sees one key code space: printable and control characters as
// their byte values, function keys as the negative codes below. Terminals and the PC console
// send some keys as several bytes; the KeyTable maps the station's configured byte sequences
// (key sequences of the station record) to the negative codes.
#pragma once

#include <cstdint>

// Control characters with a meaning in the first position of a field.
constexpr int16_t KEY_CTRL_C = 3;   // the calculator
constexpr int16_t KEY_TAB = 9;      // previous field, edit discarded
constexpr int16_t KEY_RETURN = 13;  // accept
constexpr int16_t KEY_CTRL_Z = 26;  // the abort prompt
constexpr int16_t KEY_BELL = 7;

// Function keys. Code -10 is not assigned.
constexpr int16_t KEY_HELP = -1;
constexpr int16_t KEY_F2 = -2;
constexpr int16_t KEY_F3 = -3;
constexpr int16_t KEY_F4 = -4;
constexpr int16_t KEY_F5 = -5;
constexpr int16_t KEY_LOOKUP = -6;
constexpr int16_t KEY_CLEAR_END = -7;
constexpr int16_t KEY_RESTORE = -8;
constexpr int16_t KEY_INSERT = -9;
constexpr int16_t KEY_UP = -11;
constexpr int16_t KEY_DOWN = -12;
constexpr int16_t KEY_LEFT = -13;
constexpr int16_t KEY_RIGHT = -14;
constexpr int16_t KEY_BACKSPACE = -15;
constexpr int16_t KEY_DELETE = -16;
constexpr int16_t KEY_ESCAPE = -17;

// One entry of the KeyTable: a key code and that key's NUL-terminated byte sequence inside
// the station record. A first byte of 80h stands for the NUL that a PC key with a scan code
// sends first.
struct KeyTableEntry {
    int16_t code;
    const uint8_t* sequence;
};
constexpr int KEY_TABLE_SIZE = 16;
// Searched in order; the entry after the last has code 0.
extern const KeyTableEntry KEY_TABLE[KEY_TABLE_SIZE + 1];

// One key byte, sign-extended from 8 bits (bytes 80h-FFh come back as -128 to -1).
// mode < 0 peeks: the waiting key (0 when none is waiting, or for a NUL key) stays to be read.
// mode >= 0 reads, waiting for a key; mode > 0 also echoes it.
int16_t ut_kbd_get(int16_t mode);

// Waits for one key, whatever it is: a PC key's scan code is taken with its NUL, so that it
// is not left for the next reader as a typed character. Returns the first byte.
int16_t ut_kbd_any_key();

// Collects the rest of a key sequence that began with `first_byte` and returns its key code.
// When the bytes read cannot continue any sequence, returns `first_byte`; the further bytes
// are then handed out one by one by ut_kbd_translate as typed keys.
int16_t ut_kbd_match_sequence(int16_t first_byte);

// The next key for an editor: a byte of an unmatched sequence being handed out, or a key
// read and translated through the KeyTable. A 0 marks the end of such a hand-out.
int16_t ut_kbd_translate();

// Where ut_kbd_get takes its bytes from: the station's console (DOS 0Bh and 07h) unless a
// test installs a source of its own. prepare runs before every read or peek; read_key waits
// and returns 0-255.
struct KeySource {
    void (*prepare)();
    bool (*key_waiting)();
    int16_t (*read_key)();
};
// nullptr goes back to the console. Forgets any key held back and any sequence being read.
void ut_kbd_set_source(const KeySource* source);
