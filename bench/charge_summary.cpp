// The charge summary with every listing and summary over a journal of 10^5 and 10^6 records,
// printed to a file through the program's print layout, against SQLite computing the same
// lines and totals (the detail lines in kind and date order through an index on (kind, date),
// GROUP BY for the totals by line type, tax code, customer, department, salesperson and buyers
// department) and writing them to a file, in one run. "quick" leaves out the million.
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "admin/company_files.h"
#include "admin/installation_builder.h"
#include "admin/session.h"
#include "customer/charge_summary.h"
#include "data/field.h"
#include "data/record.h"
#include "form/report.h"
#include "host/program.h"
#include "layout/layout.h"
#include "receivables/receivables.h"
#include "support/stations.h"
#include "sys/date.h"

namespace fs = std::filesystem;

namespace {

// Ends the process with status 1, so a check that fails stops the benchmark before it can print a
// figure. std::exit does not unwind the stack: locals of the callers are not destroyed.
[[noreturn]] void fail(const char* what, int detail) {
    std::fprintf(stderr, "charge summary benchmark: %s (%d)\n", what, detail);
    std::exit(1);
}

// One generated journal record; the same rows go to both engines.
struct Row {
    // Runs from 1 to the number of customers, and is the same number as `id` in SQLite's customer
    // table, which the join relies on.
    int32_t customer;
    int32_t date;
    uint8_t kind;
    uint8_t code;
    double amount;
    int16_t class_number;
    int16_t salesperson;
    double secondary;
    int16_t buyers;
    uint8_t line_type;
};

// Ten slots used as weights: seven invoices to one each of the other three kinds. row_of picks
// with % 10, so the length and that modulus must stay equal.
constexpr uint8_t KINDS[10] = {KIND_INVOICE, KIND_INVOICE, KIND_INVOICE, KIND_INVOICE,      KIND_INVOICE,
                               KIND_INVOICE, KIND_INVOICE, KIND_SERVICE_CHARGE, KIND_RETURNED_CHECK, KIND_BUDGET};

// Computes a record from its number alone, with no random state, so run_ours and run_sqlite get
// equal rows by passing the same `count` and `customers`. Both are divisors and must be at least
// 1. Example: n = 1 gives mix 2654435761, hence KINDS[9], line type 8, code 4, amount 25.31,
// secondary 0, class 7, salesperson 3 and buyers 0.
Row row_of(int64_t n, int64_t count, int customers) {
    Row r{};
    const uint64_t mix = static_cast<uint64_t>(n) * 2654435761u;
    r.customer = static_cast<int32_t>(mix % static_cast<uint64_t>(customers)) + 1;
    // Dates rise with n over 365 days, from day 0 to day 364. Multiplying before dividing keeps
    // the fraction: with 100,000 records n = 273 is still day 0 and n = 274 is day 1.
    r.date = ut_date_to_days("01.01.26") + static_cast<int32_t>(n * 365 / count);
    r.kind = KINDS[(mix >> 8) % 10];
    r.line_type = static_cast<uint8_t>((mix >> 12) % 8 + 1);
    r.code = static_cast<uint8_t>((mix >> 16) % 4 + 1);
    // Whole cents from 0.00 to 999.99.
    r.amount = static_cast<double>((mix >> 20) % 100000) / 100.0;
    r.secondary = r.line_type <= 4 ? r.amount : 0;
    r.class_number = static_cast<int16_t>((mix >> 24) % 8 + 1);
    // Salesperson (0 to 5) and buyers (0 to 4) can be 0, which the SQLite totals by these keys
    // leave out; class is 1 to 8 and is never 0.
    r.salesperson = static_cast<int16_t>((mix >> 28) % 6);
    r.buyers = static_cast<int16_t>((mix >> 32) % 5);
    return r;
}

double seconds_of(const std::function<void()>& work) {
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// The demo company with an empty journal of room for `count` records.
std::string build_company(const std::string& scratch, int64_t count) {
    const fs::path sources = scratch + "sources";
    // The copy is made for the first size and used again for the next. Removing the journal's text
    // from the copy leaves the source tree as it was.
    if (!fs::exists(sources)) {
        fs::copy(fs::path(TMAR_SOURCE_DIR) / "install", sources, fs::copy_options::recursive);
        fs::remove(sources / "companies" / "01" / "data" / "16.txt");
    }
    const std::string folder = scratch + "ar" + std::to_string(count);
    // Each size has its own folder, such as ar100000, so the million starts without the records of
    // the smaller run.
    admin::build_installation(sources.string(), folder, {{POSTING_JOURNAL_FILE, static_cast<uint32_t>(count + 10)}});
    return folder + "/";
}

int customers_of(int16_t handle) {
    FileHeader header{};
    if (ut_rec_read_header(&header, handle) != 0) fail("customer header", 0);
    // Taken as the number of customers: row_of draws customer numbers from 1 up to this value.
    return header.highest_used;
}

void add_journal(int16_t journal, const Row& r) {
    // The section buffer is shared by successive adds; clearing it keeps fields that are not put
    // below from carrying over from the previous record.
    ut_fld_clear_section(SECTION_DATA, journal);
    const char reference[] = "BENCH";
    const char done[] = "N";
    // Values go in by address with no length, so the type of each Row member has to agree with the
    // width of its journal field.
    ut_fld_put(SECTION_DATA, JR_CUSTOMER, &r.customer, journal);
    ut_fld_put(SECTION_DATA, JR_REFERENCE, reference, journal);
    ut_fld_put(SECTION_DATA, JR_DATE, &r.date, journal);
    ut_fld_put(SECTION_DATA, JR_KIND, &r.kind, journal);
    ut_fld_put(SECTION_DATA, JR_CODE, &r.code, journal);
    ut_fld_put(SECTION_DATA, JR_AMOUNT, &r.amount, journal);
    ut_fld_put(SECTION_DATA, JR_CLASS, &r.class_number, journal);
    ut_fld_put(SECTION_DATA, JR_SALESPERSON, &r.salesperson, journal);
    ut_fld_put(SECTION_DATA, JR_SECONDARY_AMOUNT, &r.secondary, journal);
    ut_fld_put(SECTION_DATA, JR_CARRIED, &r.buyers, journal);
    ut_fld_put(SECTION_DATA, JR_LINE_TYPE, &r.line_type, journal);
    ut_fld_put(SECTION_DATA, JR_DONE, done, journal);
    int32_t record = 0;
    if (const int16_t result = ut_rec_access(SECTION_DATA, &record, journal, REC_ADD); result != 0) fail("journal add", result);
}

// Our report, as program 23 prints it to a file: seconds.
double run_ours(const std::string& folder, int64_t count, int* customers) {
    std::snprintf(g_program.application, sizeof g_program.application, "TMAR");
    std::snprintf(g_program.company, sizeof g_program.company, "01");
    g_program.program = 23;
    admin::CompanyFiles files(folder, "TMAR", "01",
                              {CUSTOMER_FILE, CUSTOMER_NUMBER_INDEX, SALESPERSON_FILE, CLASS_FILE, BUYERS_DEPARTMENT_FILE,
                               POSTING_JOURNAL_FILE, JOURNAL_KIND_INDEX},
                              0);
    *customers = customers_of(files.handle(CUSTOMER_FILE));
    // Loading comes before the clock starts, and the customer count must be known first because it
    // shapes every row.
    for (int64_t n = 0; n < count; ++n) add_journal(files.handle(POSTING_JOURNAL_FILE), row_of(n, count, *customers));

    ChargeRun run;
    // Filled by position: the handles must stand in the order in which the members are declared.
    run.files = {files.handle(CUSTOMER_FILE), files.handle(CUSTOMER_NUMBER_INDEX), files.handle(SALESPERSON_FILE),
                 files.handle(CLASS_FILE),    files.handle(BUYERS_DEPARTMENT_FILE), files.handle(POSTING_JOURNAL_FILE),
                 files.handle(JOURNAL_KIND_INDEX)};
    // Every option on and the widest date range, since the SQLite queries have no date condition
    // either.
    for (bool& option : run.options) option = true;
    run.from_date = 0;
    run.to_date = DATE_LAST_DAY;
    g_layout_number = 1;
    if (ut_layout_load() != 0) fail("print layout", 0);
    // Opening for output creates the file or empties an old one, so an empty CHARGES.TXT is there
    // before the report is pointed at that name.
    std::ofstream(folder + "CHARGES.TXT").close();
    g_report.destination = REPORT_FILE;
    std::snprintf(g_report.file_name, sizeof g_report.file_name, "CHARGES.TXT");
    g_report.file_handle = REPORT_FILE_CLOSED;
    const double seconds = seconds_of([&] {
        if (const int16_t result = ar_charge_report(run); result != 0) fail("report", result);
    });
    const double tax = run.report_totals.tax;
    // Guards against timing a report that read no tax lines. Written as a negation so that a NaN
    // total fails too.
    if (!(tax > 0)) fail("no tax summed", 0);
    return seconds;
}

void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error);
        std::exit(1);
    }
}

