// The records of the help files, as the tool reads them back for dumps "UTILHELP.DAT" (the library's own texts) and "%4sHELP.DAT"
// (an application's texts): record 0 with the FileHeader, then 70-byte records sorted by
// their first 7 bytes. A text of n lines is n consecutive records; its first has line 1.
#pragma once

constexpr int HELP_RECORD_SIZE = 70;
constexpr int HR_PROGRAM = 0;      // 0 for library texts
constexpr int HR_SECTION = 1;      // menus: the program number
constexpr int HR_KIND = 2;         // "D" or "V" (form fields), "X", "O", or a library letter
constexpr int HR_ZERO = 3;
constexpr int HR_DATA_NUMBER = 4;  // 2 bytes, big-endian
constexpr int HR_LINE = 6;         // from 1
constexpr int HR_LINE_COUNT = 7;   // in the text's first record
constexpr int HR_TEXT = 8;
constexpr int HR_TEXT_SIZE = 60;
constexpr int HELP_KEY_LENGTH = 7;

inline constexpr char LIBRARY_HELP_FILE[] = "UTILHELP.DAT";
