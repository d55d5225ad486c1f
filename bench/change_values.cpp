// Program 22 changing one key field of every customer of a company of 100,000 customers: the
// category code, which is part of the key of index file 05, so every write takes the old key
// out of that index and puts the new one in. Against SQLite doing the same UPDATE of an
// indexed column of a table of the same customers, in one transaction, in one run.
//
// Our run is ar_change_apply as the program runs it, on files opened exclusively: the walk
// over index 02, each customer read, tested against the ranges (none), changed and written.
// The SQLite table has the customer number, name, telephone and category, each with an index
// (the category one with the customer number, as index 05), and the rest of a customer record
// as a blob; synchronous=OFF, journal_mode=OFF and then WAL. The system calls a customer takes
// are counted apart, over a second run (tracing slows it down).
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "admin/company_files.h"
#include "admin/installation_builder.h"
#include "admin/session.h"
#include "customer/change_values.h"
#include "data/field.h"
#include "data/record.h"
#include "receivables/receivables.h"
#include "support/stations.h"
#include "support/syscall_count.h"

namespace {

constexpr int32_t CUSTOMERS = 100000;
constexpr int CATEGORY_FIELD = 8;
constexpr int RECORD_REST = 400 - 6 - 30 - 16 - 8;  // the other bytes of a customer record

[[noreturn]] void fail(const char* what, long detail) {
    std::fprintf(stderr, "change values benchmark: %s (%ld)\n", what, detail);
    std::exit(1);
}

double seconds_of(const std::function<void()>& work) {
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// The texts of customer n; ut_fld_put cuts each to its field's length.
struct CustomerTexts {
    char number[16];
    char name[48];
    char telephone[32];
    char category[16];
};

CustomerTexts customer_texts(int32_t n) {
    CustomerTexts t{};
    std::snprintf(t.number, sizeof t.number, "%06d", static_cast<int>(n));
    std::snprintf(t.name, sizeof t.name, "Customer %06d %s", static_cast<int>((n * 7919) % CUSTOMERS), n % 2 ? "Supply" : "Mills");
    std::snprintf(t.telephone, sizeof t.telephone, "(555) %03d-%04d", static_cast<int>(n / 10000), static_cast<int>(n % 10000));
    std::snprintf(t.category, sizeof t.category, "CAT%05d", static_cast<int>(n % 50));
    return t;
}

// A company of the demo installation whose customer file holds CUSTOMERS customers.
std::string build_company(const std::string& scratch) {
    const std::string folder = scratch + "company";
    admin::build_installation(std::string(TMAR_SOURCE_DIR) + "/install", folder, {{CUSTOMER_FILE, CUSTOMERS}});
    admin::CompanyFiles files(folder + "/", "TMAR", "01",
                              {CUSTOMER_FILE, CUSTOMER_NUMBER_INDEX, CUSTOMER_NAME_INDEX, CUSTOMER_TELEPHONE_INDEX,
                               CUSTOMER_RUN_ORDER_INDEX},
                              1);
    const int16_t customers = files.handle(CUSTOMER_FILE);
    FileHeader header{};
    if (ut_rec_read_header(&header, customers) != 0) fail("header", 0);
    for (int32_t n = header.in_use + 1; n <= CUSTOMERS; ++n) {
        const CustomerTexts t = customer_texts(n + 100000);
        ut_fld_clear_section(SECTION_DATA, customers);
        ut_fld_put(SECTION_DATA, CU_NUMBER, t.number, customers);
        ut_fld_put(SECTION_DATA, CU_NAME, t.name, customers);
        ut_fld_put(SECTION_DATA, CU_TELEPHONE, t.telephone, customers);
        ut_fld_put(SECTION_DATA, CU_CATEGORY, t.category, customers);
        int32_t record = 0;
        if (int16_t result = ut_rec_access(SECTION_DATA, &record, customers, REC_ADD); result != 0) fail("adding a customer", result);
    }
    return folder + "/";
}

struct OurFigures {
    double seconds = 0;
    double calls_per_customer = -1;  // -1: the system calls could not be counted here
};

OurFigures change_ours(const std::string& folder) {
    admin::CompanyFiles files(folder, "TMAR", "01",
                              {CUSTOMER_FILE, CUSTOMER_NUMBER_INDEX, CUSTOMER_NAME_INDEX, CUSTOMER_TELEPHONE_INDEX,
                               CUSTOMER_RUN_ORDER_INDEX},
                              1);
    static ChangeRun run;
    run.customer_file = files.handle(CUSTOMER_FILE);
    run.number_index = files.handle(CUSTOMER_NUMBER_INDEX);
    ar_change_init_criteria(run);
    ChangeCriterion& category = run.criteria[CATEGORY_FIELD];
    if (!ar_change_check_conversion(category, CATEGORY_FIELD, "MOVED", category.conversion)) fail("conversion", 0);
    category.select = 1;
    int32_t changed = 0;
    const double seconds = seconds_of([&] {
        if (int16_t result = ar_change_apply(run, &changed); result != 0) fail("the run", result);
    });
    if (changed != CUSTOMERS) fail("customers changed", changed);
    OurFigures figures{seconds};
    // The system calls of the same work, traced: every customer changed once more. (A run
    // over fewer customers would not do: the walk reads every customer to test its number.)
    std::strcpy(category.conversion, "   AGAIN");
    const int64_t calls = bench::count_system_calls([&] { ar_change_apply(run); });
    if (calls >= 0) figures.calls_per_customer = static_cast<double>(calls) / CUSTOMERS;
    return figures;
}

void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error);
        std::exit(1);
    }
}

