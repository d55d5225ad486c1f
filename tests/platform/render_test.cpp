// The renderer of the PC screen: attribute bytes as SGR, and updates that send only what
// changed.
#include "platform/render.h"

#include <cstring>

#include <gtest/gtest.h>

#include "support/terminal_screen.h"

namespace tmar {
namespace {

struct AttributeCase {
    uint8_t attribute;
    RenderOptions options;
    const char* sgr;
};

constexpr RenderOptions COLOUR{.utf8 = true, .colour = true, .monochrome = false};
constexpr RenderOptions NO_COLOUR{.utf8 = true, .colour = false, .monochrome = false};
// The monochrome flag outranks colour: colour is on here too, yet the table expects no colour
// codes for these rows, only bold, underline, reverse and blink.
constexpr RenderOptions MONO{.utf8 = true, .colour = true, .monochrome = true};

TEST(RenderAttribute, Table) {
    // The PC numbers blue 1 and red 4, SGR the other way round, so the codes are not the
    // attribute's digits. 4Eh splits into background 4 and foreground 14: red is 41, bright yellow
    // 93. In 8Ch the top bit gives the closing 5 for blink and stays out of the background, which
    // remains 40.
    const AttributeCase cases[] = {
        {0x07, COLOUR, "\x1b[0;37;40m"},   {0x1F, COLOUR, "\x1b[0;97;44m"},   {0x4E, COLOUR, "\x1b[0;93;41m"},
        {0x70, COLOUR, "\x1b[0;30;47m"},   {0x02, COLOUR, "\x1b[0;32;40m"},   {0x35, COLOUR, "\x1b[0;35;46m"},
        {0x8C, COLOUR, "\x1b[0;91;40;5m"}, {0x07, NO_COLOUR, "\x1b[0m"},      {0x03, NO_COLOUR, "\x1b[0;1m"},
        {0x0F, NO_COLOUR, "\x1b[0;1m"},    {0x1F, NO_COLOUR, "\x1b[0m"},      {0x70, NO_COLOUR, "\x1b[0;7m"},
        // The PC CONSOLE's window (1Fh) and selection (2Fh) stay apart; an error (4Fh) is bold.
        {0x2F, NO_COLOUR, "\x1b[0;7m"},    {0x4F, NO_COLOUR, "\x1b[0;1m"},
        {0x07, MONO, "\x1b[0m"},           {0x0F, MONO, "\x1b[0;1m"},         {0x70, MONO, "\x1b[0;7m"},
        {0x01, MONO, "\x1b[0;4m"},         {0x09, MONO, "\x1b[0;1;4m"},       {0x87, MONO, "\x1b[0;5m"},
    };
    for (const AttributeCase& c : cases) {
        // The cast to int makes a failure print the attribute as a hex number; a uint8_t would go
        // out as a character.
        EXPECT_EQ(render_attribute(c.attribute, c.options), c.sgr) << std::hex << int{c.attribute};
    }
}

class RendererTest : public ::testing::Test {
protected:
    RendererTest() {
        for (int i = 0; i < VIDEO_ROWS * VIDEO_COLUMNS; ++i) {
            cells_[i * 2] = ' ';
            cells_[i * 2 + 1] = 0x07;
        }
    }
    void put(int row, int column, uint8_t character, uint8_t attribute) {
        // A cell is two bytes, character then attribute: on 80 columns, row 3 column 10 has its
        // character at byte 500 and its attribute at 501.
        cells_[(row * VIDEO_COLUMNS + column) * 2] = character;
        cells_[(row * VIDEO_COLUMNS + column) * 2 + 1] = attribute;
    }
    std::string update(int cursor_row = 0, int cursor_column = 0, int rows = 25, int columns = 80) {
        const std::string bytes = renderer_.update(cells_, cursor_row, cursor_column, rows, columns);
        // The terminal keeps what earlier updates drew, so feeding it each difference shows
        // whether the differences add up to the right screen.
        terminal_.feed(bytes);
        return bytes;
    }

