// Several stations at once for the benchmarks: forked processes, each with its own DOS handle
// table, that start their work together and report how long it took them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace bench {

struct StationTimes {
    double wall_seconds = 0;             // from the common start to the end of the last station
    std::vector<double> station_seconds; // each station's own time, in station order
};

// Runs `prepare(n)` in each of `count` fresh processes, then, once all are prepared,
// `work(n)` in all of them at once. Returns the times, or empty times when a station failed.
StationTimes run_stations(int count, const std::function<void(int)>& prepare, const std::function<bool(int)>& work);

// A fresh directory under /tmp, removed with its contents when the program ends.
std::string scratch_directory();

}  // namespace bench
