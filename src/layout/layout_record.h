// The records of the two layout files, the screen-format file "%s%4sSCFM.DAT" and the print
// layouts "%s%4s%2sPL.DAT", as they lie in the files and as they lie in memory once loaded.
// Every record is 36 bytes; integers are big-endian. The installation tool writes these
// files with the same constants, so a byte offset is named here once for both.
#pragma once

#include <cstdint>

constexpr int LAYOUT_RECORD_SIZE = 36;
constexpr int SCREEN_RECORD_SIZE = LAYOUT_RECORD_SIZE;
constexpr int PRINT_RECORD_SIZE = LAYOUT_RECORD_SIZE;

// ---- Screen-format file records --------------------------------------------------------
// Sorted by their first six bytes, so a program's records lie together, its first record
// (section 0) first, then by section, kind, row and column.
constexpr int SF_PROGRAM = 0;
constexpr int SF_ZERO = 1;
constexpr int SF_SECTION = 2;
constexpr int SF_KIND = 3;
constexpr int SF_ROW = 4;
constexpr int SF_COLUMN = 5;
constexpr int SF_KEY_LENGTH = 3;  // (program, 0, section 0) finds a program's first record
// The program's first record: its record count (itself included) and its value-field count.
constexpr int SF_RECORD_COUNT = 8;
constexpr int SF_VALUE_COUNT = 10;
// Program index records behind the sorted ones: record highest_used + 1 + p / 8 holds the
// record numbers of the first records of programs 8 * (p / 8) ... 8 * (p / 8) + 7.
constexpr int SF_INDEX_ENTRIES = 8;
constexpr int SF_INDEX_ENTRY_SIZE = 4;

// ---- In-memory screen records (ScreenRecord) --------------------------------------------
// The file record with its leading bytes moved: section, kind, row, column, then the 4-byte
// value place; bytes 8-35 are those of the file.
constexpr int SCR_SECTION = 0;
constexpr int SCR_KIND = 1;
constexpr int SCR_ROW = 2;
constexpr int SCR_COLUMN = 3;
constexpr int SCR_VALUE_PLACE = 4;  // value fields: a place reference (layout/value_place.h)
constexpr int SCR_PROPERTIES = 8;   // bytes 8-35 as in the file

constexpr uint8_t SCREEN_KIND_HEADER = 0;  // the section's rectangle
constexpr uint8_t SCREEN_KIND_TEXT = 1;
constexpr uint8_t SCREEN_KIND_LINE = 2;
constexpr uint8_t SCREEN_KIND_INPUT = 3;
constexpr uint8_t SCREEN_KIND_RULE = 4;
constexpr uint8_t SCREEN_KIND_OCCURS = 5;
constexpr uint8_t SCREEN_KIND_LOOKUP = 6;

// Section header (kind 0): the section's rectangle, from its row and column to these.
constexpr int SCR_HEADER_LAST_ROW = 10;
constexpr int SCR_HEADER_LAST_COLUMN = 11;

// Texts (kind 1) and lines (kind 2).
constexpr int SCR_HIGHLIGHT = 8;      // "H" or "h": drawn with ATTR_MESSAGE
constexpr int SCR_LINE_STEP = 9;      // vertical line: 0-128 a line; 129-255 row numbers every (256 - step) rows
constexpr int SCR_TEXT = 10;          // text record: up to 25 characters
constexpr int SCR_TEXT_SIZE = 25;
constexpr int SCR_LINE_LAST_ROW = 10;
constexpr int SCR_LINE_LAST_COLUMN = 11;
constexpr int SCR_LINE_CHARACTER = 12;  // the character (or text), or the first row number
constexpr int SCR_LINE_CHARACTER_SIZE = 22;
constexpr int SCR_LINE_NUMBER_WIDTH = 34;

// Input fields (kind 3).
constexpr int SCR_DATA_NUMBER = 8;   // 2 bytes
constexpr int SCR_APPLICATION = 10;  // 5 bytes, blank-padded
constexpr int SCR_APPLICATION_SIZE = 5;
constexpr int SCR_FILE_NUMBER = 15;
constexpr int SCR_RECORD_SECTION = 16;
constexpr int SCR_STORAGE = 17;      // "D" data file record, "V" value field
constexpr int SCR_LENGTH = 18;
constexpr int SCR_TYPE = 19;         // C D F I J L T Y
constexpr int SCR_DECIMALS = 20;     // bit 7: no sign column
constexpr int SCR_ROUNDING = 21;     // "N", "U", other = cut
constexpr int SCR_ENTRY_STYLE = 22;  // "H", "L", "l", other; a print field's print style
constexpr int SCR_ENTRY_MODE = 23;   // "I", "M", "V" entered; other = shown only
constexpr int SCR_DISPLAY = 24;      // "D", "Z" shown; other not
constexpr int SCR_JUSTIFY = 25;      // type "T": "L" or "R"
constexpr int SCR_HAS_RULE = 26;     // "Y"
constexpr int SCR_REPEATS = 28;      // 4 bytes; not all 0: the section repeats by its occurrence table
constexpr int SCR_REPEATS_SIZE = 4;
constexpr int SCR_DECIMALS_INDEX = 32;  // from 1 into the program's table of decimal counts

