// A company for the tests of program 22: the demo installation with customers of the test's
// own, and the run's files (01-05) open exclusively in this process, as the program opens them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "admin/company_files.h"
#include "customer/change_values.h"
#include "support/scratch.h"

namespace customer_test {

// One customer as its lines of the data source: "FIELD VALUE" each (the number, name and
// telephone are given apart).
struct TestCustomer {
    std::string number;
    std::string name;
    std::vector<std::string> fields = {};
};

// The customer files of an installation opened in this process (mode 0 shared, 1 exclusive),
// read through the record layer.
class CustomerFiles {
public:
    CustomerFiles(const std::string& folder, uint8_t mode);
    int16_t handle(uint8_t file) const { return files_.handle(file); }
    // A field of a customer as a number or a text (trailing blanks kept).
    double number(int32_t record, uint16_t field);
    std::string text(int32_t record, uint16_t field);
    // The customers in use, in record order.
    std::vector<int32_t> records();

private:
    admin::CompanyFiles files_;
};

class ChangeCompany {
public:
    explicit ChangeCompany(const std::vector<TestCustomer>& customers);
    ~ChangeCompany();

    // The run as the program starts it: the files, the company's decimals, the record counts.
    ChangeRun run;
    double number(int32_t record, uint16_t field) { return files_->number(record, field); }
    std::string text(int32_t record, uint16_t field) { return files_->text(record, field); }
    // Closes the files, runs the administrator's check and opens them again: its findings.
    std::vector<std::string> check();
    // The installation's directory, with a trailing "/"; the files closed, and opened again.
    const std::string& folder() const { return folder_; }
    void close() { files_.reset(); }
    void open();

private:
    tmar_test::ScratchDirectory scratch_;
    std::string folder_;
    std::unique_ptr<CustomerFiles> files_;
};

}  // namespace customer_test
