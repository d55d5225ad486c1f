// Invoice lines posted: our posting against SQLite doing the same record adds and changes,
// with one station and with 8 stations at once, in one run; microseconds per line (for the
// stations, of the wall time of them all).
//
// Each document has five lines (taxable and other merchandise, freight, a discount, a tax
// line), then its tax slot is journalled: per line an item transaction, its chain link, the
// open item's amounts, the customer's totals, the open-item total and a journal record; per
// document the open item and its place in the customer's chain. Our files are those of the
// demo installation (60 customers with their items) with room made for the run. SQLite runs
// with its best settings, one transaction per posted line (as any program written for it
// would post), one per document, and every statement on its own; its stations wait for each
// other with a busy timeout. The engines run interleaved, each on fresh files per repetition,
// and the medians are printed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "admin/company_files.h"
#include "admin/installation_builder.h"
#include "admin/session.h"
#include "data/field.h"
#include "data/record.h"
#include "receivables/invoice_posting.h"
#include "support/our_posting.h"
#include "support/sqlite_posting.h"
#include "support/stations.h"
#include "support/table.h"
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

// The SQLite forms compared with.
struct SqliteForm {
    const char* name;
    const char* journal_mode;
    bench::Transactions transactions;
};
const SqliteForm FORMS[] = {
    {"WAL, transaction per line", "WAL", bench::Transactions::PER_LINE},
    {"WAL, transaction per doc.", "WAL", bench::Transactions::PER_DOCUMENT},
    {"WAL, autocommit", "WAL", bench::Transactions::NONE},
    {"OFF, transaction per line", "OFF", bench::Transactions::PER_LINE},
};
constexpr size_t FORM_COUNT = sizeof FORMS / sizeof FORMS[0];

double one_station(const std::string& scratch, size_t engine, int repetition) {
    const std::string name = "single-" + std::to_string(engine) + "-" + std::to_string(repetition);
    if (engine == 0) {
        OurStation station(bench::build_posting_company(scratch, name, SINGLE_DOCUMENTS));
        return seconds_of([&] {
            if (!bench::post_ours(station, SINGLE_DOCUMENTS, 0)) fail("single station", 0);
        });
    }
    const SqliteForm& form = FORMS[engine - 1];
    bench::SqlitePosting db(scratch + name + ".sqlite", form.journal_mode, true, BENCH_CUSTOMERS, form.transactions);
    return seconds_of([&] { post_sqlite(db, SINGLE_DOCUMENTS, 0); });
}

double stations(const std::string& scratch, size_t engine, int repetition) {
    const std::string name = "shared-" + std::to_string(engine) + "-" + std::to_string(repetition);
    if (engine == 0) {
        const std::string shared = bench::build_posting_company(scratch, name, STATION_COUNT * STATION_DOCUMENTS);
        std::unique_ptr<OurStation> station;
        bench::StationTimes times = bench::run_stations(
            STATION_COUNT, [&](int) { station = std::make_unique<OurStation>(shared); },
            [&](int n) { return bench::post_ours(*station, STATION_DOCUMENTS, n); });
        if (times.station_seconds.empty()) fail("stations", 0);
        return times.wall_seconds;
    }
    const SqliteForm& form = FORMS[engine - 1];
    const std::string path = scratch + name + ".sqlite";
    { bench::SqlitePosting create(path, form.journal_mode, true, BENCH_CUSTOMERS); }
    std::unique_ptr<bench::SqlitePosting> db;
    bench::StationTimes times = bench::run_stations(
        STATION_COUNT,
        [&](int) {
            db = std::make_unique<bench::SqlitePosting>(path, form.journal_mode, false, BENCH_CUSTOMERS, form.transactions);
        },
        [&](int n) {
            post_sqlite(*db, STATION_DOCUMENTS, n);
            return true;
        });
    if (times.station_seconds.empty()) fail("SQLite stations", static_cast<int>(engine));
    return times.wall_seconds;
}

// Microseconds per line, the medians of the repetitions, one row per SQLite form.
void compare(const char* work, int lines, const std::function<double(size_t, int)>& run) {
    std::vector<double> seconds[1 + FORM_COUNT];
    bench::interleave(1 + FORM_COUNT, [&](size_t engine, int repetition) {
        seconds[engine].push_back(run(engine, repetition));
    });
    const double ours = bench::median(seconds[0]) * 1e6 / lines;
    for (size_t f = 0; f < FORM_COUNT; ++f)
        bench::print_row(work, ours, FORMS[f].name, bench::median(seconds[1 + f]) * 1e6 / lines);
}

}  // namespace

int main() {
    admin::Session session;  // messages to the error output
    const std::string scratch = bench::scratch_directory();
    if (!bench::table_only())
        std::printf("Invoice lines posted against SQLite (documents of %d lines).\n", LINES_PER_DOCUMENT);
    bench::print_table_heading();
    compare("invoice line, 1 station", SINGLE_DOCUMENTS * LINES_PER_DOCUMENT,
            [&](size_t engine, int repetition) { return one_station(scratch, engine, repetition); });
    compare("invoice line, 8 stations (wall)", STATION_COUNT * STATION_DOCUMENTS * LINES_PER_DOCUMENT,
            [&](size_t engine, int repetition) { return stations(scratch, engine, repetition); });
    return 0;
}
