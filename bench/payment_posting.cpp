// Payment applications posted per second: our posting against SQLite doing the same record
// adds and changes, with one station and with 8 stations at once, in one run.
//
// Each application is a check applied to a customer of the demo installation: a credit item
// linked into the customer's chain, its cash transaction and, every other application, a
// discount transaction, each with its journal record, the customer's balance and the
// open-item total. Our stations keep the class file open (the program opens it for each class
// fetched). SQLite runs each application as one transaction of prepared statements with
// synchronous=OFF, once with journal_mode=OFF and once with WAL; its stations wait for each
// other with a busy timeout.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "admin/company_files.h"
#include "admin/installation_builder.h"
#include "admin/session.h"
#include "data/field.h"
#include "data/record.h"
#include "host/program.h"
#include "posting/receipt_posting.h"
#include "support/our_posting.h"
#include "support/sqlite_receipts.h"
#include "support/stations.h"
#include "sys/date.h"

namespace {

constexpr int CUSTOMERS = 60;
constexpr int SINGLE_APPLICATIONS = 4000;
constexpr int STATION_COUNT = 8;
constexpr int STATION_APPLICATIONS = 1000;  // each

[[noreturn]] void fail(const char* what, int detail) {
    std::fprintf(stderr, "payment posting benchmark: %s (%d)\n", what, detail);
    std::exit(1);
}

int64_t customer_of(int application, int station) { return (application * 7 + station) % CUSTOMERS + 1; }
bool has_discount(int application) { return application % 2 == 1; }

std::string build_company(const std::string& scratch, const std::string& name, int applications) {
    const std::string folder = scratch + name;
    const auto records = static_cast<uint32_t>(applications);
    admin::build_installation(std::string(TMAR_SOURCE_DIR) + "/install", folder,
                              {{OPEN_ITEM_FILE, records + 1000}, {ITEM_TRANSACTION_FILE, 2 * records + 8000},
                               {POSTING_JOURNAL_FILE, 2 * records + 8000}});
    return folder + "/";
}

// One station of our engine with a payment's context on its files.
struct PaymentStation {
    explicit PaymentStation(const std::string& folder) : station(folder), context(bench::receipt_context(station)) {}
    bench::OurStation station;
    ReceiptContext context;
};

bool post_ours(PaymentStation& station, int applications, int number) {
    ReceiptContext& c = station.context;
    c.payment_date = ut_date_to_days("03.10.26");
    c.payment_type = PAYMENT_CHECK;
    std::strcpy(c.payment_detail, "Check 4711");
    for (int a = 0; a < applications; ++a) {
        c.customer = static_cast<int32_t>(customer_of(a, number));
        c.charge_item = 0;
        c.kind = has_discount(a) ? KIND_PAYMENT_INVOICE : KIND_PAYMENT_ACCOUNT;
        std::strcpy(c.reference, has_discount(a) ? "BENCH" : PAYMENT_REFERENCE);
        c.applied = 99;
        c.discount = has_discount(a) ? 1 : 0;
        c.total = c.applied + c.discount;
        if (int16_t result = ar_post_receipt(c); result != 0) fail("posting", result);
    }
    return true;
}

void post_sqlite(bench::SqliteReceipts& db, int applications, int number) {
    const int32_t date = ut_date_to_days("03.10.26");
    for (int a = 0; a < applications; ++a) db.apply(customer_of(a, number), date, 99, has_discount(a) ? 1 : 0);
}

double seconds_of(const std::function<void()>& work) {
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void report(const char* what, int applications, double ours, double sqlite_off, double sqlite_wal) {
    const double our_rate = applications / ours;
    std::printf("%-20s %6d applications  ours %8.0f/s   SQLite OFF %8.0f/s (ratio %5.2f)   SQLite WAL %8.0f/s (ratio %5.2f)\n", what,
                applications, our_rate, applications / sqlite_off, our_rate / (applications / sqlite_off), applications / sqlite_wal,
                our_rate / (applications / sqlite_wal));
}

}  // namespace

int main() {
    admin::Session session;  // messages to the error output
    std::snprintf(g_program.application, sizeof g_program.application, "TMAR");
    std::snprintf(g_program.company, sizeof g_program.company, "01");
    const std::string scratch = bench::scratch_directory();
    const char* const modes[2] = {"OFF", "WAL"};

    // One station.
    const std::string single = build_company(scratch, "single", SINGLE_APPLICATIONS);
    double ours = 0;
    {
        PaymentStation station(single);
        ours = seconds_of([&] { post_ours(station, SINGLE_APPLICATIONS, 0); });
    }
    double sqlite_seconds[2] = {};
    for (int m = 0; m < 2; ++m) {
        bench::SqliteReceipts db(scratch + "single.sqlite", modes[m], true, CUSTOMERS);
        sqlite_seconds[m] = seconds_of([&] { post_sqlite(db, SINGLE_APPLICATIONS, 0); });
    }
    report("1 station", SINGLE_APPLICATIONS, ours, sqlite_seconds[0], sqlite_seconds[1]);

    // Eight stations at once, each its own process with its own files open.
    const std::string shared = build_company(scratch, "shared", STATION_COUNT * STATION_APPLICATIONS);
    std::unique_ptr<PaymentStation> station;
    bench::StationTimes our_times = bench::run_stations(
        STATION_COUNT, [&](int) { station = std::make_unique<PaymentStation>(shared); },
        [&](int n) { return post_ours(*station, STATION_APPLICATIONS, n); });
    if (our_times.station_seconds.empty()) fail("stations", 0);
    double sqlite_wall[2] = {};
    for (int m = 0; m < 2; ++m) {
        const std::string path = scratch + "shared.sqlite";
        { bench::SqliteReceipts create(path, modes[m], true, CUSTOMERS); }
        std::unique_ptr<bench::SqliteReceipts> db;
        bench::StationTimes times = bench::run_stations(
            STATION_COUNT, [&](int) { db = std::make_unique<bench::SqliteReceipts>(path, modes[m], false, CUSTOMERS); },
            [&](int n) {
                post_sqlite(*db, STATION_APPLICATIONS, n);
                return true;
            });
        if (times.station_seconds.empty()) fail("SQLite stations", m);
        sqlite_wall[m] = times.wall_seconds;
    }
    report("8 stations at once", STATION_COUNT * STATION_APPLICATIONS, our_times.wall_seconds, sqlite_wall[0], sqlite_wall[1]);
    return 0;
}
