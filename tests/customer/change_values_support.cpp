/*
 * Builds a throwaway installation from the install sources with the test's own customers, and
 * reads its customer files through the record layer. The constructor writes the data source,
 * builds the installation, names the application and company in the program globals and then opens
 * the files. Opening also copies the new handles into the run, so a run is usable only while the
 * files are open. The check needs the files closed, so it drops them first and opens them again
 * afterwards.
 */
#include "customer/change_values_support.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "admin/check.h"
#include "admin/installation_builder.h"
#include "data/field.h"
#include "data/record.h"
#include "host/program.h"
#include "menu/message.h"
#include "receivables/receivables.h"
#include "support/record_fields.h"
#include "sys/service.h"

namespace customer_test {

namespace fs = std::filesystem;

ChangeCompany::ChangeCompany(const std::vector<TestCustomer>& customers) {
    const fs::path sources = scratch_.path() + "sources";
    fs::copy(fs::path(TMAR_SOURCE_DIR) / "install", sources, fs::copy_options::recursive);
    const fs::path data = sources / "companies" / "01" / "data";
    // No open items, transactions, budgets or journal: the customers' balances stand alone.
    for (const char* emptied : {"06.txt", "07.txt", "08.txt", "16.txt"}) fs::remove(data / emptied);
    std::string text = "header\n  5 2\n  6 2\n";
    // Records count from 1 in list order, so the first customer given is record 1 and tests can
    // address customers by their place in the list.
    int record = 0;
    for (const TestCustomer& c : customers) {
        text += "\nrecord " + std::to_string(++record) + "\n  18 \"" + c.number + "\"\n  19 \"" + c.name + "\"\n";
        for (const std::string& field : c.fields) text += "  " + field + "\n";
    }
    tmar_test::write_file((data / "01.txt").string(), text);
    folder_ = scratch_.path() + "ar/";
    admin::build_installation(sources.string(), scratch_.path() + "ar", {});
    std::snprintf(g_program.application, sizeof g_program.application, "TMAR");
    std::snprintf(g_program.company, sizeof g_program.company, "01");
    ut_msg_set_observer([](const ShownMessage&) {});
    open();
}

ChangeCompany::~ChangeCompany() {
    // The files are closed here, before the scratch directory that holds them is destroyed with
    // the members.
    files_.reset();
    ut_msg_set_observer(nullptr);
}

void ChangeCompany::open() {
    // Any earlier files must be closed before this call: the new set is opened before the old
    // pointer is replaced, and mode 1 is exclusive. The run's criteria are not touched, so
    // selections outlive a reopening.
    files_ = std::make_unique<CustomerFiles>(folder_, 1);
    run.customer_file = files_->handle(CUSTOMER_FILE);
    run.number_index = files_->handle(CUSTOMER_NUMBER_INDEX);
    run.decimals = 2;
    run.salespersons = 20;
    run.tax_codes = 20;
}

std::vector<std::string> ChangeCompany::check() {
    files_.reset();
    std::vector<std::string> findings = admin::check_company(folder_);
    open();
    return findings;
}

CustomerFiles::CustomerFiles(const std::string& folder, uint8_t mode)
    : files_(folder, "TMAR", "01",
             std::vector<uint8_t>{CUSTOMER_FILE, CUSTOMER_NUMBER_INDEX, CUSTOMER_NAME_INDEX, CUSTOMER_TELEPHONE_INDEX,
                                  CUSTOMER_RUN_ORDER_INDEX},
             mode) {}

std::vector<int32_t> CustomerFiles::records() { return tmar_test::records_in_use(handle(CUSTOMER_FILE)); }

double CustomerFiles::number(int32_t record, uint16_t field) {
    return tmar_test::field_number(handle(CUSTOMER_FILE), record, field);
}

std::string CustomerFiles::text(int32_t record, uint16_t field) {
    return tmar_test::field_text(handle(CUSTOMER_FILE), record, field);
}

}  // namespace customer_test
