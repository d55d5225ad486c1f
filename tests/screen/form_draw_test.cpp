// The fixed texts and lines of a screen section, read back from the PC screen.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "form/form_draw.h"
#include "platform/video.h"
#include "screen/screen.h"
#include "screen_fixture.h"

namespace {

// Builds screen records byte by byte, has ut_form_draw_records draw them and compares the rows and
// attributes then found in the colour video memory. The helper functions each fill one kind of
// record, and FormDraw::draw joins them into the table the drawing code walks through. SetUp must
// have selected the video screen first, and draw flushes the output before a test reads it back.
constexpr uint16_t COLOUR = tmar::VIDEO_COLOUR_SEGMENT;

// Starts as all zeros, so any field a helper does not set reads as 0.
struct Record {
    uint8_t bytes[SCREEN_RECORD_SIZE] = {};
};

// The text is stored without a terminator and is cut to the room left in the record.
Record text_record(uint8_t section, uint8_t row, uint8_t column, const char* text, char highlight = ' ') {
    Record r;
    r.bytes[SCR_SECTION] = section;
    r.bytes[SCR_KIND] = SCREEN_KIND_TEXT;
    r.bytes[SCR_ROW] = row;
    r.bytes[SCR_COLUMN] = column;
    r.bytes[SCR_HIGHLIGHT] = static_cast<uint8_t>(highlight);
    std::memcpy(r.bytes + SCR_TEXT, text, std::min<size_t>(std::strlen(text), SCREEN_RECORD_SIZE - SCR_TEXT));
    return r;
}

// The step is a signed number in one byte: 254 stands for -2 and 253 for -3. The text is copied
// without a limit, so keep it as short as the single characters used here.
Record line_record(uint8_t section, uint8_t row, uint8_t column, uint8_t last_row, uint8_t last_column,
                   const char* text, uint8_t step = 0, uint8_t width = 0) {
    Record r;
    r.bytes[SCR_SECTION] = section;
    r.bytes[SCR_KIND] = SCREEN_KIND_LINE;
    r.bytes[SCR_ROW] = row;
    r.bytes[SCR_COLUMN] = column;
    r.bytes[SCR_LINE_STEP] = step;
    r.bytes[SCR_LINE_LAST_ROW] = last_row;
    r.bytes[SCR_LINE_LAST_COLUMN] = last_column;
    std::memcpy(r.bytes + SCR_LINE_CHARACTER, text, std::strlen(text));
    r.bytes[SCR_LINE_NUMBER_WIDTH] = width;
    return r;
}

// A record that must leave no trace: its text would appear on row 20 if it were drawn.
Record other_record(uint8_t section, uint8_t kind) {
    Record r;
    r.bytes[SCR_SECTION] = section;
    r.bytes[SCR_KIND] = kind;
    r.bytes[SCR_ROW] = 20;
    std::memcpy(r.bytes + SCR_TEXT, "never drawn", 11);
    return r;
}

class FormDraw : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        install_test_station(2);
        ut_scr_select_video();
        ut_scr_reset();
    }
    // Records are laid end to end without gaps, and a record filled with FFh closes the table;
    // without it the drawing would have no end to find.
    void draw(const std::vector<Record>& records) {
        std::vector<uint8_t> table;
        for (const Record& r : records) table.insert(table.end(), r.bytes, r.bytes + SCREEN_RECORD_SIZE);
        table.insert(table.end(), SCREEN_RECORD_SIZE, 0xFF);  // the end record
        EXPECT_EQ(ut_form_draw_records(table.data()), 0);
        ut_scr_flush();
    }
    std::string row(int r) { return video_row_text(COLOUR, r); }
};

