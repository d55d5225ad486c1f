/*
 * Turns a list of customers into an installation on disk and performs service-charge runs on it,
 * with the printed register replaced by a recorder in memory. The list becomes source texts,
 * Company builds the data files from them, and Station opens those files and fills in the run's
 * handles and dates. Station::start then hands the run a table of callbacks that store each
 * printed section, and the lookup methods read what was stored. The callbacks find their station
 * through one global pointer that is set only during start, so a process can record one run at a
 * time.
 */
#include "posting/service_charge_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "admin/check.h"
#include "admin/installation_builder.h"
#include "data/field.h"
#include "data/record.h"
#include "host/program.h"
#include "menu/message.h"
#include "screen/screen.h"
#include "support/record_fields.h"
#include "sys/date.h"
#include "sys/service.h"

namespace service_charge_test {

namespace fs = std::filesystem;

// Order matters in this list: a customer's position becomes its record number, and items are
// numbered through the whole list. Each customer's items stand in date order, because they are
// chained as listed. Payments are given as positive amounts.
std::vector<Customer> standard_customers() {
    return {
        // Past due 1000 (A2 is due on the cutoff itself): 15.00.
        {"000100", "Allen Tools", "RETAIL", 1.5,
         {{"A1", KIND_INVOICE, 1000, "10.31.26", "11.30.26"}, {"A2", KIND_INVOICE, 500, "12.16.26", "01.15.27"}}},
        // The payment on account pays B1 and leaves 100 of credit: nothing past due.
        {"000200", "Baker Foods", "RETAIL", 2,
         {{"B1", KIND_INVOICE, 300, "11.01.26", "12.01.26"}, {" PAYMENT", KIND_PAYMENT_ACCOUNT, 400, "12.10.26", "12.10.26"}}},
        // Percent 0: printed with "0%", never charged.
        {"000300", "Carter Inc", "GOVT", 0, {{"C1", KIND_INVOICE, 300, "11.01.26", "12.01.26"}}},
        // 499 at 1%: a charge of 4.99.
        {"000400", "Dunn Co", "RETAIL", 1, {{"D1", KIND_INVOICE, 499, "11.01.26", "12.01.26"}}},
        // The payment on account pays the oldest debit first: E1 keeps 50: 1.00.
        {"000500", "Evans LLC", "RETAIL", 2,
         {{"E1", KIND_INVOICE, 200, "10.02.26", "11.01.26"},
          {"E2", KIND_INVOICE, 300, "01.01.27", "01.31.27"},
          {" PAYMENT", KIND_PAYMENT_ACCOUNT, 150, "01.05.27", "01.05.27"}}},
        // The payment on invoice pays F2 (not yet due) and only its remaining 50 joins the
        // pool, which takes F1 to 200: 4.00.
        {"000600", "Foster Bros", "RETAIL", 2,
         {{"F1", KIND_INVOICE, 250, "11.01.26", "12.01.26"},
          {"F2", KIND_INVOICE, 100, "01.01.27", "01.31.27"},
          {"F2", KIND_PAYMENT_INVOICE, 150, "01.02.27", "01.02.27"}}},
        // 510 past due with the earlier service charge (10.20); 500 without it (10.00).
        {"000700", "Grant Services", "GOVT", 2,
         {{"G1", KIND_INVOICE, 500, "11.01.26", "12.01.26"},
          {" SVC.CHG", KIND_SERVICE_CHARGE, 10, "12.15.26", "12.15.26"}}},
        // No items: never looked at.
        {"000800", "Hale Ltd", "GOVT", 1.5, {}},
    };
}

namespace {

// Payments count against the balance although their amounts are positive: 000200 comes to 300 -
// 400 = -100, and 000500 to 200 + 300 - 150 = 350.
double customer_balance(const Customer& c) {
    double balance = 0;
    for (const Item& item : c.items) balance += is_payment_kind(item.kind) ? -item.balance : item.balance;
    return balance;
}

// Adds one formatted piece to the text. A piece may have at most 255 characters, since snprintf
// cuts off whatever is longer.
void append(std::string& text, const char* format, auto... values) {
    char line[256];
    std::snprintf(line, sizeof line, format, values...);
    text += line;
}

// The texts of the customer, item and transaction files. The customer header is fixed, but the
// item header holds a total known only at the end, so items starts without one.
struct Sources {
    std::string customers = "header\n  5 2\n  6 2\n  222 \"Y\"\n";
    std::string items;
    std::string transactions = "";
};

// Writes books that already agree with each other: every item gets one transaction with its own
// number and amount, and the customer balances add up to the item header's total. Any change to
// one of the three texts has to be matched in the others.
Sources sources_of(const std::vector<Customer>& customers) {
    Sources s;
    double total = 0;
    int item = 0;
    for (size_t c = 0; c < customers.size(); ++c) {
        const Customer& customer = customers[c];
        // Here item is still the last number given out, so the customer's items run from item + 1.
        // In the standard list customer 1 gets items 1 and 2, and customer 2 gets 3 and 4. A
        // customer without items gets 0 for both ends.
        const int first = customer.items.empty() ? 0 : item + 1;
        const int last = customer.items.empty() ? 0 : item + static_cast<int>(customer.items.size());
        const double balance = customer_balance(customer);
        total += balance;
        append(s.customers, "\nrecord %zu\n  18 \"%s\"\n  19 \"%s\"\n  25 \"(555) %03zu-0000\"\n  26 \"%s\"\n  45 %.4f\n"
                            "  47 %.2f\n  52 %d\n  53 %d\n",
               c + 1, customer.number.c_str(), customer.name.c_str(), c + 1, customer.category.c_str(), customer.percent,
               balance, first, last);
        for (const Item& i : customer.items) {
            ++item;
            // Fields 70 and 71 are the next and previous item within the same customer, with 0 at
            // the ends of the chain: item 3 has 4 and 0, item 4 has 0 and 3. Fields 52 and 53 both
            // name the item's single transaction.
            append(s.items, "\nrecord %d\n  52 %d\n  53 %d\n  69 %zu\n  70 %d\n  71 %d\n  72 \"%s\"\n  73 %s\n  74 %s\n"
                            "  75 %s\n  76 %d\n  78 %.2f\n  79 %.2f\n",
                   item, item, item, c + 1, item == last ? 0 : item + 1, item == first ? 0 : item - 1, i.reference.c_str(),
                   i.date.c_str(), i.date.c_str(), i.due.c_str(), int{i.kind}, i.balance, i.balance);
            // Field 69 ties the transaction to its item. With one transaction to an item, both
            // links stay 0.
            append(s.transactions, "\nrecord %d\n  69 %d\n  70 0\n  71 0\n  78 %.2f\n  81 1\n  84 %.2f\n  87 2\n",
                   item, item, i.balance, i.balance);
        }
    }
    append(s.items, "");
    // The header can be put in front only now that every balance has been added. The standard
    // customers come to 3259, written as 3259.000000.
    s.items = "header\n  64 " + std::to_string(total) + "\n" + s.items;
    return s;
}

}  // namespace

// Starts from a copy of the installation sources, so the originals stay untouched, and replaces
// only the files that depend on the customers. The copy has to come before the writes. Capacities
// are given by file number.
Company::Company(const std::vector<Customer>& customers, const std::map<uint8_t, uint32_t>& capacities) {
    const fs::path sources = scratch_.path() + "sources";
    fs::copy(fs::path(TMAR_SOURCE_DIR) / "install", sources, fs::copy_options::recursive);
    const fs::path data = sources / "companies" / "01" / "data";
    // These two come with the copied sources and are taken out before the build. Removing a file
    // that is not there is no error.
    for (const char* emptied : {"08.txt", "16.txt"}) fs::remove(data / emptied);
    const Sources s = sources_of(customers);
    tmar_test::write_file((data / "01.txt").string(), s.customers);
    tmar_test::write_file((data / "06.txt").string(), s.items);
    tmar_test::write_file((data / "07.txt").string(), s.transactions);
    // The slash at the end is needed, because callers put file names straight after the folder.
    folder_ = scratch_.path() + "ar/";
    admin::build_installation(sources.string(), scratch_.path() + "ar", capacities);
}

std::vector<std::string> Company::check() const { return admin::check_company(folder_); }

// Takes the contents of every file directly in the folder, by name, so that two states of the
// books can be compared whole. Subdirectories are left out.
std::map<std::string, std::string> Company::files() const {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder_))
        if (entry.is_regular_file()) contents[entry.path().filename().string()] = tmar_test::read_file(entry.path().string());
    return contents;
}