// The same lines and totals by SQLite: seconds.
double run_sqlite(const std::string& path, const std::string& output, int64_t count, int customers) {
    sqlite3* db = nullptr;
    // Both sizes use the same path; with the old database still there, CREATE TABLE would fail.
    fs::remove(path);
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) fail("sqlite open", 0);
    // Set before BEGIN, because SQLite does not change these settings inside a transaction.
    exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    // The index on (kind, date) ends with the rowid, which is `id` here, so it also delivers the
    // order kind, date, id that the detail lines ask for.
    exec(db, "CREATE TABLE customer(id INTEGER PRIMARY KEY, number TEXT, name TEXT);"
             "CREATE TABLE journal(id INTEGER PRIMARY KEY, customer INT, reference TEXT, date INT, kind INT, code INT,"
             " amount REAL, class INT, salesperson INT, secondary REAL, buyers INT, type INT, done TEXT);"
             "CREATE INDEX journal_kind ON journal(kind, date);");
    // One transaction holds both loads; otherwise each insert would be a transaction of its own.
    exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    // The plain ? is parameter 1 and ?1 names it again, so one bind fills all three columns: 12
    // gives number 000120 and name Customer 12.
    sqlite3_prepare_v2(db, "INSERT INTO customer VALUES(?, printf('%06d', ?1 * 10), 'Customer ' || ?1)", -1, &insert, nullptr);
    for (int c = 1; c <= customers; ++c) {
        sqlite3_bind_int(insert, 1, c);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // A NULL id takes the next rowid, so ids follow the order of n.
    sqlite3_prepare_v2(db, "INSERT INTO journal VALUES(NULL, ?, 'BENCH', ?, ?, ?, ?, ?, ?, ?, ?, ?, 'N')", -1, &insert, nullptr);
    for (int64_t n = 0; n < count; ++n) {
        const Row r = row_of(n, count, customers);
        sqlite3_bind_int(insert, 1, r.customer);
        sqlite3_bind_int(insert, 2, r.date);
        sqlite3_bind_int(insert, 3, r.kind);
        sqlite3_bind_int(insert, 4, r.code);
        sqlite3_bind_double(insert, 5, r.amount);
        sqlite3_bind_int(insert, 6, r.class_number);
        sqlite3_bind_int(insert, 7, r.salesperson);
        sqlite3_bind_double(insert, 8, r.secondary);
        sqlite3_bind_int(insert, 9, r.buyers);
        sqlite3_bind_int(insert, 10, r.line_type);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT");

    std::FILE* out = std::fopen(output.c_str(), "w");
    if (out == nullptr) fail("sqlite output", 0);
    // Runs one query and writes a line per row, so formatting and output count in the time as they
    // do for our report.
    auto print_rows = [&](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
            std::exit(1);
        }
        const int columns = sqlite3_column_count(statement);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                // Chosen by the type of each value: amounts and their sums print with two
                // decimals, the rest as text. No text is null, as every journal row finds its
                // customer in the join.
                if (sqlite3_column_type(statement, c) == SQLITE_FLOAT)
                    std::fprintf(out, "%12.2f", sqlite3_column_double(statement, c));
                else
                    std::fprintf(out, " %-8s", reinterpret_cast<const char*>(sqlite3_column_text(statement, c)));
            }
            std::fputs("\r\n", out);
        }
        sqlite3_finalize(statement);
    };
    const double seconds = seconds_of([&] {
        // One pass per group of kinds; only the first also prints the totals by customer, class,
        // salesperson and buyers.
        const char* const passes[] = {"(0, 2)", "(1)", "(7)"};
        for (int pass = 0; pass < 3; ++pass) {
            const std::string where = std::string(" WHERE kind IN ") + passes[pass] + " AND done <> 'Y'";
            // row_of already gives type 7 a secondary amount of 0, so the CASE changes no figure
            // with these rows.
            print_rows(("SELECT c.number, c.name, j.reference, j.date, j.kind, j.type, j.class, j.salesperson,"
                        " CASE WHEN j.type = 7 THEN 0.0 ELSE j.secondary END, j.amount"
                        " FROM journal j LEFT JOIN customer c ON c.id = j.customer" + where + " ORDER BY kind, date, j.id")
                           .c_str());
            if (pass == 0) {
                print_rows(("SELECT c.number, c.name, SUM(CASE WHEN j.type = 7 THEN 0.0 ELSE j.secondary END), SUM(j.amount)"
                            " FROM journal j LEFT JOIN customer c ON c.id = j.customer" + where + " GROUP BY c.number ORDER BY c.number")
                               .c_str());
                for (const char* key : {"class", "salesperson", "buyers"}) {
                    std::string filter = std::string(" AND ") + key + " <> 0";
                    // The loop variable is a pointer, so its text is compared. Salesperson totals
                    // also leave out types 5, 6 and 7, while class drops the filter altogether.
                    if (std::strcmp(key, "salesperson") == 0) filter += " AND type NOT IN (5, 6, 7)";
                    if (std::strcmp(key, "class") == 0) filter = "";
                    print_rows(("SELECT " + std::string(key) + ", SUM(CASE WHEN type = 7 THEN 0.0 ELSE secondary END), SUM(amount)"
                                " FROM journal" + where + filter + " GROUP BY " + key + " ORDER BY " + key).c_str());
                }
            }
            print_rows(("SELECT type, SUM(CASE WHEN type = 7 THEN 0.0 ELSE secondary END), SUM(amount) FROM journal" + where +
                        " GROUP BY type ORDER BY type").c_str());
            // Type 7 alone, split by code: at most four lines a pass.
            print_rows(("SELECT code, SUM(amount) FROM journal" + where + " AND type = 7 GROUP BY code ORDER BY code").c_str());
        }
        // Inside the timing, so that lines still in the buffer are handed to the system before the
        // clock stops.
        std::fflush(out);
    });
    std::fclose(out);
    sqlite3_close(db);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    admin::Session session;  // messages to the error output
    const bool quick = argc > 1 && std::strcmp(argv[1], "quick") == 0;
    const std::string scratch = bench::scratch_directory();
    std::vector<int64_t> sizes = {100000};
    if (!quick) sizes.push_back(1000000);
    double previous = 0;
    for (const int64_t count : sizes) {
        const std::string folder = build_company(scratch, count);
        int customers = 0;
        const double ours = run_ours(folder, count, &customers);
        // Must follow run_ours, which sets `customers`; the same count makes the generated rows
        // equal.
        const double sqlite = run_sqlite(scratch + "journal.sqlite", scratch + "sqlite.txt", count, customers);
        std::printf("%8lld journal records, %d customers: ours %6.2f s (%8.0f records/s)   SQLite %6.2f s (%8.0f records/s)"
                    "   ours/SQLite time %5.2f",
                    static_cast<long long>(count), customers, ours, count / ours, sqlite, count / sqlite, ours / sqlite);
        // `previous` is 0 for the first size, so the growth factor appears only from the second
        // on; about 10 means time grows in step with the records.
        if (previous > 0) std::printf("   time x%.1f for x10 records", ours / previous);
        std::printf("\n");
        // Shows the first result while the million is still running, even when the output goes to
        // a pipe or file.
        std::fflush(stdout);
        previous = ours;
    }
    return 0;
}
