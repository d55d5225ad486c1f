// Stations posting documents to the same few customers at once, each in its own process with
// its own files open, and what must hold afterwards: every customer holds exactly what was
// posted to it, the open-item total is the sum of the balances, and every line has its
// transaction. The stations may open the company through different paths (the mounts of one
// network file system on several machines).
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace posting_test {

// Customers 1-3 of standard_customers() are posted to.
constexpr int POSTING_CUSTOMERS = 3;

struct StationsRun {
    std::vector<std::string> folders;  // the company's folder as each station opens it
    std::string report_folder;         // where each station writes what it posted
    std::chrono::milliseconds time{3000};
    int most_lines = 1500;             // each station's; the files need room for a document more
};

// Runs the stations and checks the customers' totals through `check_folder`; the test's
// expectations fail where they differ. Returns the lines posted in all.
int expect_stations_post_exactly(const StationsRun& run, const std::string& check_folder);

}  // namespace posting_test
