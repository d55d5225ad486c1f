// What each terminal's key sequences decode into, as a table of cases.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

namespace tmar {
namespace {

std::string decode(const std::string& bytes, bool expire_at_end = true, bool utf8 = true) {
    KeyDecoder decoder(utf8);
    std::string keys;
    for (char c : bytes) decoder.feed(static_cast<uint8_t>(c), keys);
    if (expire_at_end) decoder.expire(keys);
    return keys;
}

std::string scan(int code) { return std::string(1, '\0') + static_cast<char>(code); }

struct Case {
    const char* terminal;
    std::string sent;
    std::string pc;
};

class KeyDecoderTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, DecodesIntoPcKeyCodes) {
    const Case& c = GetParam();
    EXPECT_EQ(decode(c.sent), c.pc) << c.terminal;
}

INSTANTIATE_TEST_SUITE_P(
    Variants, KeyDecoderTable,
    ::testing::Values(
        // F1: xterm, GNOME, KDE and tmux send SS3; VT220, PuTTY and rxvt "ESC [ 11 ~"; the
        // Linux console "ESC [ [ A".
        Case{"xterm F1", "\x1bOP", scan(0x3B)}, Case{"vt220 F1", "\x1b[11~", scan(0x3B)},
        Case{"linux F1", "\x1b[[A", scan(0x3B)}, Case{"linux F5", "\x1b[[E", scan(0x3F)},
        Case{"xterm F4", "\x1bOS", scan(0x3E)}, Case{"putty F4", "\x1b[14~", scan(0x3E)},
        Case{"xterm F5", "\x1b[15~", scan(0x3F)}, Case{"F6", "\x1b[17~", scan(0x40)},
        Case{"F10", "\x1b[21~", scan(0x44)}, Case{"F11", "\x1b[23~", scan(0x85)},
        Case{"F12", "\x1b[24~", scan(0x86)},
        Case{"putty sco F1", "\x1b[M", scan(0x3B)}, Case{"putty sco F4", "\x1b[P", scan(0x3E)},
        Case{"putty sco F12", "\x1b[X", scan(0x86)}, Case{"putty vt100+ F5", "\x1bOT", scan(0x3F)},
        Case{"putty vt100+ F10", "\x1bOY", scan(0x44)}, Case{"putty vt100+ F12", "\x1bO[", scan(0x86)},
        // Arrows in normal and application cursor mode.
        Case{"Up", "\x1b[A", scan(0x48)}, Case{"Down", "\x1b[B", scan(0x50)},
        Case{"Right", "\x1b[C", scan(0x4D)}, Case{"Left", "\x1b[D", scan(0x4B)},
        Case{"app Up", "\x1bOA", scan(0x48)}, Case{"app Left", "\x1bOD", scan(0x4B)},
        // Home and End: xterm CSI and SS3, VT220 1/4, rxvt 7/8.
        Case{"xterm Home", "\x1b[H", scan(0x47)}, Case{"app Home", "\x1bOH", scan(0x47)},
        Case{"vt220 Home", "\x1b[1~", scan(0x47)}, Case{"rxvt Home", "\x1b[7~", scan(0x47)},
        Case{"xterm End", "\x1b[F", scan(0x4F)}, Case{"vt220 End", "\x1b[4~", scan(0x4F)},
        Case{"rxvt End", "\x1b[8~", scan(0x4F)},
        Case{"Insert", "\x1b[2~", scan(0x52)}, Case{"Delete", "\x1b[3~", scan(0x53)},
        Case{"PgUp", "\x1b[5~", scan(0x49)}, Case{"PgDn", "\x1b[6~", scan(0x51)},
        Case{"Shift-Tab", "\x1b[Z", scan(0x0F)},
        // Modifiers: xterm's parameter, rxvt's final characters.
        Case{"xterm Shift-F1", "\x1b[1;2P", scan(0x54)}, Case{"xterm Ctrl-F5", "\x1b[15;5~", scan(0x62)},
        Case{"xterm Alt-F10", "\x1b[21;3~", scan(0x71)}, Case{"xterm Ctrl-Left", "\x1b[1;5D", scan(0x73)},
        Case{"xterm Ctrl-Up", "\x1b[1;5A", scan(0x8D)}, Case{"old xterm Ctrl-F1", "\x1bO5P", scan(0x5E)},
        Case{"rxvt Ctrl-Delete", "\x1b[3^", scan(0x93)}, Case{"rxvt Shift-Insert", "\x1b[2$", scan(0x52)},
        Case{"rxvt Ctrl-Up", "\x1bOa", scan(0x8D)}, Case{"Shift-Up is Up", "\x1b[1;2A", scan(0x48)},
        // Escape: alone, then a digit (function keys), a letter (Alt), anything else (as typed).
        Case{"lone Escape", "\x1b", "\x1b"}, Case{"Escape 1", "\x1b" "1", scan(0x3B)},
        Case{"Escape 0", "\x1b" "0", scan(0x44)}, Case{"Escape 6", "\x1b" "6", scan(0x40)},
        Case{"Alt-x", "\x1bx", scan(0x2D)}, Case{"Alt-A", "\x1b" "A", scan(0x1E)},
        Case{"Escape Escape", "\x1b\x1b", "\x1b\x1b"}, Case{"Escape Return", "\x1b\r", "\x1b\r"},
        Case{"Escape then [ never finished", "\x1b[", scan(UNKNOWN_KEY_SCAN)},
        Case{"a sequence cut short by a control byte", "\x1b[1\r", scan(UNKNOWN_KEY_SCAN) + "\r"},
        Case{"Alt with a sign", "\x1b-", scan(UNKNOWN_KEY_SCAN)},
        Case{"Alt-O, which starts SS3 sequences", "\x1bO", scan(0x18)},
        // Plain keys: Backspace is the PC's 08h, control keys as they are.
        Case{"Backspace", "\x7f", "\x08"}, Case{"Ctrl-H", "\x08", "\x08"}, Case{"Ctrl-C", "\x03", "\x03"},
        Case{"Ctrl-Z", "\x1a", "\x1a"}, Case{"Return", "\r", "\r"}, Case{"Ctrl-Space", std::string(1, '\0'), scan(0x03)},
        Case{"keypad Enter", "\x1bOM", "\r"}, Case{"keypad 7", "\x1bOw", "7"},
        // Typed characters from UTF-8 into code page 437; those it lacks are dropped.
        Case{"e acute", "\xC3\xA9", "\x82"}, Case{"pound", "\xC2\xA3", "\x9C"}, Case{"euro", "\xE2\x82\xAC", ""},
        // Sequences that name no PC key are one unknown key, whole, and the keys after them
        // come through.
        Case{"unknown CSI", "\x1b[99~x", scan(UNKNOWN_KEY_SCAN) + "x"},
        Case{"focus report", "\x1b[Ix", scan(UNKNOWN_KEY_SCAN) + "x"},
        Case{"device report", "\x1b[?1;2cx", scan(UNKNOWN_KEY_SCAN) + "x"},
        Case{"too many parameters", "\x1b[1;2;3;4;5;6;7;8;9~x", scan(UNKNOWN_KEY_SCAN) + "x"},
        Case{"two keys", "\x1b[A\x1b[B", scan(0x48) + scan(0x50)}));

TEST(KeyDecoder, LoneEscapeWaitsForTheDelay) {
    KeyDecoder decoder;
    std::string keys;
    decoder.feed(0x1B, keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(decoder.pending());
    decoder.expire(keys);
    EXPECT_EQ(keys, "\x1b");
    EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, SequenceSplitAcrossReadsIsStillOneKey) {
    KeyDecoder decoder;
    std::string keys;
    decoder.feed(0x1B, keys);
    decoder.feed('[', keys);
    EXPECT_TRUE(decoder.pending());
    decoder.feed('1', keys);
    decoder.feed('7', keys);
    decoder.feed('~', keys);
    EXPECT_EQ(keys, scan(0x40));
}

TEST(KeyDecoder, HighBytesPassAsTheyAreWithoutUtf8) {
    EXPECT_EQ(decode("\xE9", true, false), "\xE9");
    EXPECT_EQ(decode("\xE9x", true, true), "x") << "a broken UTF-8 character is dropped, the key after it is not";
}

}  // namespace
}  // namespace tmar