namespace {

// The report callbacks receive only the run, so this is their way to the station. It is null
// outside Station::start.
Station* g_recording = nullptr;

// Returns what the test has put in open_result, so a test decides what the run is told when it
// opens the report.
int16_t record_open(ServiceChargeRun&) { return g_recording->open_result; }

// The page is full once it holds as many lines after its heading as the station allows.
bool record_page_full(ServiceChargeRun&, int16_t) {
    // Counts back from the newest section to the latest heading. With a limit of 3, a heading
    // followed by three details is full, and the next heading starts the count again at 0.
    const std::vector<Printed>& printed = g_recording->printed;
    int on_page = 0;
    for (auto it = printed.rbegin(); it != printed.rend() && it->section != REGISTER_HEADING; ++it) ++on_page;
    return on_page >= g_recording->detail_lines_per_page;
}

// Copies the line and totals at this moment, because the run goes on using the same fields. The
// entry is stored before after_detail is called, so the hook already finds it in printed and can
// act in the middle of a run.
void record_print(ServiceChargeRun& run, int16_t section) {
    Printed p;
    p.section = section;
    p.page = run.heading.page;
    p.line = run.line;
    std::memcpy(p.totals, run.totals, sizeof p.totals);
    g_recording->printed.push_back(p);
    if (section == REGISTER_DETAIL && g_recording->after_detail != nullptr) g_recording->after_detail(*g_recording, p);
}

void record_new_page(ServiceChargeRun&) { ++g_recording->pages_advanced; }
void record_close(ServiceChargeRun&) { g_recording->closed = true; }

const ServiceChargeReport RECORDER = {record_open, record_page_full, record_print, record_new_page, record_close};

}  // namespace

