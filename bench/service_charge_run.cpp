// Customers charged per second by a service-charge run (not a trial, the register to a file)
// over companies of 10^3, 10^4 and 10^5 customers with 10 open items each, and how the time
// per customer grows with the company.
//
// Each customer has six invoices past due on the cutoff, one not yet due, an earlier service
// charge, a payment on invoice against its second invoice and a payment on account: the run
// nets all of them in the station's work file, prints the customer's line and posts its
// charge (the Svc item, its transaction, the journal record, the open-item total and the
// customer's totals). The companies are the demo installation with room made for the
// customers, filled through the record layer before the clock starts. SQLite does the same
// record work (support/sqlite_service_charges.h) once with journal_mode=OFF and once with WAL.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "admin/company_files.h"
#include "admin/installation_builder.h"
#include "admin/session.h"
#include "data/field.h"
#include "data/record.h"
#include "form/report.h"
#include "host/program.h"
#include "layout/layout.h"
#include "posting/service_charge.h"
#include "posting/service_charge_report.h"
#include "support/sqlite_service_charges.h"
#include "support/stations.h"
#include "support/syscall_count.h"
#include "sys/date.h"

namespace {

constexpr int ITEMS_PER_CUSTOMER = 10;
constexpr const char CUTOFF[] = "01.15.27";

// The detail is the result code of the failed call, or 0 where the caller has no code to give.
[[noreturn]] void fail(const char* what, int detail) {
    std::fprintf(stderr, "service charge benchmark: %s (%d)\n", what, detail);
    std::exit(1);
}

// One open item as a pattern: dates are held relative to the cutoff, so the same table serves
// every customer and both engines.
struct BenchItem {
    const char* reference;
    uint8_t kind;
    double amount;
    int32_t days_before_cutoff;  // of its date; due 30 days later
};
// Items run from oldest to newest. B6, dated 50 days before the cutoff, fell due 20 days before
// it; B7, dated 10 days before, falls due 20 days after. The payment with reference B2 repeats its
// invoice's reference, which ties the two together. With both payments subtracted, the amounts
// come to 547 a customer.
constexpr BenchItem ITEMS[ITEMS_PER_CUSTOMER] = {
    {"B1", KIND_INVOICE, 100, 150},       {"B2", KIND_INVOICE, 120, 130},
    {"B3", KIND_INVOICE, 90, 110},        {"B4", KIND_INVOICE, 60, 90},
    {" SVC.CHG", KIND_SERVICE_CHARGE, 2, 85}, {"B5", KIND_INVOICE, 75, 70},
    {"B6", KIND_INVOICE, 80, 50},         {"B2", KIND_PAYMENT_INVOICE, 50, 45},
    {" PAYMENT", KIND_PAYMENT_ACCOUNT, 40, 40}, {"B7", KIND_INVOICE, 110, 10},
};

// Copies the table into the type the SQLite side takes, so both engines work from one set of
// figures. The array is static because the returned pointer is kept for the whole program.
const bench::SqliteItem* sqlite_items() {
    static bench::SqliteItem items[ITEMS_PER_CUSTOMER];
    for (int i = 0; i < ITEMS_PER_CUSTOMER; ++i)
        items[i] = {ITEMS[i].reference, ITEMS[i].kind, ITEMS[i].amount, ITEMS[i].days_before_cutoff};
    return items;
}
// Filled before main starts; this is sound because ITEMS is constexpr and so needs no run-time
// initialization first.
const bench::SqliteItem* const SQLITE_ITEMS = sqlite_items();

// Makes room in proportion to the customers. The open-item file gets ITEMS_PER_CUSTOMER + 2 for
// each: the ten loaded, one charge from the timed run and one from the traced second run made at
// 1000 customers. For 1000 customers that is 12 × 1000 + 1000 = 13000. Anyone adding items or
// further runs must raise these figures too.
std::string build_company(const std::string& scratch, int customers) {
    const std::string folder = scratch + "company" + std::to_string(customers);
    const auto n = static_cast<uint32_t>(customers);
    admin::build_installation(std::string(TMAR_SOURCE_DIR) + "/install", folder,
                              {{CUSTOMER_FILE, n + 200},
                               {CUSTOMER_NUMBER_INDEX, n / 8 + 200},
                               {CUSTOMER_NAME_INDEX, n / 4 + 200},
                               {CUSTOMER_TELEPHONE_INDEX, n / 5 + 200},
                               {CUSTOMER_RUN_ORDER_INDEX, n / 5 + 200},
                               {OPEN_ITEM_FILE, n * (ITEMS_PER_CUSTOMER + 2) + 1000},
                               {ITEM_TRANSACTION_FILE, n + 6000},
                               {POSTING_JOURNAL_FILE, n + 2000},
                               {JOURNAL_KIND_INDEX, n / 10 + 500}});
    // The slash is added for callers, which append file names directly to the result.
    return folder + "/";
}

// Opens the company's files and hands their handles to the run. The handles belong to `files`, so
// `run` is usable only as long as this object lives.
struct BenchStation {
    explicit BenchStation(const std::string& folder)
        : files(folder, "TMAR", "01",
                {CUSTOMER_FILE, CUSTOMER_NUMBER_INDEX, CUSTOMER_NAME_INDEX, CUSTOMER_TELEPHONE_INDEX, CUSTOMER_RUN_ORDER_INDEX,
                 OPEN_ITEM_FILE, ITEM_TRANSACTION_FILE, CLASS_FILE, POSTING_JOURNAL_FILE, JOURNAL_KIND_INDEX},
                0) {
        run.files.customer = files.handle(CUSTOMER_FILE);
        // Relies on the key index files having consecutive numbers from CUSTOMER_NUMBER_INDEX, in
        // the order of the run's index array.
        for (int k = 0; k < KEY_INDEX_COUNT; ++k)
            run.files.index[k] = files.handle(static_cast<uint8_t>(CUSTOMER_NUMBER_INDEX + k));
        run.files.open_item = files.handle(OPEN_ITEM_FILE);
        run.files.transaction = files.handle(ITEM_TRANSACTION_FILE);
        run.files.journal = files.handle(POSTING_JOURNAL_FILE);
    }
    admin::CompanyFiles files;
    ServiceChargeRun run;
};

// Writes whatever the file's record buffer holds at the moment, so the caller must have the
// complete record there first. The number is taken by value because ut_rec_access wants a pointer,
// and the caller's variable stays untouched.
void write_record(int32_t record, int16_t handle) {
    if (int16_t result = ut_rec_access(SECTION_DATA, &record, handle, REC_WRITE); result != 0) fail("write", result);
}

// Adds the customers with their items, each item linked after the one before.
void fill(BenchStation& station, int customers) {
    // Customers and items have separate handles, so the customer's fields and the item's fields
    // are filled independently.
    const int16_t customer_file = station.run.files.customer;
    const int16_t items = station.run.files.open_item;
    const int32_t cutoff = ut_date_to_days(CUTOFF);
    for (int c = 0; c < customers; ++c) {
        char text[32];
        ut_fld_clear_section(SECTION_DATA, customer_file);
        // Five digits are enough for the largest company, whose last number is B99999. The leading
        // B is what the run's selection starts from.
        std::snprintf(text, sizeof text, "B%05d", c);
        ut_fld_put(SECTION_DATA, CU_NUMBER, text, customer_file);
        // 7919 shares no factor with the powers of ten used as company sizes, so each customer
        // gets a different name, in scattered order: with 1000 customers, c = 1 gives 919 and c =
        // 2 gives 838. The product stays below 2^31 even for c = 99999.
        std::snprintf(text, sizeof text, "Bench Customer %06d", (c * 7919) % customers);
        ut_fld_put(SECTION_DATA, CU_NAME, text, customer_file);
        std::snprintf(text, sizeof text, "(555) %07d", c);
        ut_fld_put(SECTION_DATA, CU_TELEPHONE, text, customer_file);
        ut_fld_put(SECTION_DATA, CU_CATEGORY, c % 2 == 0 ? "RETAIL" : "CONTRACT", customer_file);
        const double percent = 1.5;
        ut_fld_put(SECTION_DATA, CU_SERVICE_PERCENT, &percent, customer_file);
        // The add stores the new record's number here, and each item below refers to its customer
        // by it.
        int32_t customer = 0;
        if (int16_t result = ut_rec_access(SECTION_DATA, &customer, customer_file, REC_ADD); result != 0) fail("customer", result);

        // State of the customer's item chain: 0 stands for "no item yet" in both numbers.
        int32_t previous = 0;
        int32_t first = 0;
        double balance = 0;
        for (const BenchItem& b : ITEMS) {
            ut_fld_clear_section(SECTION_DATA, items);
            // B1, for example, is dated 150 days before the cutoff and due 120 days before it.
            const int32_t date = cutoff - b.days_before_cutoff;
            const int32_t due = date + 30;
            ut_fld_put(SECTION_DATA, OI_CUSTOMER, &customer, items);
            // The first item gets 0 here, which marks the start of the chain; later ones get the
            // record number of the item added just before.
            ut_fld_put(SECTION_DATA, CHAIN_PREVIOUS, &previous, items);
            ut_fld_put(SECTION_DATA, OI_REFERENCE, b.reference, items);
            ut_fld_put(SECTION_DATA, OI_DATE, &date, items);
            ut_fld_put(SECTION_DATA, OI_DISCOUNT_DATE, &date, items);
            ut_fld_put(SECTION_DATA, OI_DUE_DATE, &due, items);
            ut_fld_put(SECTION_DATA, OI_KIND, &b.kind, items);
            ut_fld_put(SECTION_DATA, OI_AMOUNT, &b.amount, items);
            // The balance starts at the full amount, for payments as well: nothing has been
            // settled against anything yet.
            ut_fld_put(SECTION_DATA, OI_BALANCE, &b.amount, items);
            int32_t item = 0;
            if (int16_t result = ut_rec_access(SECTION_DATA, &item, items, REC_ADD); result != 0) fail("item", result);
            // An item's successor is known only once that successor has been added, so the link
            // forward is written afterwards. The earlier item must be read back first, because the
            // buffer still holds the new one and writing it would overwrite the earlier item with
            // a copy.
            if (previous != 0) {
                int32_t record = previous;
                ut_rec_access(SECTION_DATA, &record, items, REC_READ);
                ut_fld_put(SECTION_DATA, CHAIN_NEXT, &item, items);
                write_record(previous, items);
            }
            if (first == 0) first = item;
            previous = item;
            // Payments lower the customer's balance although their amounts are stored as positive
            // numbers.
            balance += is_payment_kind(b.kind) ? -b.amount : b.amount;
        }
        // The ends of the chain and the balance exist only after the loop, so the customer is read
        // again and completed. At this point `previous` holds the last item's number.
        int32_t record = customer;
        ut_rec_access(SECTION_DATA, &record, customer_file, REC_READ);
        ut_fld_put(SECTION_DATA, CU_FIRST_ITEM, &first, customer_file);
        ut_fld_put(SECTION_DATA, CU_LAST_ITEM, &previous, customer_file);
        ut_fld_put(SECTION_DATA, CU_BALANCE, &balance, customer_file);
        write_record(customer, customer_file);
    }
}

// The register goes to a file chosen beforehand, with no keyboard looked at while it prints.
std::string g_register_file;
// Takes the place of the register's own open step. The path comes through g_register_file, since
// the run is the only argument, so main must set that before it starts a run.
int16_t open_register_file(ServiceChargeRun& run) {
    // The layout number has to be set before the load, which takes no argument of its own.
    g_layout_number = 1;
    if (ut_layout_load() != 0) fail("layout", 0);
    // Creates the file, or empties an existing one, before the report is pointed at it.
    std::ofstream(g_register_file).flush();
    g_report.destination = REPORT_FILE;
    std::snprintf(g_report.file_name, sizeof g_report.file_name, "%s", g_register_file.c_str());
    g_report.file_handle = REPORT_FILE_CLOSED;
    const int16_t begun = ar_register_begin(run);
    // Cleared after the begin, so that this value holds whatever the begin left there.
    g_report.polling = 0;
    return begun;
}

double seconds_of(const std::function<void()>& work) {
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

}  // namespace

// For each size: build and fill a company, time one run over it, delete it, then let SQLite do the
// same work in both journal modes. The argument "quick" leaves out the 100000 customers.
int main(int argc, char** argv) {
    admin::Session session;  // messages to the error output
    const std::string scratch = bench::scratch_directory();
    const bool quick = argc > 1 && std::strcmp(argv[1], "quick") == 0;
    std::snprintf(g_program.application, sizeof g_program.application, "TMAR");
    std::snprintf(g_program.company, sizeof g_program.company, "01");
    g_program.program = 19;

    // A copy of the normal register with only its open step replaced, so everything else in the
    // run prints as usual.
    ServiceChargeReport to_file = SERVICE_CHARGE_REGISTER;
    to_file.open = open_register_file;
    double first_per_customer = 0;
    for (int customers : {1000, 10000, 100000}) {
        if (quick && customers > 10000) break;
        const std::string folder = build_company(scratch, customers);
        g_register_file = folder + "REGISTER.TXT";
        double seconds = 0;
        double posted = 0;
        {
            // The block ends the station's life, and with it the open files, before the folder is
            // deleted below.
            BenchStation station(folder);
            // Loading happens outside the clock; only the run itself is timed.
            fill(station, customers);
            ServiceChargeSelection& s = station.run.selection;
            s.posting_date = s.cutoff_date = ut_date_to_days(CUTOFF);
            s.class_number = 7;
            std::strcpy(s.from_number, "B");  // the bench's customers, not the demo's
            int16_t result = 0;
            seconds = seconds_of([&] { result = ar_service_charge_run(station.run, to_file); });
            if (result != 0) fail("run", result);
            // Read before the traced second run, which works on the same run object and could
            // change its totals.
            posted = station.run.totals[TOTAL_POSTED];
            if (customers == 1000) {
                // A second run charges every customer again: the same work, traced.
                const int64_t calls = bench::count_system_calls([&] { ar_service_charge_run(station.run, to_file); });
                // A negative count means the calls could not be counted, and then nothing is
                // printed.
                if (calls >= 0) std::printf("system calls a customer: %.1f\n", static_cast<double>(calls) / customers);
            }
        }
        std::filesystem::remove_all(folder);
        const double per_customer = seconds / customers * 1e6;
        // The first size becomes the yardstick: if 1000 customers take 200 us each and 10000 take
        // 250 us, the second line shows x1.25. A figure near 1 means the time per customer does
        // not grow with the company.
        if (first_per_customer == 0) first_per_customer = per_customer;
        std::printf("%7d customers x %d items: ours %7.3f s %8.0f customers/s %7.1f us a customer (x%.2f of 10^3), posted %.2f\n",
                    customers, ITEMS_PER_CUSTOMER, seconds, customers / seconds, per_customer,
                    per_customer / first_per_customer, posted);
        // The database gets the same customers, items and cutoff day, and is set up before its
        // clock starts.
        for (const char* mode : {"OFF", "WAL"}) {
            bench::SqliteServiceCharges db(scratch + "charges.sqlite", mode, customers, SQLITE_ITEMS, ITEMS_PER_CUSTOMER,
                                           ut_date_to_days(CUTOFF));
            double sqlite_posted = 0;
            const double sqlite_seconds = seconds_of([&] { sqlite_posted = db.run(scratch + "REGISTER.TXT"); });
            // The ratio compares rates, so above 1 means ours is faster: 5000 against 4000
            // customers a second gives 1.25. Both lines print the posted total, so the two
            // engines' results can be compared.
            std::printf("%31s SQLite %-3s %7.3f s %8.0f customers/s %7.1f us a customer (ours/SQLite %.2f), posted %.2f\n", "",
                        mode, sqlite_seconds, customers / sqlite_seconds, sqlite_seconds / customers * 1e6,
                        (customers / seconds) / (customers / sqlite_seconds), sqlite_posted);
        }
        // Shows each size's results at once even when the output is redirected, as the next size
        // can take much longer.
        std::fflush(stdout);
    }
    return 0;
}
