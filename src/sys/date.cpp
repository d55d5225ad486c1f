// Day numbers and date entry. The two-century calendar is kept in one place (is_leap_year),
// because the stored day numbers depend on it: 1900 is a leap year, 2000 is not.
#include "sys/date.h"

#include <cstring>

#include "sys/station_record.h"

char g_date_entry[DATE_ENTRY_SIZE];

namespace {

constexpr char CENTURY_1900 = '/';
constexpr char CENTURY_2000 = '.';
constexpr const char* EMPTY_DATE = "00/00/00";

constexpr int MONTH_DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int DAYS_BEFORE_MONTH[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Positions of the groups inside a date text and inside the working date.
constexpr int MONTH_AT = 0;
constexpr int DIVIDER_AT = 2;
constexpr int DAY_AT = 3;
constexpr int YEAR_AT = 6;

char g_from_days_text[DATE_TEXT_SIZE];

bool is_leap_year(int year, char divider) {
    return year % 4 == 0 && !(year == 0 && divider == CENTURY_2000);
}

int month_length(int month, int year, char divider) {
    if (month == 2 && is_leap_year(year, divider)) return 29;
    return MONTH_DAYS[month - 1];
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at the start of `text`, read up to the first non-digit.
int read_number(const char* text) {
    int value = 0;
    for (; is_digit(*text); ++text) value = value * 10 + (*text - '0');
    return value;
}

// A two-character group read as a number up to its first non-digit ("7/" is 7).
int read_group(const char* text) {
    char group[3] = {text[0], text[1], '\0'};
    return read_number(group);
}

void put_two_digits(char* out, int value) {
    out[0] = static_cast<char>('0' + value / 10 % 10);
    out[1] = static_cast<char>('0' + value % 10);
}

void write_date(char* out, int month, int day, int year, char divider) {
    put_two_digits(out + MONTH_AT, month);
    out[DIVIDER_AT] = divider;
    put_two_digits(out + DAY_AT, day);
    out[DAY_AT + 2] = divider;
    put_two_digits(out + YEAR_AT, year);
    out[DATE_TEXT_LENGTH] = '\0';
}

const char* working_date() {
    return reinterpret_cast<const char*>(g_station_record + ST_WORKING_DATE);
}

// The century divider of the working date. Before the station record is loaded the working
// date is empty; its missing divider must not end up inside an entered date, so it counts
// as the "/" century.
char working_divider() {
    return working_date()[DIVIDER_AT] == CENTURY_2000 ? CENTURY_2000 : CENTURY_1900;
}

}  // namespace

int32_t ut_date_to_days(const char* text) {
    const bool second_century = text[DIVIDER_AT] == CENTURY_2000;
    const int month = read_number(text + MONTH_AT);
    const int day = read_number(text + DAY_AT);
    const int year = read_number(text + YEAR_AT);
    // Month is not validated by the callers' contract, but it indexes a table here.
    const int days_before = month >= 1 && month <= 12 ? DAYS_BEFORE_MONTH[month - 1] : 0;
    int32_t n = year * 365 + year / 4 + days_before + day;
    const bool leap_year_early_months = year % 4 == 0 && month <= 2;
    if (!second_century) {
        n += 1;
        if (leap_year_early_months) n -= 1;
        return n;
    }
    if (leap_year_early_months && year >= 4) {
        n -= 2;
    } else if (leap_year_early_months || n > 59) {
        n -= 1;
    }
    return n + 1 + DATE_CENTURY_DAYS;
}

const char* ut_date_from_days(int32_t days) {
    if (days <= 0) {
        std::strcpy(g_from_days_text, EMPTY_DATE);
        return g_from_days_text;
    }
    if (days > DATE_LAST_DAY) days = DATE_LAST_DAY;
    char divider = CENTURY_1900;
    if (days > DATE_CENTURY_DAYS) {
        days -= DATE_CENTURY_DAYS;
        divider = CENTURY_2000;
    }
    int year = 0;
    for (;;) {
        const int year_days = is_leap_year(year, divider) ? 366 : 365;
        if (days <= year_days) break;
        days -= year_days;
        ++year;
    }
    int month = 1;
    while (days > month_length(month, year, divider)) {
        days -= month_length(month, year, divider);
        ++month;
    }
    write_date(g_from_days_text, month, static_cast<int>(days), year, divider);
    return g_from_days_text;
}

int16_t ut_date_check() {
    char* entry = g_date_entry;
    entry[DATE_TEXT_LENGTH] = '\0';
    // A field edited after clear-to-end can end in blanks; they are not part of what was typed.
    for (size_t length = std::strlen(entry); length > 0 && entry[length - 1] == ' '; --length) {
        entry[length - 1] = '\0';
    }
    if (entry[0] == '.') {
        std::memcpy(entry, working_date(), DATE_TEXT_LENGTH);
        entry[DATE_TEXT_LENGTH] = '\0';
    }
    const int month = read_group(entry + MONTH_AT);
    int day = 0;
    int year = 0;
    char divider = CENTURY_1900;
    bool known_length = true;
    switch (std::strlen(entry)) {
    case 4:  // MMDD
        day = read_group(entry + 2);
        year = read_group(working_date() + YEAR_AT);
        divider = working_divider();
        break;
    case 5:  // MM/DD
        day = read_group(entry + 3);
        year = read_group(working_date() + YEAR_AT);
        divider = entry[DIVIDER_AT];
        break;
    case 6:  // MMDDYY
        day = read_group(entry + 2);
        year = read_group(entry + 4);
        divider = working_divider();
        break;
    case 8:  // MM/DD/YY
        day = read_group(entry + DAY_AT);
        year = read_group(entry + YEAR_AT);
        divider = entry[DIVIDER_AT];
        break;
    default:
        known_length = false;
    }
    // A digit as divider would run into the numbers when the text is read back as days.
    const bool valid = known_length && !is_digit(divider) && month >= 1 && month <= 12 && day >= 1 &&
                       day <= month_length(month, year, divider);
    if (valid) {
        write_date(entry, month, day, year, divider);
    } else {
        std::strcpy(entry, EMPTY_DATE);
    }
    return 0;
}

int32_t ut_date_first_of_next_month(int32_t date) {
    const char* text = ut_date_from_days(date);
    int month = read_group(text + MONTH_AT) + 1;
    int year = read_group(text + YEAR_AT);
    char divider = text[DIVIDER_AT];
    if (month > 12) {
        month = 1;
        if (++year > 99) {
            if (divider == CENTURY_2000) return 0;
            year = 0;
            divider = CENTURY_2000;
        }
    }
    char first[DATE_TEXT_SIZE];
    write_date(first, month, 1, year, divider);
    return ut_date_to_days(first);
}
