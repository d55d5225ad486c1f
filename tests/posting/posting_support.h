// A small receivables company for the posting tests: the demo installation's dictionary,
// code files and messages, with a few customers of the test's own and no open items,
// transactions, budgets or journal records yet. And a station on it: the files program 17
// posts to, opened through the library, with the messages they report captured.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "admin/company_builder.h"
#include "admin/company_files.h"
#include "receivables/invoice_posting.h"
#include "support/scratch.h"

namespace posting_test {

struct Customer {
    std::string number;
    std::string name;
    std::string telephone;
    double credit_limit = 0;
    int16_t salesperson = 1;
    uint8_t tax_areas[4] = {1, 2, 0, 0};
    int16_t payment_days = 30;
    char payment_first_of_month = 'N';
    int16_t discount_days = 10;
    char discount_first_of_month = 'N';
    double discount_percent = 0;
    uint8_t carrier = 0;
};

// Three customers of different terms and credit limits.
std::vector<Customer> standard_customers();

class PostingCompany {
public:
    // `header` adds lines of the customer file's header (data number and value, indented).
    explicit PostingCompany(const std::vector<Customer>& customers = standard_customers(),
                            const admin::Capacities& capacities = {}, const std::string& header = "");
    // The installation's directory, with a trailing "/".
    const std::string& folder() const { return folder_; }
    std::string file(const std::string& name) const { return folder_ + name; }
    // What tmar-admin check reports; empty when sound. No station may be open.
    std::vector<std::string> check() const;

private:
    tmar_test::ScratchDirectory scratch_;
    std::string folder_;
};

// The files program 17 opens.
std::vector<uint8_t> charge_files();

// Files of the company open in this process (program 17's unless others are asked for), a
// posting context on them and the numbers of the messages shown.
class Station {
public:
    explicit Station(const std::string& folder, const std::vector<uint8_t>& files = charge_files());
    ~Station();

    PostingContext context;
    std::vector<int16_t> messages;
    std::vector<std::string> message_texts;  // the argument of each message

    int16_t handle(uint8_t file) const { return files_->handle(file); }
    // Forgets the messages and clears the message line, so that the next one is shown.
    void clear_messages();
    // Reads the customer and starts a document dated `date` ("MM/DD/YY" or "MM.DD.YY").
    void start_document(int32_t customer, const char* reference, const char* date);
    int16_t post(const InvoiceLine& line);

    // A field of a record, read through the record layer (record 0: the header section).
    double number(uint8_t file, int32_t record, uint16_t field);
    std::string text(uint8_t file, int32_t record, uint16_t field);
    // The record numbers in use of a data file, in order.
    std::vector<int32_t> records(uint8_t file);

private:
    std::unique_ptr<admin::CompanyFiles> files_;
};

}  // namespace posting_test
