// What the stations' recovery log costs: invoice lines posted with it and without it (the
// setting TMAR_RECOVERY_LOG=off), one station and 8 stations at once, the two interleaved over
// the repetitions on fresh files each; medians in microseconds per line, and the cost as a
// share of the time without the log.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "admin/session.h"
#include "platform/settings.h"
#include "support/our_posting.h"
#include "support/stations.h"
#include "support/table.h"

namespace {

using bench::LINES_PER_DOCUMENT;
using bench::OurStation;

constexpr int SINGLE_DOCUMENTS = 2000;
constexpr int STATION_COUNT = 8;
// The shared company therefore takes 8 × 500 = 4000 documents, twice the load of the
// single-station run.
constexpr int STATION_DOCUMENTS = 500;  // each

// std::exit does not unwind the stack, so a station or session still open in the caller is not
// destroyed on this path.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "recovery log benchmark: %s failed\n", what);
    std::exit(1);
}

// Both measuring functions call this before they build the company and open a station, so one
// setting covers the whole repetition.
void use_log(bool on) { dos::set_environment("TMAR_RECOVERY_LOG", on ? nullptr : "off"); }

double seconds_of(const std::function<void()>& work) {
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// The flag and the repetition go into the company's name, for example "single-1-0" for the first
// repetition with the log, which keeps the two variants' files apart.
double one_station(const std::string& scratch, bool log, int repetition) {
    use_log(log);
    OurStation station(bench::build_posting_company(scratch, "single-" + std::to_string(log) + "-" + std::to_string(repetition),
                                                    SINGLE_DOCUMENTS));
    // Building the company and opening the station are already done here, so the clock covers
    // posting alone.
    return seconds_of([&] {
        if (!bench::post_ours(station, SINGLE_DOCUMENTS, 0)) fail("one station");
    });
}

double stations(const std::string& scratch, bool log, int repetition) {
    use_log(log);
    const std::string shared = bench::build_posting_company(
        scratch, "shared-" + std::to_string(log) + "-" + std::to_string(repetition), STATION_COUNT * STATION_DOCUMENTS);
    // The first callback fills this pointer and the second dereferences it, so a station has to be
    // opened before it posts.
    std::unique_ptr<OurStation> station;
    const bench::StationTimes times = bench::run_stations(
        STATION_COUNT, [&](int) { station = std::make_unique<OurStation>(shared); },
        [&](int n) { return bench::post_ours(*station, STATION_DOCUMENTS, n); });
    // A run without any station's time counts as failed; its wall time would otherwise enter the
    // median.
    if (times.station_seconds.empty()) fail("stations");
    return times.wall_seconds;
}

void compare(const char* work, int lines, const std::function<double(bool, int)>& run) {
    std::vector<double> seconds[2];  // without, with
    // The variant index doubles as the flag and as the array slot: 0 is without the log, 1 is with
    // it.
    bench::interleave(2, [&](size_t with, int repetition) { seconds[with].push_back(run(with == 1, repetition)); });
    const double without = bench::median(seconds[0]) * 1e6 / lines;
    const double with = bench::median(seconds[1]) * 1e6 / lines;
    // The cost is relative to the time without the log: 50 us without and 55 us with it print as
    // +10.0%. A negative figure means the runs with the log were faster.
    std::printf("%-32s %9.2f us without the log %9.2f us with it   cost %+5.1f%%\n", work, without, with,
                (with - without) * 100 / without);
}

}  // namespace

int main() {
    admin::Session session;  // messages to the error output
    const std::string scratch = bench::scratch_directory();
    std::printf("Invoice lines posted with and without the recovery log (documents of %d lines).\n", LINES_PER_DOCUMENT);
    compare("invoice line, 1 station", SINGLE_DOCUMENTS * LINES_PER_DOCUMENT,
            [&](bool log, int repetition) { return one_station(scratch, log, repetition); });
    // The wall time is divided by the lines of all 8 stations together, so this is the group's
    // time per line, not what one station waits for a line.
    compare("invoice line, 8 stations (wall)", STATION_COUNT * STATION_DOCUMENTS * LINES_PER_DOCUMENT,
            [&](bool log, int repetition) { return stations(scratch, log, repetition); });
    // Puts the setting back to "on", whichever variant ran last.
    use_log(true);
    return 0;
}
