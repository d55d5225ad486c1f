// Program 23, Charge Summary: the posting journal of a date range read in three passes over
// the journal's kind index (invoices and service charges, returned checks, budget postings),
// each with its detail lines and its totals by line type, tax code and discount; the first
// pass also sums the charges by customer, department, salesperson and buyers department in
// sorted lists of the station's work file. "Clear" deletes the journal records already marked
// done in a date range.
//
// The passes print through a ChargeOutput, so that the report itself (the layout records
// numbered below, the page checks, the totals) runs the same whether it goes to the report
// output or to a test that counts its lines.
#pragma once

#include <cstdint>

// The print layout records of the program, and what each prints.
enum ChargeRecord : int16_t {
    CR_PAGE_HEADER = 1,
    CR_DETAIL = 2,
    CR_TOTALS = 3,
    CR_SECTION_TITLE = 4,
    CR_CUSTOMER_LINE = 5,
    CR_DEPARTMENT_LINE = 6,
    CR_SALESPERSON_LINE = 7,
    CR_BUYERS_LINE = 8,
    CR_TYPE_TOTALS = 9,
    CR_TAX_CODE = 10,
    CR_DISCOUNT = 11,
    CR_DETAIL_HEADINGS = 12,
    CR_REPORT_TOTALS = 13,
};
constexpr int16_t CHARGE_RECORDS = 13;

// The options of screen section 4, in their item order.
enum ChargeOption : int16_t {
    OPTION_DETAIL = 0,       // one detail line per journal record
    OPTION_CUSTOMERS = 1,    // customer summary
    OPTION_DEPARTMENTS = 2,  // by class number
    OPTION_SALESPERSONS = 3, // by second code number
    OPTION_BUYERS = 4,       // by buyers department
    OPTION_DONE = 5,         // include the records marked done
};
constexpr int16_t CHARGE_OPTIONS = 6;
constexpr int16_t CHARGE_PASSES = 3;

// A secondary amount and an amount, summed together.
struct ChargePair {
    double secondary = 0;
    double amount = 0;
    void add(const ChargePair& other) {
        secondary += other.secondary;
        amount += other.amount;
    }
};

// The totals by line type of a pass, or of the whole report.
struct ChargeTypeTotals {
    ChargePair types[5];  // line types 1 to 5
    ChargePair other;     // line types 0 and 6
    double tax = 0;       // line type 7
    double discount = 0;  // line type 8
    void add(const ChargeTypeTotals& other);
    // The closing line of a pass or of the report: the secondary amounts of types 1-5 and the
    // other types; every amount, tax and discount included.
    ChargePair grand_total() const;
};

// One sorted list of summary nodes in the work file: the node visited last (0: empty).
struct SummaryList {
    int32_t last = 0;
};
enum SummaryKind : int16_t { LIST_CUSTOMERS = 0, LIST_DEPARTMENTS, LIST_SALESPERSONS, LIST_BUYERS };
constexpr int16_t SUMMARY_LISTS = 4;

// The node of a summary list: a 38-byte record of the work file, numbered from 1.
constexpr int16_t SUMMARY_NODE_SIZE = 38;
constexpr int SN_SECONDARY = 0;  // double
constexpr int SN_AMOUNT = 8;     // double
constexpr int SN_JOURNAL = 16;   // 32-bit: the journal record added last
constexpr int SN_NEXT = 20;      // 32-bit
constexpr int SN_PREVIOUS = 24;  // 32-bit
constexpr int SN_KEY = 28;       // 6 characters of customer number, or a 16-bit code
constexpr int CUSTOMER_KEY_SIZE = 6;

struct SummaryNode {
    ChargePair totals;
    int32_t journal = 0;
    int32_t next = 0;
    int32_t previous = 0;
    char customer[CUSTOMER_KEY_SIZE + 1] = "";
    int16_t code = 0;
};

// The files of the program, by handle (-1: not open).
struct ChargeFiles {
    int16_t customers = -1;
    int16_t customer_index = -1;     // file 02, customer number
    int16_t salespersons = -1;       // file 09
    int16_t classes = -1;            // file 11
    int16_t buyers_departments = -1; // file 13
    int16_t journal = -1;            // file 16
    int16_t journal_index = -1;      // file 19, keys beginning with the kind
};

// Where the report goes: one layout record printed with its bound values, the end of a page,
// the lines written on the page so far; and the page facts read once from the layout.
struct ChargeOutput {
    int16_t (*print)(int16_t record) = nullptr;
    int16_t (*page_end)() = nullptr;
    int16_t (*lines_on_page)() = nullptr;
    int16_t usable_lines = 0;
    int16_t record_lines[CHARGE_RECORDS + 1] = {};
};

