// A printer definition: record 33 + printer number of "UTCONFIG.DAT" (printer 99 uses record
// 33), 810 bytes like a station record. Report output sends its control strings to start and
// end each print mode (mode 0 is compressed print).
#pragma once

constexpr int PRN_NAME = 0;              // 25 bytes, terminated: the printer's name
constexpr int PRN_START_STRINGS = 25;    // 10 x 15 bytes: the string that starts print mode m
constexpr int PRN_END_STRINGS = 175;     // 10 x 15 bytes: the string that ends print mode m
constexpr int PRN_CONTROL_SIZE = 15;     // terminated
constexpr int PRN_MODE_COUNT = 10;
