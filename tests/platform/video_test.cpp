// The BIOS video calls on the emulated colour memory.
#include "platform/video.h"

#include <string>

#include <gtest/gtest.h>

namespace tmar {
namespace {

// Calls the BIOS video functions and reads the result straight from the emulated colour memory.
// SetUp paints each row with its own letter, so a character found elsewhere tells which row it
// came from. The write calls work at the cursor, so tests place it first and read it back to see
// whether it moved.
class VideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        memory_ = video_memory(VIDEO_COLOUR_SEGMENT);
        ASSERT_NE(memory_, nullptr) << "a colour adapter is installed by default";
        ASSERT_EQ(video_displayed_segment(), VIDEO_COLOUR_SEGMENT);
        // Zero lines blanks the whole window, here the full screen.
        bios_scroll_up(0, 0, 0, 24, 79, 0x07);
        // Row r holds the letter 'A' + r in every column.
        for (int row = 0; row < VIDEO_ROWS; ++row) {
            bios_set_cursor(static_cast<int16_t>(row), 0);
            // The write does not move the cursor, hence the new position for each row.
            bios_write_char_attr(static_cast<uint8_t>('A' + row), 0x07, VIDEO_COLUMNS);
        }
    }
    // A cell is two bytes, character then attribute: row 5, column 10 starts at 5 * 160 + 20 =
    // 820.
    char character(int row, int column) const { return static_cast<char>(memory_[row * 160 + column * 2]); }
    uint8_t attribute(int row, int column) const { return memory_[row * 160 + column * 2 + 1]; }

    uint8_t* memory_ = nullptr;
};

TEST_F(VideoTest, OnlyTheColourAdapterExistsByDefault) {
    EXPECT_EQ(video_memory(VIDEO_MONO_SEGMENT), nullptr);
    EXPECT_EQ(video_memory(0xA000), nullptr);
}

TEST_F(VideoTest, ScrollUpMovesOnlyTheWindow) {
    // Rows 7 to 9 move to rows 5 to 7, within columns 10 to 19.
    bios_scroll_up(2, 5, 10, 9, 19, 0x1E);
    EXPECT_EQ(character(5, 10), 'H');  // row 7 came up to row 5
    EXPECT_EQ(character(7, 19), 'J');
    EXPECT_EQ(character(8, 10), ' ');  // the two rows that came free
    EXPECT_EQ(attribute(9, 19), 0x1E);
    EXPECT_EQ(character(5, 9), 'F');   // left of the window: untouched
    EXPECT_EQ(character(5, 20), 'F');  // right of it
    EXPECT_EQ(character(10, 10), 'K'); // below it
}

TEST_F(VideoTest, ScrollDownMovesOnlyTheWindow) {
    // D falls off the bottom of the window; E lies below it.
    bios_scroll_down(1, 0, 0, 3, 79, 0x70);
    EXPECT_EQ(character(0, 0), ' ');
    EXPECT_EQ(attribute(0, 79), 0x70);
    EXPECT_EQ(character(1, 0), 'A');
    EXPECT_EQ(character(3, 5), 'C');
    EXPECT_EQ(character(4, 5), 'E');
}

TEST_F(VideoTest, ZeroLinesOrMoreThanTheHeightBlanksTheWindow) {
    for (int16_t lines : {0, 3, 40}) {
        // Paints again, since the previous pass blanked rows 2 to 4.
        SetUp();
        bios_scroll_up(lines, 2, 0, 4, 79, 0x07);
        EXPECT_EQ(character(2, 0), ' ') << lines;
        EXPECT_EQ(character(4, 79), ' ') << lines;
        EXPECT_EQ(character(5, 0), 'F') << lines;
    }
}

TEST_F(VideoTest, WriteCharAttrRepeatsWithoutMovingTheCursor) {
    bios_set_cursor(3, 78);
    // Two cells fit on row 3; the third runs on into row 4.
    bios_write_char_attr('*', 0x4F, 3);
    EXPECT_EQ(character(3, 78), '*');
    EXPECT_EQ(character(3, 79), '*');
    EXPECT_EQ(character(4, 0), '*');
    EXPECT_EQ(attribute(4, 0), 0x4F);
    EXPECT_EQ(character(4, 1), 'E');
    int16_t row = 0;
    int16_t column = 0;
    bios_get_cursor(&row, &column);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(column, 78);
    EXPECT_EQ(bios_read_char_attr(), '*' | (0x4F << 8));
}

TEST_F(VideoTest, TeletypeKeepsTheCellsAttributeAndHandlesControlBytes) {
    bios_set_cursor(2, 0);
    bios_write_char_attr(' ', 0x1E, 4);
    // The backspace lets c replace b, and the carriage return lets d replace a.
    for (char c : std::string("ab\bc\rd")) bios_teletype(static_cast<uint8_t>(c));
    EXPECT_EQ(character(2, 0), 'd');
    EXPECT_EQ(character(2, 1), 'c');
    EXPECT_EQ(attribute(2, 1), 0x1E);
    int16_t row = 0;
    int16_t column = 0;
    bios_get_cursor(&row, &column);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 1);
}

TEST_F(VideoTest, TeletypePastTheLastRowScrollsTheWholeScreen) {
    bios_set_cursor(24, 79);
    bios_teletype('z');  // the last cell: the screen moves up one line
    EXPECT_EQ(character(23, 79), 'z');
    EXPECT_EQ(character(0, 0), 'B');
    EXPECT_EQ(character(24, 0), ' ');
    int16_t row = 0;
    int16_t column = 0;
    bios_get_cursor(&row, &column);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(column, 0);
    // A line feed on the last row scrolls too: z goes from row 23 to 22.
    bios_teletype('\n');
    EXPECT_EQ(character(22, 79), 'z');
}

TEST_F(VideoTest, CursorIsKeptOnTheScreen) {
    // Each coordinate is clamped by itself.
    bios_set_cursor(30, -4);
    int16_t row = 0;
    int16_t column = 0;
    bios_get_cursor(&row, &column);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(column, 0);
}

}  // namespace
}  // namespace tmar
