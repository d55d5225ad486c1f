// A small company for the charge summary: the demo installation's dictionary, code files and
// messages, a few customers and a journal of the test's own (no open items: the report reads
// the journal only). A station on it with the program's files open, and a report output that
// records what the passes print instead of printing it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "admin/company_files.h"
#include "customer/charge_summary.h"
#include "support/scratch.h"

namespace charge_test {

struct Journal {
    int32_t customer = 1;
    const char* date = "03.10.26";
    uint8_t kind = 0;
    uint8_t code = 0;
    double amount = 0;
    int16_t class_number = 1;
    int16_t salesperson = 1;
    double secondary = 0;
    int16_t buyers = 0;
    uint8_t line_type = 1;
    char done = 'N';
};

// Customers 1-3 are "000100", "000200", "000300"; `deleted` customers are left out (their
// record numbers stay free).
class ChargeCompany {
public:
    ChargeCompany(const std::vector<Journal>& journal, const std::vector<int32_t>& deleted = {});
    // The demo company as the installation builds it.
    ChargeCompany();
    const std::string& folder() const { return folder_; }
    std::vector<std::string> check() const;

private:
    tmar_test::ScratchDirectory scratch_;
    std::string folder_;
};

// What the passes printed: each record number in order, 0 for a page end, with the lines each
// took (record 1 four lines, the rest one) on pages of 30 usable lines.
struct Printed {
    std::vector<int16_t> records;
    std::vector<std::string> line_labels;  // record 2: line-type label / kind label
    std::vector<std::string> titles;       // record 4
    std::vector<ChargePair> totals_lines;  // record 3
    std::vector<std::pair<int16_t, double>> tax_lines;  // record 10
    std::vector<std::string> customer_lines;  // record 5: customer number / name
    // Records 5-8: the record, the customer number or the code, and the node's totals.
    struct SummaryLine {
        int16_t record;
        std::string key;
        ChargePair totals;
    };
    std::vector<SummaryLine> summary_lines;
    std::vector<ChargeTypeTotals> type_totals;  // record 9, one a pass that selected records
    int16_t lines = 0;
};

class ChargeStation {
public:
    explicit ChargeStation(const std::string& folder);
    ~ChargeStation();

    ChargeRun run;
    ChargeOutput output;
    Printed& printed();
    // The three passes with every summary; options as given.
    int16_t print(std::vector<ChargeOption> options, int32_t from = 0, int32_t to = 0x7FFFFFFF);
    std::vector<int32_t> journal_records();
    std::vector<int16_t> messages;

private:
    std::unique_ptr<admin::CompanyFiles> files_;
};

}  // namespace charge_test
