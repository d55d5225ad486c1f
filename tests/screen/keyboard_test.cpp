// Key bytes with look-ahead, and key sequences matched against the station's KeyTable.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "key_script.h"
#include "platform/console.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "sys/station_record.h"

namespace {

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(g_station_record, 0, sizeof g_station_record);
        use_terminal_keys();
    }
    void TearDown() override { std::memset(g_station_record, 0, sizeof g_station_record); }

    // The first `count` keys an editor gets from the bytes; all the bytes must be used.
    static std::vector<int16_t> translated(const std::string& bytes, size_t count) {
        KeyScript script(bytes);
        std::vector<int16_t> codes;
        while (codes.size() < count) codes.push_back(ut_kbd_translate());
        EXPECT_EQ(script.remaining(), 0u) << "bytes left over";
        return codes;
    }
    static void expect_keys(const std::string& bytes, const std::vector<int16_t>& codes, const char* name = "") {
        EXPECT_EQ(translated(bytes, codes.size()), codes) << name;
    }
};

TEST_F(Keyboard, APeekHoldsTheKeyForTheNextRead) {
    KeyScript script("ab");
    EXPECT_EQ(ut_kbd_get(-1), 'a');
    EXPECT_EQ(ut_kbd_get(-1), 'a');
    EXPECT_EQ(script.remaining(), 1u);
    EXPECT_EQ(ut_kbd_get(0), 'a');
    EXPECT_EQ(ut_kbd_get(0), 'b');
    EXPECT_EQ(ut_kbd_get(-1), 0);  // nothing waiting
}

TEST_F(Keyboard, BytesComeBackSignExtendedAlsoAfterAPeek) {
    KeyScript script(std::string("\x81\xff\0x", 4));
    EXPECT_EQ(ut_kbd_get(0), -127);
    EXPECT_EQ(ut_kbd_get(-1), -1);
    EXPECT_EQ(ut_kbd_get(0), -1);  // FFh stays FFh
    EXPECT_EQ(ut_kbd_get(-1), 0);  // a NUL key peeks as 0 ...
    EXPECT_EQ(script.remaining(), 1u);
    EXPECT_EQ(ut_kbd_get(0), 0);   // ... and is read as 0
    EXPECT_EQ(ut_kbd_get(0), 'x');
}

TEST_F(Keyboard, EscapeThenAIsCursorUpAndEscapeThenZIsReplayed) {
    expect_keys("\x1b" "A", {KEY_UP});
    // No sequence continues with Z: the Escape byte, then Z as typed, then the 0 that ends
    // the hand-out; the next key is read as usual.
    expect_keys("\x1b" "Zq", {27, 'Z', 0, 'q'});
}

struct SequenceCase {
    const char* name;
    std::string bytes;
    std::vector<int16_t> codes;
};

TEST_F(Keyboard, TerminalSequencesAndSingleBytes) {
    const SequenceCase cases[] = {
        {"every two-byte key", "\x1b" "B" "\x1b" "D" "\x1b" "C" "\x1b" "1" "\x1b" "6" "\x1b" "I" "\x1b\x1b",
         {KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_HELP, KEY_LOOKUP, KEY_INSERT, KEY_ESCAPE}},
        {"one-byte sequences", "\x08\x7f", {KEY_BACKSPACE, KEY_DELETE}},
        {"plain characters", "a1 ~", {'a', '1', ' ', '~'}},
        {"control characters", "\x03\x09\x0d\x1a", {3, 9, 13, 26}},
        {"an escape in the middle of text", "x\x1b" "Ay", {'x', KEY_UP, 'y'}},
        // A high byte whose low 7 bits are those of Escape begins the same sequences.
        {"high byte matched in 7 bits", "\x9b" "A", {KEY_UP}},
        // A byte EFh-FFh that matches nothing acts as the key code of its value.
        {"unmatched high bytes", "\xef\xf9\xfe", {KEY_ESCAPE, KEY_CLEAR_END, KEY_F2}},
    };
    for (const auto& c : cases) expect_keys(c.bytes, c.codes, c.name);
}

