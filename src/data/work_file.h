// Work files: one scratch file per station and application, for records a program needs for
// one run only, in the directory the company's dictionary names for work files.
#pragma once

#include <cstdint>

// Room for a work file's full name: a path-table directory and "%s%02dWK.DAT".
constexpr int16_t WORK_NAME_SIZE = 80;

// Which file ut_work_error names.
constexpr int16_t WORK_ERROR_DICTIONARY = 1;
constexpr int16_t WORK_ERROR_PATH_TABLE = 2;
constexpr int16_t WORK_ERROR_WORK_FILE = 3;

// The work file's full name into `name` (WORK_NAME_SIZE bytes); 0 or a service result.
int16_t ut_work_name(char* name);
// Creates (or empties) the work file, writes `length` bytes as its first record and leaves it
// open on *handle; 0 or a service result (no work file is left behind on a failure).
int16_t ut_work_create(const void* buffer, int16_t length, int16_t* handle);
// Deletes the work file; 0, or the result of ut_work_name.
int16_t ut_work_delete();
// Reports `result` at location 96 naming the file; returns the result.
int16_t ut_work_error(int16_t which, int16_t result);
