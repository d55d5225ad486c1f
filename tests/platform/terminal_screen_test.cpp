// The tests' own terminal: what it makes of the sequences programs send.
#include "support/terminal_screen.h"

#include <gtest/gtest.h>

#include "support/pty_harness.h"

namespace {

// Feeds byte strings to a new pty::TerminalScreen and checks the rows, cells, cursor state and
// bell count they leave. A table covers single sequences by comparing one row of text, and
// separate tests cover scrolling, attributes and the alternate screen, which need more than one
// check. Sequences count rows and columns from 1 but the screen's accessors count from 0, so
// ESC[3;5H is row 2, column 4.
struct TextCase {
    const char* what;
    std::string sent;
    int row;
    // The row as row_text gives it, without trailing blanks: a wholly erased row compares equal to
    // "".
    std::string text;
};

TEST(TerminalScreen, TextTable) {
    // ESC 7 and ESC 8 are written as two adjoining literals because a hex escape would swallow the
    // digit.
    const TextCase cases[] = {
        {"plain text", "abc", 0, "abc"},
        {"cursor address", "\x1b[3;5HX", 2, "    X"},
        {"home without parameters", "zz\x1b[Hy", 0, "yz"},
        {"CR LF", "ab\r\ncd", 1, "cd"},
        {"backspace overwrites", "ab\bc", 0, "ac"},
        {"tab stops every 8", "a\tb", 0, "a       b"},
        {"erase to end of line", "abcdef\x1b[1;3H\x1b[K", 0, "ab"},
        {"erase to start of line", "abcdef\x1b[1;3H\x1b[1K", 0, "   def"},
        {"erase line", "abcdef\x1b[2K", 0, ""},
        {"erase screen", "abc\r\ndef\x1b[2J", 1, ""},
        {"erase below", "abc\r\ndef\x1b[1;2H\x1b[J", 1, ""},
        {"erase characters", "abcdef\x1b[1;2H\x1b[2X", 0, "a  def"},
        {"delete characters", "abcdef\x1b[1;2H\x1b[2P", 0, "adef"},
        {"insert characters", "abcdef\x1b[1;2H\x1b[2@", 0, "a  bcdef"},
        {"cursor moves", "\x1b[5;5H\x1b[2A\x1b[3DZ", 2, " Z"},
        {"column absolute", "\x1b[1;1Habc\x1b[2GX", 0, "aXc"},
        {"UTF-8 characters", "\xE2\x94\x8C\xE2\x94\x80", 0, "\u250C\u2500"},
        {"wrap at the last column", std::string(80, '-') + "w", 1, "w"},
        {"no wrap before the next character", std::string(80, '-') + "\x1b[2;1Hn", 1, "n"},
        {"save and restore cursor", "\x1b[4;4H\x1b" "7\x1b[1;1H\x1b" "8R", 3, "   R"},
        {"title sequences show nothing", "\x1b]0;title\x07t", 0, "t"},
    };
    for (const TextCase& c : cases) {
        // A new screen for each case, so no cursor position or wrap carries over.
        pty::TerminalScreen screen(25, 80);
        screen.feed(c.sent);
        EXPECT_EQ(screen.row_text(c.row), c.text) << c.what;
    }
}

TEST(TerminalScreen, LineFeedOnTheLastRowScrolls) {
    pty::TerminalScreen screen(3, 10);
    // The third line feed comes on row 2, the last, and pushes "one" off the top.
    screen.feed("one\r\ntwo\r\nthree\r\nfour");
    EXPECT_EQ(screen.row_text(0), "two");
    EXPECT_EQ(screen.row_text(2), "four");
}

TEST(TerminalScreen, ScrollRegionKeepsTheRowsOutsideIt) {
    pty::TerminalScreen screen(5, 10);
    // Rows 1 to 3 scroll. The line feed on row 3 moves r2 to row 1 and r3 to row 2, leaving row 3
    // empty.
    screen.feed("r0\r\nr1\r\nr2\r\nr3\r\nr4\x1b[2;4r\x1b[4;1H\n");
    EXPECT_EQ(screen.row_text(0), "r0");
    EXPECT_EQ(screen.row_text(1), "r2");
    EXPECT_EQ(screen.row_text(3), "");
    EXPECT_EQ(screen.row_text(4), "r4");
}

TEST(TerminalScreen, SgrSetsColoursAndAttributes) {
    pty::TerminalScreen screen(25, 80);
    screen.feed("\x1b[0;97;44mA\x1b[1;31;47mB\x1b[0;7;4mC\x1b[38;5;123;48;5;17mD\x1b[0;5mE\x1b[mF");
    EXPECT_EQ(screen.cell(0, 0).attributes.foreground, 15);
    EXPECT_EQ(screen.cell(0, 0).attributes.background, 4);
    // ANSI blue is 4 but PC blue is 1, so 15 on 4 gives 0x1F.
    EXPECT_EQ(screen.cell(0, 0).pc_attribute(), 0x1F);
    EXPECT_TRUE(screen.cell(0, 1).attributes.bold);
    // ANSI red 1 is PC 4, and bold adds 8: 0xC on 7.
    EXPECT_EQ(screen.cell(0, 1).pc_attribute(), 0x7C);
    EXPECT_TRUE(screen.cell(0, 2).attributes.reverse);
    EXPECT_TRUE(screen.cell(0, 2).attributes.underline);
    EXPECT_EQ(screen.cell(0, 3).attributes.foreground, 123);
    EXPECT_EQ(screen.cell(0, 3).attributes.background, 17);
    EXPECT_TRUE(screen.cell(0, 4).attributes.blink);
    EXPECT_EQ(screen.cell(0, 5).attributes, pty::CellAttributes{});
}

TEST(TerminalScreen, AlternateScreenComesBackAsItWas) {
    pty::TerminalScreen screen(25, 80);
    screen.feed("shell prompt\x1b[?1049h\x1b[?25l\x1b[Hprogram");
    EXPECT_TRUE(screen.alternate_screen());
    EXPECT_FALSE(screen.cursor_visible());
    EXPECT_EQ(screen.row_text(0), "program");
    screen.feed("\x1b[?1049l\x1b[?25h");
    EXPECT_FALSE(screen.alternate_screen());
    EXPECT_TRUE(screen.cursor_visible());
    EXPECT_EQ(screen.row_text(0), "shell prompt");
}

TEST(TerminalScreen, BellsAreCounted) {
    pty::TerminalScreen screen(25, 80);
    screen.feed("\a\a");
    EXPECT_EQ(screen.bells(), 2);
}

TEST(PtyKeys, NamesGiveTheXtermBytes) {
    EXPECT_EQ(pty::key_bytes("F1"), "\x1bOP");
    EXPECT_EQ(pty::key_bytes("F10"), "\x1b[21~");
    EXPECT_EQ(pty::key_bytes("Delete"), "\x1b[3~");
    EXPECT_EQ(pty::key_bytes("Ctrl-C"), "\x03");
    // A control byte is the letter's low five bits, so case does not matter: 'z' 0x7A gives 0x1A.
    EXPECT_EQ(pty::key_bytes("Ctrl-z"), "\x1a");
    EXPECT_EQ(pty::key_bytes("Backspace"), "\x7f");
    EXPECT_EQ(pty::key_bytes("Nonsense"), "");
}

}  // namespace
