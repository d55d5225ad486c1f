// The station configuration record: record (station number + 1) of "UTCONFIG.DAT", 810 bytes,
// kept in memory for the whole run. It holds the station's terminal description, its working
// date and its video mode. Texts are NUL-terminated inside fixed 25-byte slots.
#pragma once

#include <cstdint>

constexpr int STATION_RECORD_SIZE = 810;
constexpr int STATION_TEXT_SLOT = 25;
constexpr int STATION_COUNT = 32;
// Printer n is record PRINTER_RECORD_BASE + n of UTCONFIG.DAT (printer 99 uses record 33).
constexpr int PRINTER_RECORD_BASE = 33;

// Terminal description.
constexpr int ST_TERMINAL_NAME = 0;        // "UNDEFINED" or blanks: station not set up
constexpr int ST_CLEAR_SCREEN = 25;
constexpr int ST_ATTRIBUTE_STRINGS = 50;   // 7 x 25: attribute 0 (normal), then bits 0-5;
                                           // the first byte of each is its video attribute byte
constexpr int ST_ATTRIBUTE_COUNT = 7;
constexpr int ST_REPORT_SEQUENCES = 225;   // 3 x 25, used by report output
constexpr int ST_REPORT_SEQUENCE_COUNT = 3;
constexpr int ST_KEY_SEQUENCES = 300;      // 16 x 25, one per KeyTable entry
constexpr int ST_KEY_SEQUENCE_COUNT = 16;
constexpr int ST_FILL_CHARACTER = 700;
constexpr int ST_VERTICAL_LINE = 701;
constexpr int ST_HORIZONTAL_LINE = 702;
constexpr int ST_TOP_LEFT = 703;
constexpr int ST_TOP_RIGHT = 704;
constexpr int ST_BOTTOM_RIGHT = 705;
constexpr int ST_BOTTOM_LEFT = 706;
constexpr int ST_CURSOR_PREFIX = 707;
constexpr int ST_CURSOR_MIDDLE = 732;
constexpr int ST_CURSOR_SUFFIX = 757;
constexpr int ST_CURSOR_ROW_OFFSET = 782;
constexpr int ST_CURSOR_COLUMN_OFFSET = 783;
constexpr int ST_CURSOR_ROW_FIRST = 784;   // 'Y': row sent first
constexpr int ST_CURSOR_FORMAT = 785;      // 1 raw byte, 3 three digits, otherwise two digits

// Station settings.
constexpr int ST_WORKING_DATE = 786;       // 9 bytes, "MM/DD/YY"
constexpr int ST_WORKING_DATE_SET_ON = 795; // 9 bytes: clock date the working date was last set
constexpr int ST_VIDEO_MODE = 807;         // 0 terminal, 1 mono, 2 colour, 3+ BIOS

constexpr int ST_TEXT_SIZE = STATION_TEXT_SLOT;
constexpr int ST_DATE_SIZE = 9;

// The station's record as loaded for this run (all zero until loaded).
extern uint8_t g_station_record[STATION_RECORD_SIZE];

// Set once the record is loaded and the display set up from it. Cleared at the start of each
// executable and by ut_sys_release when the display must be set up again. While it is clear,
// messages appear as plain text lines and the end of a program leaves the cursor alone.
extern bool g_station_loaded;
