// Dates as the operator types and reads them (MM/DD/YY) and as the files store them (day
// numbers). The divider carries the century: "/" for 1900-1999, "." for 2000-2099. Day 1 is
// 01/01/00, day 36525 is 12/31/99, day 36526 is 01.01.00 and day 73049 (12.31.99) is the last
// date, used as "never". "00/00/00" and day numbers of 0 or less are the empty date.
//
// The calendar is the one every stored day number follows: a year is a leap year when it is
// divisible by 4, except year 00 of the "." century (1900 has a 29 February, 2000 has none).
#pragma once

#include <cstdint>

constexpr int32_t DATE_LAST_DAY = 73049;      // 12.31.99
constexpr int32_t DATE_CENTURY_DAYS = 36525;  // days of 1900-1999
constexpr int DATE_TEXT_LENGTH = 8;           // "MM/DD/YY"
constexpr int DATE_TEXT_SIZE = DATE_TEXT_LENGTH + 1;

// Day number of a date text of at least 8 characters. Month and day are not validated.
int32_t ut_date_to_days(const char* text);
// Date text of a day number, in a static buffer that the next call overwrites. Day numbers
// past the last date give the last date.
const char* ut_date_from_days(int32_t days);

// The first day of the month after the day's month: December goes on into January of the next
// year, which after December 1999 lies in the next century. 0 after December 2099, which has
// no next month.
int32_t ut_date_first_of_next_month(int32_t days);

// The text being entered for a date field, tested and rewritten in place by ut_date_check.
// Form entry shares it as the text buffer of any field, so it holds a whole field.
constexpr int DATE_ENTRY_SIZE = 81;
extern char g_date_entry[DATE_ENTRY_SIZE];
// Normalises the entry buffer: "." is today (the station's working date); MMDD, MM/DD,
// MMDDYY and MM/DD/YY are completed from the working date and rewritten as MM/DD/YY (or with
// the "." divider). Blanks after the date do not count. Anything that is not a real date,
// a digit in a divider's place included, becomes "00/00/00". Returns 0.
int16_t ut_date_check();