    uint8_t cells_[VIDEO_PAGE_BYTES];
    ScreenRenderer renderer_;
    pty::TerminalScreen terminal_{25, 80};
};

TEST_F(RendererTest, FirstUpdateDrawsEveryCellAndAnUnchangedScreenSendsNothing) {
    put(24, 79, 'Z', 0x1E);
    put(0, 0, 'A', 0x07);
    const std::string first = update(5, 6);
    // rfind with position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(first.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "starts from a cleared terminal";
    EXPECT_EQ(terminal_.row_text(0), "A");
    EXPECT_EQ(terminal_.cell(24, 79).character, U'Z');
    EXPECT_EQ(terminal_.cell(24, 79).pc_attribute(), 0x1E);
    EXPECT_EQ(terminal_.cursor_row(), 5);
    EXPECT_EQ(terminal_.cursor_column(), 6);
    EXPECT_EQ(update(5, 6), "");
}

TEST_F(RendererTest, SendsOnlyTheChangedCells) {
    update();
    put(3, 10, 'X', 0x07);
    put(3, 11, 'Y', 0x07);
    put(7, 0, 'Q', 0x4F);
    // Terminal addresses count from 1, so row 3 column 10 is 4;11. X and Y are neighbours with one
    // attribute and share one address and one SGR; Q needs both anew. The cursor is hidden while
    // cells are drawn and shown again at its own place.
    EXPECT_EQ(update(3, 12), "\x1b[?25l\x1b[4;11H\x1b[0;37;40mXY\x1b[8;1H\x1b[0;97;41mQ\x1b[4;13H\x1b[?25h");
    EXPECT_EQ(terminal_.row_text(3), "          XY");
    EXPECT_EQ(terminal_.cell(7, 0).pc_attribute(), 0x4F);
}

TEST_F(RendererTest, AttributeChangeAloneRedrawsTheCell) {
    update();
    // The character stays a blank, so a comparison of characters alone would miss this change.
    put(0, 0, ' ', 0x70);
    EXPECT_EQ(update(), "\x1b[?25l\x1b[1;1H\x1b[0;30;47m \x1b[1;1H\x1b[?25h");
}

TEST_F(RendererTest, CursorMoveAloneSendsOnlyTheCursorAddress) {
    update();
    EXPECT_EQ(update(10, 20), "\x1b[11;21H");
}

TEST_F(RendererTest, LineCharactersGoAsUtf8OrAsciiStandIns) {
    const uint8_t box[] = {0xC9, 0xCD, 0xBB, 0xBA, 0xB3, 0xC4, 0xDB, 0x82, 0x01};
    for (int i = 0; i < 9; ++i) put(0, i, box[i], 0x07);
    update();
    EXPECT_EQ(terminal_.row_text(0), "\u2554\u2550\u2557\u2551\u2502\u2500\u2588\u00E9\u263A");
    // A renderer of its own has sent nothing yet, so it draws every cell.
    ScreenRenderer ascii;
    ascii.set_options({.utf8 = false, .colour = true, .monochrome = false});
    pty::TerminalScreen plain(25, 80);
    plain.feed(ascii.update(cells_, 0, 0, 25, 80));
    EXPECT_EQ(plain.row_text(0), "+-+||-#e") << "an accented letter is the letter; the smiley of 01h a blank";
}

TEST_F(RendererTest, CellsBeyondASmallerTerminalAreLeftOut) {
    put(0, 79, 'R', 0x07);
    put(24, 0, 'B', 0x07);
    pty::TerminalScreen small(24, 70);
    small.feed(renderer_.update(cells_, 0, 0, 24, 70));
    // R lies past column 70 and B below row 24; text in either row would mean a cell was drawn at
    // a clamped or wrapped position.
    EXPECT_EQ(small.row_text(0), "");
    EXPECT_EQ(small.row_text(23), "");
    EXPECT_EQ(small.cursor_row(), 0);
}

TEST_F(RendererTest, InvalidateDrawsEverythingAgain) {
    put(12, 40, 'M', 0x07);
    update();
    renderer_.invalidate();
    pty::TerminalScreen fresh(25, 80);
    // The cells have not changed since the last update, so without the invalidate this terminal
    // would stay blank.
    fresh.feed(renderer_.update(cells_, 0, 0, 25, 80));
    EXPECT_EQ(fresh.cell(12, 40).character, U'M');
}

TEST_F(RendererTest, LastColumnDoesNotWrapIntoTheNextRow) {
    update();
    // These two cells are adjacent in the buffer but on different rows, so a run must not carry on
    // across the edge; a wrap too many would push N down to row 7.
    put(5, 79, 'E', 0x07);
    put(6, 0, 'N', 0x07);
    update();
    EXPECT_EQ(terminal_.cell(5, 79).character, U'E');
    EXPECT_EQ(terminal_.row_text(6), "N");
    EXPECT_EQ(terminal_.row_text(7), "");
}

}  // namespace
}  // namespace tmar
