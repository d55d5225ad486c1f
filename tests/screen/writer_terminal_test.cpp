// The writer on a terminal station (VideoMode 0): what reaches the terminal, byte for byte.
#include <cstring>
#include <string>

#include "screen/screen.h"
#include "screen/window.h"
#include "screen_fixture.h"
#include "sys/station_record.h"

namespace {

class TerminalWriter : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ut_scr_select_video();
        // Drops what the set-up wrote, so each test compares only its own output.
        take_output();
    }
};

TEST_F(TerminalWriter, TerminalStationStaysOnTheTerminalPath) {
    EXPECT_EQ(g_station_record[ST_VIDEO_MODE], 0);
    EXPECT_TRUE(ut_scr_full_screen());
    EXPECT_FALSE(ut_scr_video_path());
}

struct CursorCase {
    uint8_t format;
    char row_first;
    uint8_t row_offset;
    uint8_t column_offset;
    const char* prefix;
    const char* middle;
    const char* suffix;
    int16_t row;
    int16_t column;
    std::string expected;
};

// The offset is added to each coordinate, then the format decides how it is written: 2 gives two
// digits, 3 gives three, and 1 sends a single byte, so row 5 with offset 32 goes out as the byte
// 37.
TEST_F(TerminalWriter, CursorAddressingInEachCoordinateFormat) {
    const CursorCase cases[] = {
        {2, 'Y', 1, 1, "\x1b[", ";", "H", 5, 12, "\x1b[06;13H"},
        {3, 'Y', 0, 0, "\x1b[", ";", "H", 5, 12, "\x1b[005;012H"},
        {3, 'Y', 1, 1, "<", ",", ">", 4, 11, "<005,012>"},  // offsets are added first
        {2, 'N', 0, 0, "=", ":", "", 5, 12, "=12:05"},      // column first
        {1, 'Y', 32, 32, "\x1bY", "", "", 5, 12, std::string("\x1bY") + char(37) + char(44)},
        {2, 'Y', 0, 0, "[", "", "]", 23, 79, "[2379]"},
        {0, 'Y', 0, 0, "", "/", "", 0, 7, "00/07"},  // any other format is two digits
    };
    for (const CursorCase& c : cases) {
        g_station_record[ST_CURSOR_FORMAT] = c.format;
        g_station_record[ST_CURSOR_ROW_FIRST] = static_cast<uint8_t>(c.row_first);
        g_station_record[ST_CURSOR_ROW_OFFSET] = c.row_offset;
        g_station_record[ST_CURSOR_COLUMN_OFFSET] = c.column_offset;
        // The terminating zero is copied too, so an empty text really replaces the one from the
        // case before.
        std::strcpy(reinterpret_cast<char*>(g_station_record + ST_CURSOR_PREFIX), c.prefix);
        std::strcpy(reinterpret_cast<char*>(g_station_record + ST_CURSOR_MIDDLE), c.middle);
        std::strcpy(reinterpret_cast<char*>(g_station_record + ST_CURSOR_SUFFIX), c.suffix);
        ut_scr_goto(c.row, c.column);
        EXPECT_EQ(take_output(), c.expected) << "format " << int(c.format) << " row " << c.row;
    }
}

// The strings go out in bit order, led by the normal string unless ATTR_MESSAGE is set, whose
// string then takes its place: ATTR_HINT with ATTR_SELECT gives 0, 4, 36. The cases run on one
// another, each starting from the attribute the last one left.
TEST_F(TerminalWriter, AttributeStringsCombineAndAreSentOnlyOnChange) {
    struct AttrCase {
        int16_t bits;
        std::string expected;
    };
    const AttrCase cases[] = {
        {ATTR_MESSAGE, "\x1b[1m"},
        {0, "\x1b[0m"},
        {ATTR_ERROR, "\x1b[0m\x1b[5m"},
        {ATTR_MESSAGE | ATTR_ERROR, "\x1b[1m\x1b[5m"},
        {ATTR_HINT | ATTR_SELECT, "\x1b[0m\x1b[4m\x1b[36m"},
        {0x40 | ATTR_INPUT, "\x1b[0m\x1b[7m"},  // bit 6 is not an attribute
        {ATTR_WINDOW, "\x1b[0m\x1b[2m"},
    };
    for (const AttrCase& c : cases) {
        ut_scr_set_attr(c.bits);
        EXPECT_EQ(take_output(), c.expected) << "bits " << c.bits;
        EXPECT_EQ(ut_scr_current_attr(), c.bits & ATTR_BITS);
    }
    // ATTR_WINDOW is still in force from the last case and bit 6 is masked off, so neither call
    // changes anything.
    ut_scr_attr(ATTR_WINDOW);
    ut_scr_attr(0x40 | ATTR_WINDOW);
    EXPECT_EQ(take_output(), "");
    ut_scr_attr(ATTR_HINT);
    EXPECT_EQ(take_output(), "\x1b[0m\x1b[4m");
}

TEST_F(TerminalWriter, OutputIsHeldInEightyBytesUntilFlushed) {
    for (int i = 0; i < 80; ++i) ut_scr_putc('a');
    EXPECT_EQ(script_.output, "");
    // The 81st byte finds the buffer full: the first 80 go out and the b is held until
    // take_output() flushes.
    ut_scr_putc('b');
    EXPECT_EQ(script_.output, std::string(80, 'a'));
    EXPECT_EQ(take_output(), std::string(80, 'a') + "b");
}

