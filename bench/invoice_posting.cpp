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
#include "posting/invoice_posting.h"
#include "screen/date.h"
#include "support/sqlite_posting.h"
#include "support/stations.h"

namespace {

constexpr int CUSTOMERS = 60;
constexpr int LINES_PER_DOCUMENT = 5;
constexpr int SINGLE_DOCUMENTS = 2000;
constexpr int STATION_COUNT = 8;
constexpr int STATION_DOCUMENTS = 500;  // each

[[noreturn]] void fail(const char* what, int detail) {
    std::fprintf(stderr, "invoice posting benchmark: %s (%d)\n", what, detail);
    std::exit(1);
}

// The line of a document in position n: amount, type, secondary amount.
struct BenchLine {
    uint8_t type;
    double amount;
    double secondary;
};
constexpr BenchLine DOCUMENT[LINES_PER_DOCUMENT] = {
    {LINE_TAXABLE_MERCHANDISE, 120.00, 70.00},
    {LINE_DISCOUNT, 5.00, 0},
    {LINE_MERCHANDISE, 45.50, 20.00},
    {LINE_TAXABLE_FREIGHT, 12.00, 0},
    {LINE_TAX, 8.11, 0},
};

int64_t customer_of(int document, int station) { return (document * 7 + station) % CUSTOMERS + 1; }

std::string build_company(const std::string& scratch, const std::string& name, int documents) {
    const std::string folder = scratch + name;
    const uint32_t lines = static_cast<uint32_t>(documents * LINES_PER_DOCUMENT);
    admin::build_installation(std::string(TMAR_SOURCE_DIR) + "/install", folder,
                              {{OPEN_ITEM_FILE, static_cast<uint32_t>(documents) + 1000},
                               {ITEM_TRANSACTION_FILE, lines + 8000},
                               {POSTING_JOURNAL_FILE, lines + 8000}});
    return folder + "/";
}

// One station's files and context on a company of our engine.
struct OurStation {
    explicit OurStation(const std::string& folder)
        : files(folder, "TMAR", "01",
                {CUSTOMER_FILE, CUSTOMER_NUMBER_INDEX, CUSTOMER_NAME_INDEX, CUSTOMER_TELEPHONE_INDEX, CUSTOMER_RUN_ORDER_INDEX,
                 OPEN_ITEM_FILE, ITEM_TRANSACTION_FILE, POSTING_JOURNAL_FILE, JOURNAL_KIND_INDEX},
                0) {
        context.files = {files.handle(CUSTOMER_FILE), files.handle(OPEN_ITEM_FILE), files.handle(ITEM_TRANSACTION_FILE),
                         files.handle(POSTING_JOURNAL_FILE)};
    }
    admin::CompanyFiles files;
    PostingContext context;
};

bool post_ours(OurStation& station, int documents, int number) {
    const int32_t date = ut_date_to_days("03.10.26");
    for (int d = 0; d < documents; ++d) {
        if (ar_load_customer(station.context, static_cast<int32_t>(customer_of(d, number))) != 0) return false;
        ar_start_document(station.context, "BENCH", date);
        for (const BenchLine& l : DOCUMENT) {
            InvoiceLine line;
            line.type = l.type;
            line.amount = l.amount;
            line.secondary = l.secondary;
            line.salesperson = 1;
            line.tax_code = 1;
            if (int16_t result = ar_post_keyed_line(station.context, line); result != 0) fail("posting", result);
        }
        if (ar_flush_tax_slots(station.context) != 0) return false;
    }
    return true;
}

void post_sqlite(bench::SqlitePosting& db, int documents, int number) {
    const int32_t date = ut_date_to_days("03.10.26");
    for (int d = 0; d < documents; ++d) {
        db.start_document(customer_of(d, number), date);
        for (const BenchLine& l : DOCUMENT) db.post_line(l.type, l.amount, l.type <= 6 ? l.secondary : 0);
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
    const std::string single = build_company(scratch, "single", SINGLE_DOCUMENTS);
    double ours = 0;
    {
        OurStation station(single);
        ours = seconds_of([&] {
            if (!post_ours(station, SINGLE_DOCUMENTS, 0)) fail("single station", 0);
        });
    }
    double sqlite_seconds[2] = {};
    const char* const modes[2] = {"OFF", "WAL"};
    for (int m = 0; m < 2; ++m) {
        bench::SqlitePosting db(scratch + "single.sqlite", modes[m], true, CUSTOMERS);
        sqlite_seconds[m] = seconds_of([&] { post_sqlite(db, SINGLE_DOCUMENTS, 0); });
    }
    report("1 station", SINGLE_DOCUMENTS * LINES_PER_DOCUMENT, ours, sqlite_seconds[0], sqlite_seconds[1]);

    // Eight stations at once, each its own process with its own files open.
    const std::string shared = build_company(scratch, "shared", STATION_COUNT * STATION_DOCUMENTS);
    std::unique_ptr<OurStation> station;
    bench::StationTimes our_times = bench::run_stations(
        STATION_COUNT, [&](int) { station = std::make_unique<OurStation>(shared); },
        [&](int n) { return post_ours(*station, STATION_DOCUMENTS, n); });
    if (our_times.station_seconds.empty()) fail("stations", 0);
    double sqlite_wall[2] = {};
    for (int m = 0; m < 2; ++m) {
        const std::string path = scratch + "shared.sqlite";
        { bench::SqlitePosting create(path, modes[m], true, CUSTOMERS); }
        std::unique_ptr<bench::SqlitePosting> db;
        bench::StationTimes times = bench::run_stations(
            STATION_COUNT, [&](int) { db = std::make_unique<bench::SqlitePosting>(path, modes[m], false, CUSTOMERS); },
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
