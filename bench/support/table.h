// The one table every comparison with SQLite prints: a row per piece of work and SQLite form,
// the medians of several repetitions in microseconds per operation, and the ratio as our
// time over SQLite's (below 1 we are faster). bench/run prints the heading once and runs
// every benchmark in table mode, so their rows make one table.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Repetitions of each comparison: TMAR_BENCH_REPEAT, else 3.
int repetitions();
// TMAR_BENCH_TABLE set: print the rows only, and the heading only when it is "heading" (the
// first program bench/run runs).
bool table_only();

double median(std::vector<double> values);
// The median of one figure of the repetitions.
template <typename Figures>
double median_of(const std::vector<Figures>& runs, double Figures::*member) {
    std::vector<double> values;
    for (const Figures& f : runs) values.push_back(f.*member);
    return median(values);
}

// Runs each engine once per repetition, the engines interleaved and their order turned by
// one each repetition, so that a slow spell of the machine does not fall on one engine.
void interleave(size_t engines, const std::function<void(size_t engine, int repetition)>& run);

// Printed unless in table mode without "heading".
void print_table_heading();
// `calls`: system calls per operation, ours and SQLite's (negative: not counted).
void print_row(const std::string& work, double ours_us, const std::string& sqlite_form, double sqlite_us,
               double our_calls = -1, double sqlite_calls = -1);

}  // namespace bench