constexpr int16_t LABEL_SIZE = 5;
constexpr int16_t TITLE_SIZE = 26;

// The values the print layout's records show; the print layout binds its value fields to
// these (record: item).
struct ChargeValues {
    double working_date = 0;         // 1: 1, a day number (date value fields hold doubles)
    int16_t page = 0;                // 1: 2
    char company_code[3] = "";       // 1: 3
    char company_name[41] = "";      // 1: 4
    char line_type_label[LABEL_SIZE] = "";  // 2: 1
    char kind_label[LABEL_SIZE] = "";       // 2: 2
    ChargePair totals_line;          // 3: 1, 2
    char title[TITLE_SIZE] = "";     // 4: 1
    char second_title[TITLE_SIZE] = "";     // 4: 2
    ChargePair node;                 // 5-8: 1, 2
    int16_t node_code = 0;           // 6-8: 3, the department, salesperson or buyers department
    ChargeTypeTotals type_totals;    // 9 and 13: 1-10 the five pairs, 11 other, 12 tax, 11: 2 / 13: 14 discount
    int16_t tax_code = 0;            // 10: 1
    double tax_code_total = 0;       // 10: 2
};

// One run of the report, or of Clear: what the operator chose and what has been summed.
struct ChargeOutput;
struct ChargeRun {
    ChargeFiles files;
    const ChargeOutput* output = nullptr;  // of the report under way
    bool options[CHARGE_OPTIONS] = {};
    int32_t from_date = 0;
    int32_t to_date = 0;

    // Of the pass under way.
    int32_t counted = 0;             // records selected
    ChargePair selected;             // every selected record's secondary amount and amount
    ChargeTypeTotals pass_totals;
    double tax_codes[256] = {};
    ChargePair section_totals;
    SummaryList lists[SUMMARY_LISTS];
    int16_t work_file = -1;
    int32_t next_node = 1;

    // Of the whole report.
    ChargeTypeTotals report_totals;
    int32_t report_counted = 0;      // records selected by all passes
    bool page_started = false;

    ChargeValues values;
};

// The kind codes each pass reads, as pairs (the second is read only when it differs).
extern const uint8_t CHARGE_PASS_KINDS[CHARGE_PASSES][2];
// The kinds and line types print with the receivables' own labels (a tax line of type 7 is
// labelled with its tax code instead).

// The program entry (row TMAR23). Never returns.
int16_t ar_charge_start();
// One run of the dialogue: 1 Print, 2 Clear.
void ar_charge_run(int16_t choice);
// Prints the report for the options and dates of g_charge: 0, 45 (the operator left the
// destination choice), or a work-file error.
int16_t ar_charge_print();

// The report with the print layout loaded and the destination chosen: started, its values
// bound, the passes printed, finished and closed, the layout released. 0 or the error of the
// report file's start or of the work file.
int16_t ar_charge_report(ChargeRun& run);
// The three passes, from the first page to the report totals, with the destination chosen:
// 0 or a work-file error (reported; the report is left for the caller to close).
int16_t ar_charge_passes(ChargeRun& run, const ChargeOutput& output);
// Ends the page when one is under way with more than 5 lines, counts the page and prints its
// header.
void ar_charge_new_page(ChargeRun& run, const ChargeOutput& output);

// Adds the journal record in the journal's buffer (number `journal`, its secondary amount and
// amount `pair`) to a code list, or to the customer list under a 6-character customer
// number. 0 or the work file's service result.
int16_t ar_charge_add_code(ChargeRun& run, SummaryList& list, int16_t code, int32_t journal, const ChargePair& pair);
int16_t ar_charge_add_customer(ChargeRun& run, const char* customer, int32_t journal, const ChargePair& pair);
// The work file's nodes. 0 or the service result.
int16_t ar_charge_read_node(const ChargeRun& run, int32_t number, SummaryNode& node);
// The first node of a list in key order (0 for an empty list), or minus a service result.
int32_t ar_charge_first_node(const ChargeRun& run, const SummaryList& list);

// Deletes the journal records marked done whose date lies in the run's range: the last index
// result (0 once every kind has been walked), or the first failing delete's error.
int16_t ar_charge_clear(ChargeRun& run);

// Calls `visit` for each journal record whose kind index key begins with `kind`, in key
// order, with the record's number; a non-zero result of `visit` stops the walk and is
// returned. Otherwise 0 when the keys ran out, or the index's failure (a damaged index, a
// read that failed: minus the find result).
using ChargeVisit = int16_t (*)(ChargeRun& run, int32_t journal);
int16_t ar_charge_walk_kind(ChargeRun& run, uint8_t kind, ChargeVisit visit);

// The state of the running program.
extern ChargeRun g_charge;
