// The invoice posting the benchmarks time on our engine: a company of the demo installation
// with room made for the run, one station's files and context on it, and documents of five
// lines (taxable and other merchandise, a discount, freight, a tax line) posted to customers
// chosen by document and station.
#pragma once

#include <string>

#include "admin/company_files.h"
#include "posting/receipt_posting.h"
#include "receivables/invoice_posting.h"

namespace bench {

constexpr int BENCH_CUSTOMERS = 60;
constexpr int LINES_PER_DOCUMENT = 5;

// The line of a document in position n: type, amount, secondary amount.
struct BenchLine {
    uint8_t type;
    double amount;
    double secondary;
};
extern const BenchLine BENCH_DOCUMENT[LINES_PER_DOCUMENT];

int64_t customer_of(int document, int station);

// A demo company in `parent` + `name` with room for `documents` documents; its folder with a
// trailing "/".
std::string build_posting_company(const std::string& parent, const std::string& name, int documents);

// One station's files (those program 17 posts an invoice to, and the class file a payment
// reads) and context on a company of our engine.
struct OurStation {
    explicit OurStation(const std::string& folder);
    admin::CompanyFiles files;
    PostingContext context;
};

// A payment's context on the station's files: the card companies found through the
// customer-number index, the class file kept open.
ReceiptContext receipt_context(const OurStation& station);

// Posts `documents` documents as station `number`; false when a posting fails (reported).
bool post_ours(OurStation& station, int documents, int number);

}  // namespace bench
