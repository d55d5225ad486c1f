// The clock (DOS calls 2Ah and 2Ch). The setting TMAR_TODAY (MM/DD/YYYY) fixes the date, for
// training and for tests; a value that is not a valid date of 1900-2099 is ignored and the
// host's date is used.
#pragma once

namespace dos {

struct Date {
    int year;   // four digits
    int month;  // 1-12
    int day;    // 1-31
};

struct Time {
    int hour;
    int minute;
    int second;
    int hundredths;
};

Date today();
Time now();

// Sleeps for the milliseconds (a retry's delay that leaves the processor to others).
void pause_milliseconds(int milliseconds);

// The date a TMAR_TODAY-style text "MM/DD/YYYY" names, or false when it names none.
bool parse_fixed_date(const char* text, Date& date);

}  // namespace dos
