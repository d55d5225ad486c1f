// Invoice lines posted by many stations at once on one company of our engine: the lines per
// second of them all with 4, 8, 16 and 32 stations (each posting the same number of
// documents, the median of the repetitions), to see whether adding stations ever lowers the
// total; and, given "fairness", 16 stations ten times over, each run's slowest station time
// over its fastest. The fairness runs mean most on two processors:
//
//   taskset -c 0,1 build/release/bench/bench_posting_stations fairness
//
// (bench/run does so). There is no SQLite here: its stations are compared in
// bench_invoice_posting.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "admin/session.h"
#include "support/our_posting.h"
#include "support/stations.h"
#include "support/table.h"

namespace {

using bench::LINES_PER_DOCUMENT;
using bench::OurStation;

constexpr int DOCUMENTS_EACH = 120;
constexpr int FAIRNESS_STATIONS = 16;
constexpr int FAIRNESS_RUNS = 10;
constexpr int FAIRNESS_DOCUMENTS_EACH = 150;

[[noreturn]] void fail(const char* what, int detail) {
    std::fprintf(stderr, "posting stations benchmark: %s (%d)\n", what, detail);
    std::exit(1);
}

bench::StationTimes post_at_once(const std::string& scratch, const std::string& name, int stations, int documents_each) {
    const std::string shared = bench::build_posting_company(scratch, name, stations * documents_each);
    std::unique_ptr<OurStation> station;
    bench::StationTimes times = bench::run_stations(
        stations, [&](int) { station = std::make_unique<OurStation>(shared); },
        [&](int n) { return bench::post_ours(*station, documents_each, n); });
    if (times.station_seconds.empty()) fail("stations", stations);
    return times;
}

void throughput(const std::string& scratch) {
    std::printf("Invoice lines posted per second by stations at once (%d documents of %d lines each):\n",
                DOCUMENTS_EACH, LINES_PER_DOCUMENT);
    const int counts[] = {4, 8, 16, 32};
    std::vector<double> rates[4];
    bench::interleave(4, [&](size_t which, int repetition) {
        const int count = counts[which];
        const std::string name = "through-" + std::to_string(count) + "-" + std::to_string(repetition);
        const bench::StationTimes times = post_at_once(scratch, name, count, DOCUMENTS_EACH);
        rates[which].push_back(count * DOCUMENTS_EACH * LINES_PER_DOCUMENT / times.wall_seconds);
    });
    for (size_t which = 0; which < 4; ++which)
        std::printf("  %2d stations: %8.0f lines/s\n", counts[which], bench::median(rates[which]));
    std::printf("  32 stations against 4: %.2f (at least 1 is the goal)\n", bench::median(rates[3]) / bench::median(rates[0]));
}

void fairness(const std::string& scratch) {
    std::printf("%d stations posting %d documents each, %d runs: slowest station time / fastest\n", FAIRNESS_STATIONS,
                FAIRNESS_DOCUMENTS_EACH, FAIRNESS_RUNS);
    double worst = 0;
    int above_two = 0;
    for (int run = 0; run < FAIRNESS_RUNS; ++run) {
        const bench::StationTimes times =
            post_at_once(scratch, "fair-" + std::to_string(run), FAIRNESS_STATIONS, FAIRNESS_DOCUMENTS_EACH);
        const auto [fastest, slowest] = std::minmax_element(times.station_seconds.begin(), times.station_seconds.end());
        const double ratio = *slowest / *fastest;
        worst = std::max(worst, ratio);
        if (ratio > 2) ++above_two;
        std::printf("  run %2d: %.2f (slowest %.2f s, fastest %.2f s, all %.2f s)\n", run + 1, ratio, *slowest, *fastest,
                    times.wall_seconds);
        std::fflush(stdout);
    }
    std::printf("  worst %.2f; runs above 2: %d of %d (none is the goal)\n", worst, above_two, FAIRNESS_RUNS);
}

}  // namespace

int main(int argc, char** argv) {
    admin::Session session;  // messages to the error output
    const std::string scratch = bench::scratch_directory();
    if (argc > 1 && std::strcmp(argv[1], "fairness") == 0) {
        fairness(scratch);
    } else {
        throughput(scratch);
    }
    return 0;
}