double change_sqlite(const std::string& path, const char* journal_mode) {
    std::remove(path.c_str());
    std::remove((path + "-wal").c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) fail("sqlite open", 0);
    exec(db, "PRAGMA synchronous=OFF");
    exec(db, (std::string("PRAGMA journal_mode=") + journal_mode).c_str());
    exec(db, "CREATE TABLE customer (record INTEGER PRIMARY KEY, number TEXT, name TEXT, telephone TEXT, category TEXT, rest BLOB)");
    exec(db, "CREATE INDEX customer_number ON customer (number)");
    exec(db, "CREATE INDEX customer_name ON customer (name)");
    exec(db, "CREATE INDEX customer_telephone ON customer (telephone)");
    exec(db, "CREATE INDEX customer_category ON customer (category, number)");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO customer VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    static const uint8_t rest[RECORD_REST] = {};
    exec(db, "BEGIN");
    for (int32_t n = 1; n <= CUSTOMERS; ++n) {
        const CustomerTexts t = customer_texts(n + 100000);
        sqlite3_bind_int(insert, 1, n);
        sqlite3_bind_text(insert, 2, t.number, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, t.name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, t.telephone, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, t.category, -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 6, rest, sizeof rest, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) fail("sqlite insert", n);
        sqlite3_reset(insert);
    }
    exec(db, "COMMIT");
    sqlite3_finalize(insert);
    const double seconds = seconds_of([&] {
        exec(db, "BEGIN");
        exec(db, "UPDATE customer SET category = '   MOVED'");
        exec(db, "COMMIT");
    });
    sqlite3_close(db);
    return seconds;
}

}  // namespace

int main() {
    admin::Session session;  // messages to the error output
    const std::string scratch = bench::scratch_directory();
    const std::string folder = build_company(scratch);
    const OurFigures figures = change_ours(folder);
    const double ours = figures.seconds;
    std::printf("Change one key field of %d customers (index updates included)\n", static_cast<int>(CUSTOMERS));
    std::printf("  ours (program 22's run)          %8.3f s  %9.0f customers/s", ours, CUSTOMERS / ours);
    if (figures.calls_per_customer >= 0) std::printf("   %.1f system calls a customer", figures.calls_per_customer);
    std::printf("\n");
    for (const char* mode : {"OFF", "WAL"}) {
        const double sqlite = change_sqlite(scratch + "customers.sqlite", mode);
        std::printf("  SQLite UPDATE, journal %-3s       %8.3f s  %9.0f customers/s   ratio ours/SQLite %.2f\n", mode, sqlite,
                    CUSTOMERS / sqlite, ours / sqlite);
    }
    return 0;
}
