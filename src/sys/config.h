// The installation tables in the AUSER directory: which company each station works with in
// each application ("UTAPPLTB.DAT"), the directories of programs and data files
// ("UTPATHTB.DAT"), and the station's working date kept in "UTCONFIG.DAT".
#pragma once

#include <cstdint>

// "UTAPPLTB.DAT": record 0 holds the FileHeader (highest used = the last application record),
// then one record of 128 bytes per application.
constexpr int APPL_RECORD_SIZE = 128;
constexpr int APPL_CODE = 0;              // 5 bytes, terminated
constexpr int APPL_CODE_SIZE = 5;
constexpr int APPL_COMPANIES = 5;         // 32 x 3 bytes: company code of station s at 5 + 3 s
constexpr int APPL_COMPANY_SIZE = 3;      // 2 characters and a terminator

// "UTPATHTB.DAT": record 0 holds the FileHeader, then one directory prefix of 52 bytes per
// record. A path index is a record number; 0 means no directory.
constexpr int PATH_RECORD_SIZE = 52;

// The company code selected at this station for the application: 0 when found, otherwise the
// reported result (25 when the application has no row).
int16_t ut_cfg_company(const char* application, char* company);
// The directory of a path index: 0 found, -1 when the index is 0 or beyond the table,
// otherwise the reported service result. A missing table is created empty.
int16_t ut_cfg_path(uint8_t index, char* directory);
// Sets the station's working date to today, in memory and in "UTCONFIG.DAT"; 0 or the
// reported service result.
int16_t ut_cfg_set_working_date();

// A file name with its directory: the value of the directory variable (AUSER, AFILES,
// APROGS; nothing when unset) followed by `name`, into `path` of FILE_PATH_SIZE bytes. The
// prefix is used as it stands, so it ends in a separator when it names a directory.
constexpr int FILE_PATH_SIZE = 128;
void ut_cfg_file_path(char* path, const char* variable, const char* name);

// The station configuration, in the directory of AUSER.
constexpr char STATION_CONFIGURATION[] = "UTCONFIG.DAT";
