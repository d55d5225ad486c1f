// The console's DOS functions on a scripted console: what reaches the terminal, what the key
// reads give, on both kinds of station.
#include "platform/console.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/video.h"

namespace tmar {
namespace {

// These tests run the DOS console calls against a ConsoleScript in place of a real terminal: its
// input supplies the key bytes and its output collects what would be sent. A test settles the
// environment, attaches the script, and only then writes or reads. Without video_start the bytes
// go out as a terminal stream; after it they land in video memory, and a flush sends the changed
// cells. Output stays pending until console_flush or a key read.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // LC_ALL and LC_CTYPE take precedence over LANG, so they must be unset for LANG alone to
        // choose the character set.
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        unsetenv("NO_COLOR");
    }
    // The script is a member of the fixture, so it is detached before it is destroyed.
    void TearDown() override { console_attach_script(nullptr); }

    // Output from an earlier attach is not cleared here; a test that attaches repeatedly clears it
    // itself.
    void attach(const std::string& input) {
        script_.input = input;
        console_attach_script(&script_);
    }

    ConsoleScript script_;
};

TEST_F(ConsoleTest, TerminalKindSendsBytesAsTheyAreOnFlush) {
    attach("");
    for (uint8_t byte : std::string("\x1b[2JAB\r\n")) dos_console_output(byte);
    EXPECT_EQ(script_.output, "") << "output waits for a flush";
    console_flush();
    EXPECT_EQ(script_.output, "\x1b[2JAB\r\n");
}

TEST_F(ConsoleTest, TerminalKindTurnsLineCharactersIntoUtf8OnUtf8Host) {
    attach("");
    for (uint8_t byte : {0xDA, 0xC4, 0xBF, 0xB3}) dos_console_output(byte);
    console_flush();
    EXPECT_EQ(script_.output, "\u250C\u2500\u2510\u2502");
}

TEST_F(ConsoleTest, TerminalKindSendsAsciiStandInsOnOtherHosts) {
    setenv("LANG", "C", 1);
    attach("");
    for (uint8_t byte : {0xDA, 0xC4, 0xB3, 0xFA, 0xB1, 0x82}) dos_console_output(byte);
    console_flush();
    EXPECT_EQ(script_.output, "+-|.#e") << "corner, line, side, input fill, shade, accented letter";
}

TEST_F(ConsoleTest, TerminalKindDecodesKeysAsThePcScreenDoes) {
    attach("\x1b[Ax\x7f\x1b[6~y");
    // An extended key takes two reads, 0 and then its scan code: up arrow gives 0, 0x48. The end
    // of input repeats.
    const int16_t expected[] = {0, 0x48, 'x', 0x08, 0, 0x51, 'y', CONSOLE_END_OF_INPUT, CONSOLE_END_OF_INPUT};
    for (int16_t want : expected) EXPECT_EQ(dos_read_key(), want);
}

TEST_F(ConsoleTest, NoColorTakesTheColoursOutOfTheTerminalKindsSequences) {
    struct Case {
        const char* setting;
        std::string sent;
        std::string shown;
    };
    // Colour parameters are replaced one by one: in 1;31 the 1 stays and 31 becomes 1. A sequence
    // left with no parameters vanishes whole.
    const Case cases[] = {
        {"1", "\x1b[44mW\x1b[42mS\x1b[0m", "W\x1b[7mS\x1b[0m"},  // window plain, selection reverse
        {"1", "\x1b[1;31mE\x1b[36mH", "\x1b[1;1mE\x1b[1mH"},  // error and hint bold
        {"1", "\x1b[0;7mI\x1b[10;20H", "\x1b[0;7mI\x1b[10;20H"},  // the rest as it is
        {"1", "\x1b[38;5;21;48;5;46mX", "X"},
        {"", "\x1b[44mW", "\x1b[44mW"},  // set but empty: colours
    };
    for (const Case& c : cases) {
        setenv("NO_COLOR", c.setting, 1);
        script_.output.clear();
        attach("");
        for (char byte : c.sent) dos_console_output(static_cast<uint8_t>(byte));
        console_flush();
        EXPECT_EQ(script_.output, c.shown) << "NO_COLOR=\"" << c.setting << "\" " << c.sent.substr(1);
    }
    // The last case leaves the variable set but empty, and SetUp clears it only for this fixture.
    unsetenv("NO_COLOR");
}

TEST_F(ConsoleTest, CtrlLIsNoKeyButARedrawOnTheTerminalKind) {
    // The literal is split because \x0cb would be read as one hex escape.
    attach("a\x0c" "b");
    EXPECT_EQ(dos_read_key(), 'a');
    EXPECT_EQ(dos_read_key(), CONSOLE_REDRAW);
    EXPECT_EQ(dos_read_key(), 'b');
}

TEST_F(ConsoleTest, KeyWaitingPeeksWithoutTaking) {
    attach("q");
    EXPECT_TRUE(dos_key_waiting());
    EXPECT_TRUE(dos_key_waiting());
    EXPECT_EQ(dos_read_key(), 'q');
    EXPECT_FALSE(dos_key_waiting());
}

TEST_F(ConsoleTest, KeyReadFlushesPendingOutputFirst) {
    attach("k");
    dos_console_output('P');
    EXPECT_EQ(dos_read_key(), 'k');
    EXPECT_EQ(script_.output, "P");
}

TEST_F(ConsoleTest, PcScreenDecodesTerminalKeysIntoScanCodes) {
    // The final escape has nothing after it, so it reads as the Esc key, 0x1B.
    attach("\x1b[A\x1bOP\x1b[3~a\x1b");
    video_start(VIDEO_COLOUR_SEGMENT);
    const int16_t expected[] = {0, 0x48, 0, 0x3B, 0, 0x53, 'a', 0x1B, CONSOLE_END_OF_INPUT};
    for (int16_t want : expected) EXPECT_EQ(dos_read_key(), want);
}

TEST_F(ConsoleTest, PcScreenConsoleOutputIsTeletypeIntoVideoMemory) {
    attach("");
    video_start(VIDEO_COLOUR_SEGMENT);
    // A line count of 0 blanks the whole window.
    bios_scroll_up(0, 0, 0, 24, 79, 0x07);
    console_flush();  // the first render sends the whole screen
    script_.output.clear();
    // Two cells remain on row 3, so Z wraps to row 4.
    bios_set_cursor(3, 78);
    for (uint8_t byte : std::string("XYZ")) dos_console_output(byte);
    const uint8_t* memory = video_memory(VIDEO_COLOUR_SEGMENT);
    ASSERT_NE(memory, nullptr);
    // A row is 80 cells of character and attribute, 160 bytes, so X is at 636.
    EXPECT_EQ(memory[3 * 160 + 78 * 2], 'X');
    EXPECT_EQ(memory[3 * 160 + 79 * 2], 'Y');
    EXPECT_EQ(memory[4 * 160 + 0 * 2], 'Z');
    int16_t row = 0;
    int16_t column = 0;
    bios_get_cursor(&row, &column);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 1);
    console_flush();
    // Only the three changed cells, then the cursor where the BIOS has it.
    EXPECT_EQ(script_.output, "\x1b[?25l\x1b[4;79H\x1b[0;37;40mXY\x1b[5;1HZ\x1b[?25h");
}

}  // namespace
}  // namespace tmar