TEST_F(TerminalWriter, PrintfExpandsLineFeedsPrintfAtDoesNot) {
    ut_scr_printf("one\ntwo %d", 2);
    EXPECT_EQ(take_output(), "one\r\ntwo 2");
    ut_scr_printf_at(3, 4, 0, "a\nb");
    EXPECT_EQ(take_output(), "\x1b[04;05Ha\nb");
    // The attribute string follows the cursor address. The call before sent none because attribute
    // 0 was already in force.
    ut_scr_printf_at(3, 4, ATTR_MESSAGE, "%s", "x");
    EXPECT_EQ(take_output(), "\x1b[04;05H\x1b[1mx");
}

TEST_F(TerminalWriter, ClearLineWritesSeventyNineBlanksOnTheMessageRow) {
    EXPECT_EQ(ut_scr_clear_line(23), 23);
    EXPECT_EQ(take_output(), "\x1b[24;01H" + std::string(79, ' '));
    EXPECT_EQ(ut_scr_clear_line(22), 22);
    EXPECT_EQ(take_output(), "\x1b[23;01H" + std::string(80, ' '));
}

// The window is opened with width 20, so its columns run from 0 to 20. The 20 blanks cover columns
// 0 to 19 and leave the right frame at column 20 alone. Window row 2 is screen row 4, sent as 05.
TEST_F(TerminalWriter, ClearLineInsideAWindowWritesItsLastColumnValue) {
    ut_scr_set_recording(1);
    ASSERT_EQ(ut_win_open(2, 10, 5, 20, 0), 0);
    take_output();
    ut_scr_clear_line(2);
    EXPECT_EQ(take_output(), "\x1b[05;11H" + std::string(20, ' '));
}

TEST_F(TerminalWriter, ClearSendsTheClearScreenSequenceAtTheOrigin) {
    ut_scr_clear();
    EXPECT_EQ(take_output(), "\x1b[01;01H\x1b[2J");
}

// Clearing empties the terminal but not the shadow copy, so closing a window over the text paints
// "kept" again.
TEST_F(TerminalWriter, TheClearScreenSequenceIsNotRecorded) {
    ut_scr_set_recording(1);
    ut_scr_printf_at(0, 0, 0, "kept");
    ut_scr_clear();
    ASSERT_EQ(ut_win_open(0, 0, 3, 10, 0), 0);
    take_output();
    ut_win_close();
    // A new model sees only what closing the window sent. Columns 0 to 10 are the window's width,
    // hence 11 characters.
    TerminalModel terminal;
    terminal.feed(take_output());
    EXPECT_EQ(terminal.row_text(0).substr(0, 11), "kept       ");
}

TEST_F(TerminalWriter, ResetClearsInNormalAttributeAndStartsRecording) {
    // Leaves another attribute in force, so the reset has to send the normal one, and before the
    // clear.
    ut_scr_set_attr(ATTR_HINT);
    take_output();
    ut_scr_reset();
    EXPECT_EQ(take_output(), "\x1b[0m\x1b[01;01H\x1b[2J");
    EXPECT_EQ(ut_scr_recording(), 1);
    EXPECT_EQ(ut_win_depth(), 0);
}

// Window coordinates are added to the window's corner, then the offset of 1: row 5 + 1 + 1 is 07
// and column 30 + 2 + 1 is 33. Clamped to 4 and 10, the second call gives 10 and 41.
TEST_F(TerminalWriter, GotoInsideAWindowIsClampedAndRelative) {
    ut_scr_set_recording(1);
    ASSERT_EQ(ut_win_open(5, 30, 4, 10, 0), 0);
    take_output();
    ut_scr_goto(1, 2);
    EXPECT_EQ(take_output(), "\x1b[07;33H");
    ut_scr_goto(9, 99);  // clamped to the last row 4 and the last column 10
    EXPECT_EQ(take_output(), "\x1b[10;41H");
}

// Height 3 and width 5 are the last row and column, so the frame takes four rows and six columns:
// screen rows 2 to 5, columns 3 to 8. Row 6 must stay blank.
TEST_F(TerminalWriter, WindowFrameIsDrawnWithTheLineCharacters) {
    ut_scr_set_recording(1);
    TerminalModel terminal;
    ASSERT_EQ(ut_win_open(2, 3, 3, 5, ATTR_WINDOW), 0);
    terminal.feed(take_output());
    const std::string top = std::string(1, TEST_TOP_LEFT) + std::string(4, TEST_HORIZONTAL) + TEST_TOP_RIGHT;
    const std::string side = std::string(1, TEST_VERTICAL) + "    " + TEST_VERTICAL;
    const std::string bottom =
        std::string(1, TEST_BOTTOM_LEFT) + std::string(4, TEST_HORIZONTAL) + TEST_BOTTOM_RIGHT;
    EXPECT_EQ(terminal.row_text(2).substr(3, 6), top);
    EXPECT_EQ(terminal.row_text(3).substr(3, 6), side);
    EXPECT_EQ(terminal.row_text(4).substr(3, 6), side);
    EXPECT_EQ(terminal.row_text(5).substr(3, 6), bottom);
    EXPECT_EQ(terminal.row_text(6).substr(3, 6), "      ");
    EXPECT_EQ(terminal.cell(2, 3).attribute, "2");
}

}  // namespace
