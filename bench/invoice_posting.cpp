// Invoice lines posted per second: our posting against SQLite doing the same record adds and
// changes, with one station and with 8 stations at once, in one run.
//
// Each document has five lines (taxable and other merchandise, freight, a discount, a tax
// line), then its tax slot is journalled: per line an item transaction, its chain link, the
// open item's amounts, the customer's totals, the open-item total and a journal record; per
// document the open item and its place in the customer's chain. Our files are those of the
// demo installation (60 customers with their items) with room made for the run. SQLite runs
// every statement on its own outside any transaction with synchronous=OFF, once with
// journal_mode=OFF and once with WAL; its stations wait for each other with a busy timeout.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "admin/company_files.h"
#include "admin/installation_builder.h"
#include "admin/session.h"
#include "data/field.h"
#include "data/record.h"
#include "receivables/invoice_posting.h"
#include "support/our_posting.h"
#include "support/sqlite_posting.h"
#include "support/stations.h"
#include "sys/date.h"

namespace {

using bench::BENCH_CUSTOMERS;
using bench::BENCH_DOCUMENT;
using bench::BenchLine;
using bench::customer_of;
using bench::LINES_PER_DOCUMENT;
using bench::OurStation;

constexpr int SINGLE_DOCUMENTS = 2000;
constexpr int STATION_COUNT = 8;
constexpr int STATION_DOCUMENTS = 500;  // each

[[noreturn]] void fail(const char* what, int detail) {
    std::fprintf(stderr, "invoice posting benchmark: %s (%d)\n", what, detail);
    std::exit(1);
}

void post_sqlite(bench::SqlitePosting& db, int documents, int number) {
    const int32_t date = ut_date_to_days("03.10.26");
    for (int d = 0; d < documents; ++d) {
        db.start_document(customer_of(d, number), date);
        for (const BenchLine& l : BENCH_DOCUMENT) db.post_line(l.type, l.amount, l.type <= 6 ? l.secondary : 0);
        db.end_document();
    }
}

double seconds_of(const std::function<void()>& work) {
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void report(const char* what, int lines, double ours, double sqlite_off, double sqlite_wal) {
    const double our_rate = lines / ours;
    std::printf("%-22s %8d lines  ours %9.0f lines/s   SQLite OFF %9.0f lines/s (ratio %5.2f)   SQLite WAL %9.0f lines/s (ratio %5.2f)\n",
                what, lines, our_rate, lines / sqlite_off, our_rate / (lines / sqlite_off), lines / sqlite_wal,
                our_rate / (lines / sqlite_wal));
}

}  // namespace

int main() {
    admin::Session session;  // messages to the error output
    const std::string scratch = bench::scratch_directory();

    // One station.
    const std::string single = bench::build_posting_company(scratch, "single", SINGLE_DOCUMENTS);
    double ours = 0;
    {
        OurStation station(single);
        ours = seconds_of([&] {
            if (!bench::post_ours(station, SINGLE_DOCUMENTS, 0)) fail("single station", 0);
        });
    }
    double sqlite_seconds[2] = {};
    const char* const modes[2] = {"OFF", "WAL"};
    for (int m = 0; m < 2; ++m) {
        bench::SqlitePosting db(scratch + "single.sqlite", modes[m], true, BENCH_CUSTOMERS);
        sqlite_seconds[m] = seconds_of([&] { post_sqlite(db, SINGLE_DOCUMENTS, 0); });
    }
    report("1 station", SINGLE_DOCUMENTS * LINES_PER_DOCUMENT, ours, sqlite_seconds[0], sqlite_seconds[1]);

    // Eight stations at once, each its own process with its own files open.
    const std::string shared = bench::build_posting_company(scratch, "shared", STATION_COUNT * STATION_DOCUMENTS);
    std::unique_ptr<OurStation> station;
    bench::StationTimes our_times = bench::run_stations(
        STATION_COUNT, [&](int) { station = std::make_unique<OurStation>(shared); },
        [&](int n) { return bench::post_ours(*station, STATION_DOCUMENTS, n); });
    if (our_times.station_seconds.empty()) fail("stations", 0);
    double sqlite_wall[2] = {};
    for (int m = 0; m < 2; ++m) {
        const std::string path = scratch + "shared.sqlite";
        { bench::SqlitePosting create(path, modes[m], true, BENCH_CUSTOMERS); }
        std::unique_ptr<bench::SqlitePosting> db;
        bench::StationTimes times = bench::run_stations(
            STATION_COUNT, [&](int) { db = std::make_unique<bench::SqlitePosting>(path, modes[m], false, BENCH_CUSTOMERS); },
            [&](int n) {
                post_sqlite(*db, STATION_DOCUMENTS, n);
                return true;
            });
        if (times.station_seconds.empty()) fail("SQLite stations", m);
        sqlite_wall[m] = times.wall_seconds;
    }
    report("8 stations at once", STATION_COUNT * STATION_DOCUMENTS * LINES_PER_DOCUMENT, our_times.wall_seconds,
           sqlite_wall[0], sqlite_wall[1]);
    return 0;
}