// Opens the company's files and prepares the run as the program would have it before starting. The
// application and company names are global to the process.
Station::Station(const std::string& folder) {
    std::snprintf(g_program.application, sizeof g_program.application, "TMAR");
    std::snprintf(g_program.company, sizeof g_program.company, "01");
    files_ = std::make_unique<admin::CompanyFiles>(
        folder, "TMAR", "01",
        std::vector<uint8_t>{CUSTOMER_FILE, CUSTOMER_NUMBER_INDEX, CUSTOMER_NAME_INDEX, CUSTOMER_TELEPHONE_INDEX,
                             CUSTOMER_RUN_ORDER_INDEX, OPEN_ITEM_FILE, ITEM_TRANSACTION_FILE, CLASS_FILE,
                             POSTING_JOURNAL_FILE, JOURNAL_KIND_INDEX},
        0);
    run.files.customer = handle(CUSTOMER_FILE);
    // Relies on the key indexes having consecutive file numbers, beginning with
    // CUSTOMER_NUMBER_INDEX.
    for (int k = 0; k < KEY_INDEX_COUNT; ++k) run.files.index[k] = handle(static_cast<uint8_t>(CUSTOMER_NUMBER_INDEX + k));
    run.files.open_item = handle(OPEN_ITEM_FILE);
    run.files.transaction = handle(ITEM_TRANSACTION_FILE);
    run.files.journal = handle(POSTING_JOURNAL_FILE);
    // Posting date and cutoff are the same day, so tests can find the new charges by the cutoff
    // date.
    run.selection.posting_date = ut_date_to_days(CUTOFF);
    run.selection.cutoff_date = ut_date_to_days(CUTOFF);
    run.selection.class_number = 3;
    // The observer holds this station's address, so the station must outlive it. Both lists grow
    // together, and a message without text adds an empty string because std::string cannot be made
    // from a null pointer.
    ut_msg_set_observer([this](const ShownMessage& shown) {
        messages.push_back(shown.number);
        message_texts.push_back(shown.argument.text ? shown.argument.text : "");
    });
}

// The observer goes first, so that no message can reach a station that is being taken down.
Station::~Station() {
    ut_msg_set_observer(nullptr);
    files_.reset();
}

// Clears what the previous run recorded, but not messages and message_texts, which collect over
// all runs of this station. The run's own result is returned unchanged.
int16_t Station::start() {
    printed.clear();
    pages_advanced = 0;
    closed = false;
    g_recording = this;
    ut_scr_set_message_line(false);
    const int16_t result = ar_service_charge_run(run, RECORDER);
    g_recording = nullptr;
    return result;
}

// Returns copies, so the list stays good after another start.
std::vector<Printed> Station::lines() const {
    std::vector<Printed> details;
    for (const Printed& p : printed)
        if (p.section == REGISTER_DETAIL) details.push_back(p);
    return details;
}

// Points into printed, so the result is good only until the next start. Null means the customer
// got no line, and the first line wins if there are several.
const Printed* Station::line_of(const std::string& number) const {
    for (const Printed& p : printed)
        if (p.section == REGISTER_DETAIL && number == p.line.number) return &p;
    return nullptr;
}

// Null when the run printed no totals; otherwise good until the next start, as with line_of.
const Printed* Station::totals() const {
    for (const Printed& p : printed)
        if (p.section == REGISTER_TOTALS) return &p;
    return nullptr;
}

double Station::number(uint8_t file, int32_t record, uint16_t field) {
    return tmar_test::field_number(handle(file), record, field);
}

// Drops the blanks at the end, so the text can be compared with plain strings such as 000800.
std::string Station::text(uint8_t file, int32_t record, uint16_t field) {
    std::string text = tmar_test::field_text(handle(file), record, field);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::vector<int32_t> Station::records(uint8_t file) { return tmar_test::records_in_use(handle(file)); }

// Reads through the customer records instead of a key index. It returns 0 when no customer has the
// number, and customer records count from 1.
int32_t Station::customer(const std::string& number) {
    for (int32_t r : records(CUSTOMER_FILE))
        if (text(CUSTOMER_FILE, r, CU_NUMBER) == number) return r;
    return 0;
}

}  // namespace service_charge_test
