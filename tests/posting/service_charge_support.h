// A small company for the service-charge tests: customers of the test's own with their open
// items (each item one transaction of its balance), built by the installation builder, so
// that the netting of every customer can be worked out by hand. And a station on it: the
// files program 19 works with, opened through the library, with a register recorder in place
// of the report output.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "admin/company_files.h"
#include "posting/service_charge.h"
#include "support/scratch.h"

namespace service_charge_test {

struct Item {
    std::string reference;
    uint8_t kind = KIND_INVOICE;
    double balance = 0;
    std::string date;  // "MM.DD.YY"
    std::string due;
};

struct Customer {
    std::string number;
    std::string name;
    std::string category;
    double percent = 0;
    std::vector<Item> items;  // in date order
};

class Company {
public:
    // `capacities`: file number and record capacity, as `tmar-admin build --capacity`.
    explicit Company(const std::vector<Customer>& customers, const std::map<uint8_t, uint32_t>& capacities = {});
    const std::string& folder() const { return folder_; }
    // What tmar-admin check reports; empty when sound. No station may be open.
    std::vector<std::string> check() const;
    // Every file of the installation with its contents, by name.
    std::map<std::string, std::string> files() const;

private:
    tmar_test::ScratchDirectory scratch_;
    std::string folder_;
};

// One register line or section as the run printed it.
struct Printed {
    int16_t section = 0;
    int16_t page = 0;
    RegisterLine line;
    double totals[TOTAL_COUNT + 1] = {};
};

class Station {
public:
    explicit Station(const std::string& folder);
    ~Station();

    ServiceChargeRun run;
    std::vector<Printed> printed;
    int pages_advanced = 0;
    int detail_lines_per_page = 1000;  // the page is full once it holds this many
    int16_t open_result = 0;           // what the report's open answers
    bool closed = false;
    // Called after each detail line is recorded.
    void (*after_detail)(Station& station, const Printed& line) = nullptr;
    std::vector<int16_t> messages;
    std::vector<std::string> message_texts;

    int16_t handle(uint8_t file) const { return files_->handle(file); }
    int16_t start();  // ar_service_charge_run with the recorder
    // The detail lines printed, in order.
    std::vector<Printed> lines() const;
    const Printed* line_of(const std::string& number) const;
    const Printed* totals() const;

    double number(uint8_t file, int32_t record, uint16_t field);
    std::string text(uint8_t file, int32_t record, uint16_t field);
    std::vector<int32_t> records(uint8_t file);
    int32_t customer(const std::string& number);

private:
    std::unique_ptr<admin::CompanyFiles> files_;
};

// Dates of the fixture.
constexpr const char CUTOFF[] = "01.15.27";

// The company most tests use; each customer's netting is written beside it.
std::vector<Customer> standard_customers();

}  // namespace service_charge_test