constexpr uint8_t STORAGE_DATA = 'D';
constexpr uint8_t STORAGE_VALUE = 'V';

// Validation rules (kind 4), at the row and column of their field.
constexpr int SCR_RULE_LOW = 8;            // range: lowest value as text
constexpr int SCR_RULE_LOW_SIZE = 12;
constexpr int SCR_RULE_LIST_COUNT = 8;     // list: the number of values
constexpr int SCR_RULE_LIST_VALUES = 9;    // list: the values, each ended by "|"
constexpr int SCR_RULE_LIST_SIZE = 25;     // bytes 9-33
constexpr int SCR_RULE_FILE_APPLICATION = 8;  // file rules: application code (5 bytes)
constexpr int SCR_RULE_FILE_NUMBER = 13;
constexpr int SCR_RULE_HIGH = 20;          // range: highest value as text
constexpr int SCR_RULE_HIGH_SIZE = 12;     // bytes 20-31 (32-33 hold the data number)
constexpr int SCR_RULE_DATA_NUMBER = 32;   // 2 bytes
constexpr int SCR_RULE_KIND = 34;

// Occurrence tables (kind 5), at the row and column of the section's first input field: the
// places where the repeated fields are shown. Byte 8 is the number of occurrences less one;
// from byte 9 on, 12 places of a row offset and a column offset (one byte each) for the
// occurrences 1 to 12. A longer table goes on in the records right behind it, on the same row
// at the next columns (column + 1 holds occurrences 13-24, column + 2 25-36, ...), each with
// the same byte 8 and 12 places. Occurrences past the count wrap around to the first.
constexpr int SCR_OCCURS_COUNT = 8;
constexpr int SCR_OCCURS_PLACES = 9;
constexpr int SCR_OCCURS_PLACE_COUNT = 12;

// Look-up definitions (kind 6), at the row and column of their field.
constexpr int SCR_LOOKUP_KEY_DATA = 8;      // 2 bytes; 0 lists by record number
constexpr int SCR_LOOKUP_DESCRIPTION = 10;  // 2 bytes
constexpr int SCR_LOOKUP_APPLICATION = 12;  // 5 bytes; blank = the field's own
constexpr int SCR_LOOKUP_FILE = 17;
constexpr int SCR_LOOKUP_INDEX = 18;        // 0 lists by record number
constexpr int SCR_LOOKUP_RIGHT = 19;        // "R": keys right-justified in the field

// ---- Print-layout file records ------------------------------------------------------------
// Sorted by program, layout, section, line, kind, column.
constexpr int PF_PROGRAM = 0;
constexpr int PF_LAYOUT = 1;
constexpr int PF_SECTION = 2;
constexpr int PF_LINE = 3;
constexpr int PF_KIND = 4;
constexpr int PF_COLUMN = 5;
constexpr int PF_KEY_LENGTH = 5;    // (program, layout, 0, 0, 0): a layout's first record
// The layout's first record.
constexpr int PF_RECORD_COUNT = 8;
constexpr int PF_VALUE_COUNT = 10;
constexpr int PF_PAGE_LENGTH = 13;
constexpr int PF_LINE_WIDTH = 14;
constexpr int PF_TITLE = 15;        // NUL-ended, bytes 15-30
constexpr int PF_TITLE_SIZE = 16;
constexpr int PF_RESERVED_LINES = 31;

// ---- In-memory print records (PrintRecord) ------------------------------------------------
constexpr int PR_SECTION = 0;
constexpr int PR_KIND = 1;
constexpr int PR_LINE = 2;
constexpr int PR_COLUMN = 3;
constexpr int PR_VALUE_PLACE = 4;
// Bytes 8-35 as in the file.
constexpr int PR_SECTION_TYPE = 12;   // section header: "N" normal, "R" repeated across the line
constexpr int PR_SECTION_LINES = 13;  // section header: its number of lines
constexpr int PR_REPEAT_COUNT = 8;    // repetition table: repetitions across a line
constexpr int PR_REPEAT_OFFSETS = 9;  // one column offset per repetition
constexpr int PR_REPEAT_OFFSET_COUNT = 27;
constexpr int PR_TEXT = 10;           // text item, NUL-ended
constexpr int PR_TEXT_SIZE = 26;
constexpr int PR_LINE_LAST_COLUMN = 11;
constexpr int PR_LINE_CHARACTER = 12;
constexpr int PR_PRINT_STYLE = 22;    // field items: the print style

constexpr uint8_t PRINT_KIND_HEADER = 0;
constexpr uint8_t PRINT_KIND_TEXT = 1;
constexpr uint8_t PRINT_KIND_LINE = 2;
constexpr uint8_t PRINT_KIND_FIELD = 3;
constexpr uint8_t PRINT_KIND_REPEAT = 5;

// A table of in-memory records ends with a record of 36 bytes 0xFF (section 255).
constexpr uint8_t LAYOUT_END_SECTION = 0xFF;

// The place a value of each type takes; a slot holds the largest (8 bytes).
constexpr int VALUE_SLOT_SIZE = 8;
