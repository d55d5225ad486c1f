/*
 * Builds a company sized for a benchmark run, opens one station's files on it, and posts fixed
 * documents through the receivables engine. The folder returned by the build is what a station is
 * opened on, and the station's context then carries the state from one posting call to the next.
 * Within a document the order is fixed: load the customer, start the document, post the lines,
 * flush the tax.
 */
#include "support/our_posting.h"

#include <cstdio>

#include "admin/installation_builder.h"
#include "sys/date.h"

namespace bench {

const BenchLine BENCH_DOCUMENT[LINES_PER_DOCUMENT] = {
    {LINE_TAXABLE_MERCHANDISE, 120.00, 70.00},
    {LINE_DISCOUNT, 5.00, 0},
    {LINE_MERCHANDISE, 45.50, 20.00},
    {LINE_TAXABLE_FREIGHT, 12.00, 0},
    {LINE_TAX, 8.11, 0},
};

// For document and station numbers from 0 up the result stays within 1 to 60: document 3 at
// station 2 gives (21 + 2) % 60 + 1 = 24. As 7 and 60 share no factor, 60 documents in a row reach
// 60 different customers.
int64_t customer_of(int document, int station) { return (document * 7 + station) % BENCH_CUSTOMERS + 1; }

std::string build_posting_company(const std::string& parent, const std::string& name, int documents) {
    const std::string folder = parent + name;
    const uint32_t lines = static_cast<uint32_t>(documents * LINES_PER_DOCUMENT);
    // For 1000 documents this asks for 2000 open items and 13000 each of transactions and journal
    // records, since a document makes one item but five lines.
    admin::build_installation(std::string(TMAR_SOURCE_DIR) + "/install", folder,
                              {{OPEN_ITEM_FILE, static_cast<uint32_t>(documents) + 1000},
                               {ITEM_TRANSACTION_FILE, lines + 8000},
                               {POSTING_JOURNAL_FILE, lines + 8000}});
    return folder + "/";
}

OurStation::OurStation(const std::string& folder)
    : files(folder, "TMAR", "01",
            {CUSTOMER_FILE, CUSTOMER_NUMBER_INDEX, CUSTOMER_NAME_INDEX, CUSTOMER_TELEPHONE_INDEX, CUSTOMER_RUN_ORDER_INDEX,
             OPEN_ITEM_FILE, ITEM_TRANSACTION_FILE, CLASS_FILE, POSTING_JOURNAL_FILE, JOURNAL_KIND_INDEX},
            0) {
    // The handles exist by now because `files` is declared before `context` and opened in the
    // initializer list.
    context.files = {files.handle(CUSTOMER_FILE), files.handle(OPEN_ITEM_FILE), files.handle(ITEM_TRANSACTION_FILE),
                     files.handle(POSTING_JOURNAL_FILE)};
}

ReceiptContext receipt_context(const OurStation& station) {
    ReceiptContext receipt;
    receipt.files = station.context.files;
    receipt.customer_index = station.files.handle(CUSTOMER_NUMBER_INDEX);
    receipt.class_file = station.files.handle(CLASS_FILE);
    return receipt;
}

// Stops at the first nonzero result; documents posted before it are not undone here.
bool post_ours(OurStation& station, int documents, int number) {
    const int32_t date = ut_date_to_days("03.10.26");
    for (int d = 0; d < documents; ++d) {
        if (ar_load_customer(station.context, static_cast<int32_t>(customer_of(d, number))) != 0) return false;
        // The run posts far past every customer's credit limit; the warning an operator would
        // see for that is not part of the work measured.
        station.context.credit_limit = 0;
        ar_start_document(station.context, "BENCH", date);
        for (const BenchLine& l : BENCH_DOCUMENT) {
            InvoiceLine line;
            line.type = l.type;
            line.amount = l.amount;
            line.secondary = l.secondary;
            line.salesperson = 1;
            line.tax_code = 1;
            if (const int16_t result = ar_post_keyed_line(station.context, line); result != 0) {
                std::fprintf(stderr, "benchmark: a line could not be posted (%d)\n", result);
                return false;
            }
        }
        // Must come after the last line and before the next pass loads another customer into the
        // same context.
        if (ar_flush_tax_slots(station.context) != 0) return false;
    }
    return true;
}

}  // namespace bench