// The leading record of kind 0 is passed over and does not stop the texts after it. Of the 26
// letters the "z" is missing, and a blank follows the "y".
TEST_F(FormDraw, TextsReplaceLineMarkersAndShowAtMostTwentyFiveCharacters) {
    draw({other_record(1, 0), text_record(1, 2, 5, "Name|~x"), text_record(1, 3, 0, "Total", 'H'),
          text_record(1, 4, 0, "abcdefghijklmnopqrstuvwxyz")});
    EXPECT_EQ(row(2).substr(5, 8), std::string("Name") + TEST_VERTICAL + TEST_HORIZONTAL + "x ");
    EXPECT_EQ(video_attribute(COLOUR, 2, 5), TEST_VIDEO_ATTRIBUTES[0]);
    EXPECT_EQ(row(3).substr(0, 6), "Total ");
    EXPECT_EQ(video_attribute(COLOUR, 3, 0), TEST_VIDEO_ATTRIBUTES[1]);  // "H": ATTR_MESSAGE
    EXPECT_EQ(row(4).substr(0, 26), "abcdefghijklmnopqrstuvwxy ");
}

// Both end columns are included: 10 to 19 gives ten characters. The second line has a last row of
// 0, above its own row 6, and is still drawn along row 6.
TEST_F(FormDraw, HorizontalLinesRepeatTheirCharacter) {
    draw({line_record(1, 5, 10, 5, 19, "~"), line_record(1, 6, 0, 0, 3, "=")});
    EXPECT_EQ(row(5).substr(9, 12), " " + std::string(10, TEST_HORIZONTAL) + " ");
    EXPECT_EQ(row(6).substr(0, 5), "==== ");
}

// Rows 2 and 5 both belong to the line; the rows just outside stay blank.
TEST_F(FormDraw, VerticalLinesGoDownTheRows) {
    draw({line_record(1, 2, 40, 5, 40, "|")});
    EXPECT_EQ(row(1)[40], ' ');
    for (int r = 2; r <= 5; ++r) EXPECT_EQ(row(r)[40], TEST_VERTICAL) << "row " << r;
    EXPECT_EQ(row(6)[40], ' ');
}

// The character is the first number, and the step's size is the distance between numbered rows:
// from row 3 to 7 by 2 gives 1, 2 and 3 on rows 3, 5 and 7. Numbers are right-aligned in the given
// width, so 8 to 11 in width 3 keep their last digits in column 72.
TEST_F(FormDraw, NegativeStepDrawsRowNumbers) {
    draw({line_record(1, 3, 0, 7, 0, "1", 254, 2), line_record(1, 10, 70, 19, 70, "8", 253, 3)});
    EXPECT_EQ(row(3).substr(0, 3), " 1 ");
    EXPECT_EQ(row(4).substr(0, 3), "   ");
    EXPECT_EQ(row(5).substr(0, 3), " 2 ");
    EXPECT_EQ(row(7).substr(0, 3), " 3 ");
    EXPECT_EQ(row(8).substr(0, 3), "   ");
    EXPECT_EQ(row(10).substr(70, 3), "  8");
    EXPECT_EQ(row(13).substr(70, 3), "  9");
    EXPECT_EQ(row(16).substr(70, 3), " 10");
    EXPECT_EQ(row(19).substr(70, 3), " 11");
}

TEST_F(FormDraw, DrawingStopsAtInputFieldsAndAtTheNextSection) {
    draw({text_record(1, 1, 0, "drawn"), other_record(1, SCREEN_KIND_INPUT), text_record(1, 2, 0, "after input")});
    EXPECT_EQ(row(1).substr(0, 5), "drawn");
    EXPECT_EQ(row(2).substr(0, 5), "     ");
    EXPECT_EQ(row(20).substr(0, 5), "     ");
    // The section to draw is the one of the table's first record, here 2, so the record of section
    // 3 ends the drawing. Rows 8 and 9 were not used by the first table.
    draw({text_record(2, 8, 0, "two"), text_record(3, 9, 0, "three")});
    EXPECT_EQ(row(8).substr(0, 3), "two");
    EXPECT_EQ(row(9).substr(0, 5), "     ");
}

}  // namespace
