// The fixed parts of a screen section: its texts and its lines, drawn from the section's
// in-memory screen records (36 bytes each, in the order of the screen-format file).
#pragma once

#include <cstdint>

// In-memory screen record: the bytes these drawings read.
constexpr int SCREEN_RECORD_SIZE = 36;
constexpr int SR_SECTION = 0;
constexpr int SR_KIND = 1;
constexpr int SR_ROW = 2;
constexpr int SR_COLUMN = 3;
constexpr int SR_HIGHLIGHT = 8;      // "H" or "h": drawn with ATTR_MESSAGE
constexpr int SR_LINE_STEP = 9;      // vertical line: 0-128 a line; 129-255 row numbers every (256 - step) rows
constexpr int SR_TEXT = 10;          // text record: up to 25 characters
constexpr int SR_TEXT_SIZE = 25;
constexpr int SR_LINE_LAST_ROW = 10;
constexpr int SR_LINE_LAST_COLUMN = 11;
constexpr int SR_LINE_CHARACTER = 12;  // the character (or text), or the first row number
constexpr int SR_LINE_CHARACTER_SIZE = 22;
constexpr int SR_LINE_NUMBER_WIDTH = 34;

constexpr uint8_t SCREEN_KIND_TEXT = 1;
constexpr uint8_t SCREEN_KIND_LINE = 2;
constexpr uint8_t SCREEN_KIND_INPUT = 3;

// Draws the texts and lines of the section that begins at `first` (its first record), up to
// the first record of another section or of kind 3 (input fields) or higher. In texts, "|"
// and "~" become the station's vertical and horizontal line characters. Returns 0.
int16_t ut_form_draw_records(const uint8_t* first);
