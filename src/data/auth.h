// The company file "%s%4s%2sDS.DAT" of an application: the company record shown in the
// heading, the per-program path indexes and the authorization codes that protect programs
// and general functions.
#pragma once

#include <cstdint>

constexpr int COMPANY_RECORD_SIZE = 216;
// Record 0: the company record.
constexpr int CR_COMPANY_CODE = 0;   // 3 bytes ("00" and a NUL for the utility application)
constexpr int CR_NAME = 3;           // terminated text
constexpr int CR_EDITION = 189;      // up to 25 characters
constexpr int CR_EDITION_SIZE = 25;
// Record 1: byte n is the path-table index of program n (0: not installed).
constexpr int COMPANY_PATHS_RECORD = 1;
// Record 2: 108 big-endian 16-bit codes; code n guards program n (0-99) or function n.
constexpr int COMPANY_CODES_RECORD = 2;
constexpr int AUTH_CODE_COUNT = 108;

// Numbers of the protected general functions.
constexpr int16_t AUTH_CLEAR = 100;
constexpr int16_t AUTH_PURGE = 101;
constexpr int16_t AUTH_DELETE = 102;
constexpr int16_t AUTH_REPRINT = 103;
constexpr int16_t AUTH_SYSTEM_MANAGER = 104;

// The company record of the running program (all zero when no company file was read).
extern uint8_t g_company_record[COMPANY_RECORD_SIZE];

// The company file name "%s%4s%2sDS.DAT" with the AUSER prefix, into `name` (at least 90 bytes).
void ut_auth_file_name(char* name, const char* application, const char* company);
// Reads record `record` (216 bytes) of the company file into `buffer`; the service result of
// the open, the read or the close.
int16_t ut_auth_read_record(const char* application, const char* company, int32_t record, uint8_t* buffer);
// Fills the company record; 0 or a service result.
int16_t ut_auth_load_company(const char* application, const char* company);
