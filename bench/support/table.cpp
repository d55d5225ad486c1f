/*
 * Schedules benchmark repetitions, reduces their times to a median and prints the rows of the
 * comparison. Two environment variables steer it and are read afresh on each call.
 */
#include "support/table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

// atoi yields 0 for text that is not a number, so that, zero and negative settings all fall back
// to 3.
int repetitions() {
    const char* setting = std::getenv("TMAR_BENCH_REPEAT");
    const int count = setting != nullptr ? std::atoi(setting) : 0;
    return count > 0 ? count : 3;
}

bool table_only() { return std::getenv("TMAR_BENCH_TABLE") != nullptr; }

// Takes a copy because it sorts. An even count averages the middle two: 4, 1, 3, 2 gives 2.5.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// With three engines the first repetition runs 0, 1, 2 and the second 1, 2, 0.
void interleave(size_t engines, const std::function<void(size_t engine, int repetition)>& run) {
    const int count = repetitions();
    for (int repetition = 0; repetition < count; ++repetition)
        for (size_t step = 0; step < engines; ++step) run((step + static_cast<size_t>(repetition)) % engines, repetition);
}

void print_table_heading() {
    const char* table = std::getenv("TMAR_BENCH_TABLE");
    if (table != nullptr && std::strcmp(table, "heading") != 0) return;
    std::printf("Medians of %d interleaved repetitions; microseconds per operation; ratio = ours / SQLite time\n"
                "(below 1 we are faster); calls = system calls per operation, ours / SQLite's.\n",
                repetitions());
    std::printf("%-34s %10s  %-26s %10s %7s  %s\n", "work", "ours us", "SQLite form", "SQLite us", "ratio", "calls");
}

void print_row(const std::string& work, double ours_us, const std::string& sqlite_form, double sqlite_us,
               double our_calls, double sqlite_calls) {
    char calls[40] = "";
    // The column stays blank unless both counts are known.
    if (our_calls >= 0 && sqlite_calls >= 0) std::snprintf(calls, sizeof calls, "%.1f / %.1f", our_calls, sqlite_calls);
    std::printf("%-34s %10.2f  %-26s %10.2f %7.2f  %s\n", work.c_str(), ours_us, sqlite_form.c_str(), sqlite_us,
                ours_us / sqlite_us, calls);
    std::fflush(stdout);
}

}  // namespace bench