TEST_F(Keyboard, PcKeysBeginWithNul) {
    use_pc_keys();
    const SequenceCase cases[] = {
        {"arrows", std::string("\0\x48\0\x50\0\x4b\0\x4d", 8), {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT}},
        {"function keys", std::string("\0\x3b\0\x40\0\x52\0\x53", 8), {KEY_HELP, KEY_LOOKUP, KEY_INSERT, KEY_DELETE}},
        {"one-byte keys", "\x1b\x08", {KEY_ESCAPE, KEY_BACKSPACE}},
        // A PC key that no slot names (Home) is dropped whole: its scan code is never typed.
        {"unknown scan code", std::string("\0\x47" "z", 3), {'z'}},
    };
    for (const auto& c : cases) expect_keys(c.bytes, c.codes, c.name);
}

TEST_F(Keyboard, AKeyDroppedRingsTheBell) {
    TestScreen station;
    use_pc_keys();
    expect_keys(std::string("\0\x49" "a", 3), {'a'});
    EXPECT_EQ(station.screen().bells(), 1);
}

TEST_F(Keyboard, AnEmptySlotDescribesNoKey) {
    use_pc_keys();
    std::memset(g_station_record + ST_KEY_SEQUENCES, 0, STATION_TEXT_SLOT);  // no cursor-up key
    expect_keys(std::string("\0\x48\0\x50", 4), {KEY_DOWN});
}

TEST_F(Keyboard, ALongerSequenceIsCollectedUntilItIsComplete) {
    // F1 as ESC O P and F2 as ESC O Q: after ESC O both are still possible.
    std::memcpy(g_station_record + ST_KEY_SEQUENCES + 4 * STATION_TEXT_SLOT, "\x1bOP", 4);
    std::memcpy(g_station_record + ST_KEY_SEQUENCES + 5 * STATION_TEXT_SLOT, "\x1bOQ", 4);
    expect_keys("\x1bOP\x1bOQ", {KEY_HELP, KEY_F2});
    // ESC O R matches nothing: every byte reaches the editor.
    expect_keys("\x1bOR", {27, 'O', 'R', 0});
}

TEST_F(Keyboard, MatchSequenceReadsTheRestOfTheKey) {
    KeyScript script("A");
    EXPECT_EQ(ut_kbd_match_sequence(27), KEY_UP);
    EXPECT_EQ(script.remaining(), 0u);
}

TEST_F(Keyboard, AKeyPeekedAheadIsTranslatedByTheNextReader) {
    KeyScript script("\x1b" "A");
    EXPECT_EQ(ut_kbd_get(-1), 27);
    EXPECT_EQ(ut_kbd_translate(), KEY_UP);
}

TEST_F(Keyboard, ReadingPastTheScriptFailsInsteadOfWaiting) {
    KeyScript script("");
    EXPECT_THROW(ut_kbd_get(0), ScriptEnded);
}

}  // namespace

namespace {

// The keyboard on the station's console itself (here a scripted one).
class ConsoleKeyboard : public ::testing::Test {
protected:
    void SetUp() override { ut_kbd_set_source(nullptr); }
    void TearDown() override { ut_kbd_set_source(nullptr); }
};

TEST_F(ConsoleKeyboard, KeysComeFromTheConsoleAndAPeekLeavesThemThere) {
    TestScreen station;
    station.attach_keys("\x1b" "Bq");
    ut_kbd_set_source(nullptr);
    // The console hands the key over in the PC's form, NUL first; the slot "ESC B" is
    // matched in that form.
    EXPECT_EQ(ut_kbd_get(-1), 0);
    EXPECT_EQ(ut_kbd_translate(), KEY_DOWN);
    EXPECT_EQ(ut_kbd_get(0), 'q');
}

TEST_F(ConsoleKeyboard, AKeyReadWithEchoIsShown) {
    TestScreen station;
    station.attach_keys("k");
    ut_kbd_set_source(nullptr);
    ut_scr_goto(3, 7);
    EXPECT_EQ(ut_kbd_get(1), 'k');
    EXPECT_EQ(station.text(3, 7, 1), "k");
}

TEST(ConsoleKeyboardDeath, NoMoreKeysEndTheRunAsAHangUpDoes) {
    EXPECT_EXIT(
        {
            tmar::ConsoleScript script;
            tmar::console_attach_script(&script);
            ut_kbd_set_source(nullptr);
            ut_kbd_get(0);
        },
        ::testing::ExitedWithCode(255), "");
}

}  // namespace
