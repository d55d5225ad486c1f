/*
 * Appends single lines to a log from ordinary code and from a signal handler alike. The path and
 * the writer's description are prepared beforehand, because resolving and storing them uses
 * functions a handler must not call. write_line then builds the line on the stack and opens,
 * writes and closes the log each time; until a path is set it does nothing.
 */
#include "platform/error_log.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos_name.h"

namespace dos {
namespace {

// Kept ready in fixed buffers, for the signal handler cannot allocate.
char g_path[512] = "";
char g_writer[64] = "station ? program ?";

// Returns the new end, so calls can be chained. Text that does not fit is cut, with room kept for
// the closing zero; at must be below size on entry.
size_t append(char* line, size_t at, size_t size, const char* text) {
    while (*text != '\0' && at + 1 < size) line[at++] = *text++;
    line[at] = '\0';
    return at;
}

// Digits are collected from the last to the first and then copied in reverse. The width counts
// digits without the sign: 7 with width 2 gives "07".
size_t append_number(char* line, size_t at, size_t size, long value, int width) {
    char digits[24];
    int count = 0;
    const bool negative = value < 0;
    unsigned long rest = negative ? static_cast<unsigned long>(-value) : static_cast<unsigned long>(value);
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0 && count < 20);
    while (count < width) digits[count++] = '0';
    if (negative && at + 1 < size) line[at++] = '-';
    while (count > 0 && at + 1 < size) line[at++] = digits[--count];
    line[at] = '\0';
    return at;
}

// "2026-12-25 05:01:07 UTC " from the clock, by the civil calendar's arithmetic (the C
// library's conversions are not safe in a signal handler).
size_t append_time(char* line, size_t at, size_t size) {
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long seconds = static_cast<long>(now.tv_sec);
    long days = seconds / 86400;
    const long of_day = seconds % 86400;
    // Counts from 1 March of year 0 instead of 1970, which puts the leap day at the end of each
    // shifted year.
    days += 719468;
    const long era = days / 146097;
    const long day_of_era = days - era * 146097;
    // 25 December 2026 is day 740280 after the shift: era 5, day of era 9795, year of era 26, day
    // of year 299, shifted month 9, and so day 25, month 12.
    const long year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long shifted_month = (5 * day_of_year + 2) / 153;
    const long day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    const long month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    // January and February close the shifted year, so they belong to the next calendar year.
    const long year = year_of_era + era * 400 + (month <= 2);
    at = append_number(line, at, size, year, 4);
    at = append(line, at, size, "-");
    at = append_number(line, at, size, month, 2);
    at = append(line, at, size, "-");
    at = append_number(line, at, size, day, 2);
    at = append(line, at, size, " ");
    at = append_number(line, at, size, of_day / 3600, 2);
    at = append(line, at, size, ":");
    at = append_number(line, at, size, of_day / 60 % 60, 2);
    at = append(line, at, size, ":");
    at = append_number(line, at, size, of_day % 60, 2);
    return append(line, at, size, " UTC ");
}

void write_line(const char* text) {
    if (g_path[0] == '\0') return;
    char line[512];
    size_t at = append_time(line, 0, sizeof line);
    at = append(line, at, sizeof line, g_writer);
    at = append(line, at, sizeof line, " process ");
    at = append_number(line, at, sizeof line, static_cast<long>(::getpid()), 1);
    at = append(line, at, sizeof line, ": ");
    // Stops early enough that a line that is cut still has room for its line end.
    for (const char* p = text; *p != '\0' && at + 2 < sizeof line; ++p) line[at++] = (*p == '\n' || *p == '\r') ? ' ' : *p;
    line[at++] = '\n';
    const int log = ::open(g_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (log < 0) return;
    (void)::write(log, line, at);
    ::close(log);
}

}  // namespace

void set_error_log(const char* dos_name) {
    std::string path;
    // A name that cannot be resolved or is too long leaves the previous log in force.
    if (!host_path(dos_name, NameUse::CREATE, path) || path.size() >= sizeof g_path) return;
    std::memcpy(g_path, path.c_str(), path.size() + 1);
}

void set_error_log_writer(int station, const char* program) {
    std::snprintf(g_writer, sizeof g_writer, "station %02d program %.16s", station, program);
}

void log_error(const char* text) { write_line(text); }

void log_signal_from_handler(int signal_number) {
    char text[40];
    // With signal 11 the text is 35 characters, which fits.
    size_t at = append(text, 0, sizeof text, "signal ");
    at = append_number(text, at, sizeof text, signal_number, 1);
    append(text, at, sizeof text, " caught: the station ended");
    write_line(text);
}

}  // namespace dos
