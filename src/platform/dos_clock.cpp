/*
 * Reads the host's local date and time, lets a valid TMAR_TODAY replace the date but not the time,
 * and provides a sleep that signals do not cut short.
 */
#include "platform/dos_clock.h"

#include <sys/time.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/settings.h"

namespace dos {
namespace {

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (month == 2 && is_leap(year)) ? 29 : days[month - 1];
}

struct tm local_now(int* hundredths) {
    struct timeval tv;
    ::gettimeofday(&tv, nullptr);
    const time_t seconds = tv.tv_sec;
    struct tm parts;
    ::localtime_r(&seconds, &parts);
    // Microseconds are cut, not rounded: 987654 gives 98, so the result stays within 0-99.
    if (hundredths != nullptr) *hundredths = static_cast<int>(tv.tv_usec / 10000);
    return parts;
}

}  // namespace

bool parse_fixed_date(const char* text, Date& date) {
    int month, day, year, end = 0;
    // %n records where parsing stopped, so trailing text such as "12/31/1999x" is refused.
    if (text == nullptr || std::sscanf(text, "%2d/%2d/%4d%n", &month, &day, &year, &end) != 3 || text[end] != '\0')
        return false;
    // The month must be tested before days_in_month(), which uses it as a table index.
    if (year < 1900 || year > 2099 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month))
        return false;
    date = {year, month, day};
    return true;
}

Date today() {
    Date date;
    if (parse_fixed_date(environment("TMAR_TODAY"), date)) return date;
    const struct tm parts = local_now(nullptr);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

Time now() {
    int hundredths;
    const struct tm parts = local_now(&hundredths);
    return {parts.tm_hour, parts.tm_min, parts.tm_sec, hundredths};
}

void pause_milliseconds(int milliseconds) {
    timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep() writes the time remaining into `left`, so the next round sleeps
    // only the rest.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace dos
