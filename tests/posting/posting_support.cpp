/*
 * Builds a throwaway receivables company on disk and opens it as a station the tests can post
 * through. The company copies the install sources to a scratch directory, swaps in its own
 * customers, removes the sources of files that start without records, and builds the installation
 * from what is left. A station then opens files of that folder, reads the decimal settings from
 * the customer file's header into its posting context, and collects the messages shown. The
 * program identity and the message observer are shared by the whole process, so a newer station
 * takes over the messages of an older one.
 */
#include "posting/posting_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "admin/check.h"
#include "admin/installation_builder.h"
#include "data/dictionary.h"
#include "data/field.h"
#include "data/record.h"
#include "host/program.h"
#include "menu/message.h"
#include "screen/screen.h"
#include "support/record_fields.h"
#include "sys/date.h"
#include "sys/service.h"

namespace posting_test {

namespace fs = std::filesystem;

// The order fixes the record numbers: Abbott becomes record 1, Barlow 2 and Corbin 3, and tests
// address them by these numbers. Corbin's 2 percent turns an invoice of 100 paid within 10 days
// into 98 cash and 2 discount.
std::vector<Customer> standard_customers() {
    Customer first{"000100", "Abbott Supply", "(555) 100-0001"};
    Customer second{"000200", "Barlow Mills", "(555) 200-0002"};
    second.credit_limit = 500;
    second.payment_first_of_month = 'Y';
    Customer third{"000300", "Corbin Brothers", "(555) 300-0003"};
    third.credit_limit = 10000;
    third.discount_percent = 2;
    third.carrier = 3;
    return {first, second, third};
}

namespace {

// Each record block starts with its own newline, so `header` needs none at its end, but its lines
// must come already indented. Records are numbered from 1 in the order of `customers`.
std::string customer_source(const std::vector<Customer>& customers, const std::string& header) {
    std::string text = "header\n  5 2\n  6 2\n  222 \"Y\"\n" + header;
    int record = 0;
    for (const Customer& c : customers) {
        char block[1024];
        std::snprintf(block, sizeof block,
                      "\nrecord %d\n  18 \"%s\"\n  19 \"%s\"\n  25 \"%s\"\n  26 \"TEST\"\n  27 %.2f\n  39 %d\n"
                      "  40 %d\n  41 %d\n  42 %d\n  43 %d\n  58 %d\n  59 %d\n  60 \"%c\"\n  61 %d\n  62 \"%c\"\n  63 %.4f\n",
                      ++record, c.number.c_str(), c.name.c_str(), c.telephone.c_str(), c.credit_limit, c.salesperson,
                      c.tax_areas[0], c.tax_areas[1], c.tax_areas[2], c.tax_areas[3], c.carrier, c.payment_days,
                      c.payment_first_of_month, c.discount_days, c.discount_first_of_month, c.discount_percent);
        text += block;
    }
    return text;
}

}  // namespace

PostingCompany::PostingCompany(const std::vector<Customer>& customers, const admin::Capacities& capacities, const std::string& header) {
    const fs::path sources = scratch_.path() + "sources";
    fs::copy(fs::path(TMAR_SOURCE_DIR) / "install", sources, fs::copy_options::recursive);
    const fs::path data = sources / "companies" / "01" / "data";
    // Removing a file that is not there is no error for fs::remove, so the list may name sources
    // the install folder lacks.
    for (const char* emptied : {"06.txt", "07.txt", "08.txt", "16.txt"}) fs::remove(data / emptied);
    tmar_test::write_file((data / "01.txt").string(), customer_source(customers, header));
    // A file given no room is not in use: it has no records either.
    for (const auto& [number, capacity] : capacities) {
        // The sources are named by two digits, so file 6 is 06.txt. This runs after the customer
        // source is written, so that a capacity of 0 for file 1 removes that one too.
        char name[8];
        std::snprintf(name, sizeof name, "%02d.txt", number);
        if (capacity == 0) fs::remove(data / name);
    }
    // The trailing slash is needed because file() appends names directly; the builder is given the
    // same path without it.
    folder_ = scratch_.path() + "ar/";
    admin::build_installation(sources.string(), scratch_.path() + "ar", capacities);
}

std::vector<std::string> PostingCompany::check() const { return admin::check_company(folder_); }

std::vector<uint8_t> charge_files() {
    return {CUSTOMER_FILE, CUSTOMER_NUMBER_INDEX, CUSTOMER_NAME_INDEX, CUSTOMER_TELEPHONE_INDEX,
            OPEN_ITEM_FILE, ITEM_TRANSACTION_FILE, SALESPERSON_FILE, DETAIL_CODE_FILE, CLASS_FILE,
            TAX_CODE_FILE, POSTING_JOURNAL_FILE, JOURNAL_KIND_INDEX};
}

Station::Station(const std::string& folder, const std::vector<uint8_t>& files) {
    std::snprintf(g_program.application, sizeof g_program.application, "TMAR");
    std::snprintf(g_program.company, sizeof g_program.company, "01");
    files_ = std::make_unique<admin::CompanyFiles>(folder, "TMAR", "01", files, 0);
    context.files = {handle(CUSTOMER_FILE), handle(OPEN_ITEM_FILE), handle(ITEM_TRANSACTION_FILE),
                     handle(POSTING_JOURNAL_FILE)};
    int32_t control = 0;
    // If the header cannot be read, the context keeps the decimals it was constructed with.
    if (ut_rec_access(SECTION_CONTROL, &control, context.files.customer, REC_READ_WAIT) == 0) {
        uint8_t decimals = 0;
        ut_fld_get(SECTION_CONTROL, CH_AMOUNT_DECIMALS, &decimals, context.files.customer);
        context.line.amount_decimals = decimals;
        ut_fld_get(SECTION_CONTROL, CH_SECONDARY_DECIMALS, &decimals, context.files.customer);
        context.line.secondary_decimals = decimals;
    }
    clear_messages();
}

// The observer holds a pointer to this station, so it is taken off before the message vectors go
// away.
Station::~Station() {
    ut_msg_set_observer(nullptr);
    files_.reset();
}

void Station::clear_messages() {
    messages.clear();
    message_texts.clear();
    ut_msg_set_observer([this](const ShownMessage& shown) {
        messages.push_back(shown.number);
        // A message without an argument is stored as an empty text, which keeps both vectors the
        // same length and matched by index.
        message_texts.push_back(shown.argument.text ? shown.argument.text : "");
    });
}

void Station::start_document(int32_t customer, const char* reference, const char* date) {
    // A failed ASSERT leaves only this function: the document is not started, but the calling test
    // runs on.
    ASSERT_EQ(ar_load_customer(context, customer), 0);
    ar_start_document(context, reference, ut_date_to_days(date));
}

int16_t Station::post(const InvoiceLine& line) {
    ut_scr_set_message_line(false);
    return ar_post_keyed_line(context, line);
}

double Station::number(uint8_t file, int32_t record, uint16_t field) {
    return tmar_test::field_number(handle(file), record, field);
}

// Trailing blanks are dropped so that a padded field compares equal to a plain literal; a blank
// field comes back empty.
std::string Station::text(uint8_t file, int32_t record, uint16_t field) {
    std::string text = tmar_test::field_text(handle(file), record, field);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::vector<int32_t> Station::records(uint8_t file) { return tmar_test::records_in_use(handle(file)); }

}  // namespace posting_test
