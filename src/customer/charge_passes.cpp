// The three passes of the charge summary: each walks the journal's kind index over its kinds,
// prints a detail line per selected record when asked, sums the records by line type and tax
// code, and closes with its totals on a page of their own; the first pass also fills and
// prints the summary lists. The report totals follow the last pass.
#include <cstdio>
#include <cstring>

#include "customer/charge_summary.h"
#include "data/dictionary.h"
#include "data/field.h"
#include "data/key_index.h"
#include "data/record.h"
#include "data/work_file.h"
#include "receivables/receivables.h"
#include "sys/service.h"

const uint8_t CHARGE_PASS_KINDS[CHARGE_PASSES][2] = {
    {KIND_INVOICE, KIND_SERVICE_CHARGE},
    {KIND_RETURNED_CHECK, KIND_RETURNED_CHECK},
    {KIND_BUDGET, KIND_BUDGET},
};

void ChargeTypeTotals::add(const ChargeTypeTotals& other) {
    for (int t = 0; t < 5; ++t) types[t].add(other.types[t]);
    this->other.add(other.other);
    tax += other.tax;
    discount += other.discount;
}

ChargePair ChargeTypeTotals::grand_total() const {
    ChargePair total;
    for (const ChargePair& type : types) total.add(type);
    total.add(other);
    total.amount += tax + discount;
    return total;
}

namespace {

// A page on which no more than this many lines are used holds nothing but what a new page
// prints first: it is not ended again before the next pass.
constexpr int16_t PAGE_ALMOST_EMPTY = 4;
constexpr int16_t PAGE_WORTH_ENDING = 5;
// The first line of a pass after the one before ended its page starts a page of its own.
constexpr int16_t PAGE_STARTED_LINES = 4;

const char NON_AR_CUSTOMER[] = "Non AR Customer";
const char* const SUMMARY_TITLES[SUMMARY_LISTS] = {"Customer", "Department", "Salesperson", "Buyers Department"};
const ChargeRecord SUMMARY_LINES[SUMMARY_LISTS] = {CR_CUSTOMER_LINE, CR_DEPARTMENT_LINE, CR_SALESPERSON_LINE, CR_BUYERS_LINE};
const ChargeOption SUMMARY_OPTIONS[SUMMARY_LISTS] = {OPTION_CUSTOMERS, OPTION_DEPARTMENTS, OPTION_SALESPERSONS, OPTION_BUYERS};

int16_t lines_used(const ChargeRun& run) { return run.output->lines_on_page(); }
void print(const ChargeRun& run, int16_t record) { run.output->print(record); }
bool fits(const ChargeRun& run, int16_t record) {
    return lines_used(run) + run.output->record_lines[record] <= run.output->usable_lines;
}

// Every record but the detail line: on a new page when it does not fit, under the title of the
// section it belongs to.
void print_checked(ChargeRun& run, int16_t record) {
    if (!run.page_started || !fits(run, record)) {
        ar_charge_new_page(run, *run.output);
        print(run, CR_SECTION_TITLE);
        if (record == CR_SECTION_TITLE) return;
    }
    print(run, record);
}

void set_title(ChargeRun& run, const char* title, const char* second) {
    std::snprintf(run.values.title, sizeof run.values.title, "%s", title);
    std::snprintf(run.values.second_title, sizeof run.values.second_title, "%s", second);
}

// Whether a code or customer number names a record to read: one in the file that is not
// deleted. A record another station holds is in use all the same: its read waits for it.
bool names_a_record(int32_t number, int16_t handle) { return number > 0 && ut_rec_in_use(number, handle); }

// Reads the record of a code file, or empties its buffer when there is none to read.
void load_code_record(int16_t handle, int32_t number) {
    if (handle < 0) return;
    if (!names_a_record(number, handle) || ut_rec_access(SECTION_DATA, &number, handle, REC_READ_WAIT) != 0)
        ut_fld_clear_section(SECTION_DATA, handle);
}

// The customer of the journal record in the journal's buffer: its number, or 0 with the
// customer buffer emptied when the journal names none or one that has been deleted.
int32_t load_journal_customer(const ChargeRun& run) {
    int32_t customer = 0;
    ut_fld_get(SECTION_DATA, JR_CUSTOMER, &customer, run.files.journal);
    if (!names_a_record(customer, run.files.customers)) customer = 0;
    load_code_record(run.files.customers, customer);
    return customer;
}

void print_detail(ChargeRun& run, int16_t pass) {
    const int16_t used = lines_used(run);
    if (!fits(run, CR_DETAIL) || !run.page_started || (pass > 1 && used < PAGE_STARTED_LINES)) {
        if (run.page_started && used > PAGE_ALMOST_EMPTY) run.output->page_end();
        ar_charge_new_page(run, *run.output);
        print(run, CR_DETAIL_HEADINGS);
    }
    print(run, CR_DETAIL);
}

void add_to_totals(ChargeRun& run, uint8_t line_type, uint8_t tax_code, const ChargePair& pair) {
    run.selected.add(pair);
    ChargeTypeTotals& totals = run.pass_totals;
    if (line_type >= LINE_TAXABLE_MERCHANDISE && line_type <= LINE_TAXABLE_FREIGHT) {
        totals.types[line_type - 1].add(pair);
    } else if (line_type == LINE_TAX) {
        totals.tax += pair.amount;
        run.tax_codes[tax_code] += pair.amount;
    } else if (line_type == LINE_DISCOUNT) {
        totals.discount += pair.amount;
    } else if (line_type == 0 || line_type == LINE_FREIGHT) {
        totals.other.add(pair);
    }
}

int16_t add_to_lists(ChargeRun& run, int32_t journal, int32_t customer, uint8_t line_type, const ChargePair& pair) {
    int16_t buyers = 0, department = 0, salesperson = 0;
    ut_fld_get(SECTION_DATA, JR_CARRIED, &buyers, run.files.journal);
    ut_fld_get(SECTION_DATA, JR_CLASS, &department, run.files.journal);
    ut_fld_get(SECTION_DATA, JR_SALESPERSON, &salesperson, run.files.journal);
    int16_t result = 0;
    if (run.options[OPTION_CUSTOMERS]) {
        char number[CUSTOMER_KEY_SIZE + 1] = "      ";
        if (customer != 0) ut_fld_get(SECTION_DATA, CU_NUMBER, number, run.files.customers);
        if ((result = ar_charge_add_customer(run, number, journal, pair)) != 0) return result;
    }
    if (run.options[OPTION_DEPARTMENTS] &&
        (result = ar_charge_add_code(run, run.lists[LIST_DEPARTMENTS], department, journal, pair)) != 0)
        return result;
    // Freight and tax lines are not a salesperson's sales.
    const bool sold = line_type != LINE_TAXABLE_FREIGHT && line_type != LINE_FREIGHT && line_type != LINE_TAX;
    if (run.options[OPTION_SALESPERSONS] && sold && salesperson != 0 &&
        (result = ar_charge_add_code(run, run.lists[LIST_SALESPERSONS], salesperson, journal, pair)) != 0)
        return result;
    if (run.options[OPTION_BUYERS] && buyers != 0 &&
        (result = ar_charge_add_code(run, run.lists[LIST_BUYERS], buyers, journal, pair)) != 0)
        return result;
    return 0;
}

int16_t g_pass = 0;  // of the walk under way, for its visits

int16_t visit_record(ChargeRun& run, int32_t journal) {
    const int16_t handle = run.files.journal;
    int16_t result = ut_rec_access(SECTION_DATA, &journal, handle, REC_READ_WAIT);
    if (result != 0) return result;
    char done[2] = "";
    int32_t date = 0;
    uint8_t line_type = 0, tax_code = 0, kind = 0;
    ut_fld_get(SECTION_DATA, JR_DONE, done, handle);
    ut_fld_get(SECTION_DATA, JR_DATE, &date, handle);
    if (!run.options[OPTION_DONE] && done[0] == 'Y') return 0;
    if (date < run.from_date || date > run.to_date) return 0;

    ut_fld_get(SECTION_DATA, JR_LINE_TYPE, &line_type, handle);
    ut_fld_get(SECTION_DATA, JR_CODE, &tax_code, handle);
    ut_fld_get(SECTION_DATA, JR_KIND, &kind, handle);
    if (line_type == LINE_TAX) {
        // The secondary amount of a tax line is its taxable base, not a charge.
        std::snprintf(run.values.line_type_label, LABEL_SIZE, "T%3d", tax_code);
        const double none = 0;
        ut_fld_put(SECTION_DATA, JR_SECONDARY_AMOUNT, &none, handle);
    } else {
        std::snprintf(run.values.line_type_label, LABEL_SIZE, "%s", line_type < 10 ? LINE_TYPE_LABELS[line_type] : "");
    }
    std::snprintf(run.values.kind_label, LABEL_SIZE, "%s", kind < 8 ? OPEN_ITEM_KIND_LABELS[kind] : "");
    ++run.counted;

    const int32_t customer = load_journal_customer(run);
    if (run.options[OPTION_DETAIL]) print_detail(run, g_pass);

    ChargePair pair;
    ut_fld_get(SECTION_DATA, JR_SECONDARY_AMOUNT, &pair.secondary, handle);
    ut_fld_get(SECTION_DATA, JR_AMOUNT, &pair.amount, handle);
    if (g_pass == 1 && (result = add_to_lists(run, journal, customer, line_type, pair)) != 0) return result;
    add_to_totals(run, line_type, tax_code, pair);
    return 0;
}

// The summary line of a node, with the buffers its columns come from.
int16_t load_node_line(ChargeRun& run, int16_t kind, const SummaryNode& node) {
    int32_t journal = node.journal;
    const int16_t result = ut_rec_access(SECTION_DATA, &journal, run.files.journal, REC_READ_WAIT);
    if (result != 0) return result;
    switch (kind) {
        case LIST_CUSTOMERS: {
            uint8_t key[KEY_MAX_LENGTH] = {};
            std::memcpy(key, node.customer, CUSTOMER_KEY_SIZE);
            int32_t customer = ut_key_find(key, CUSTOMER_KEY_SIZE, KEY_EXACT, run.files.customer_index);
            if (customer > 0 && ut_rec_access(SECTION_DATA, &customer, run.files.customers, REC_READ_WAIT) == 0) break;
            // A customer number field has room for six characters: the words go where the
            // name is printed, beside the blank number.
            ut_fld_clear_section(SECTION_DATA, run.files.customers);
            ut_fld_put(SECTION_DATA, CU_NAME, NON_AR_CUSTOMER, run.files.customers);
            break;
        }
        case LIST_DEPARTMENTS: load_code_record(run.files.classes, node.code); break;
        case LIST_SALESPERSONS: load_code_record(run.files.salespersons, node.code); break;
        default:
            load_code_record(run.files.buyers_departments, node.code);
            load_journal_customer(run);
            break;
    }
    return 0;
}

int16_t print_summary(ChargeRun& run, int16_t kind) {
    set_title(run, SUMMARY_TITLES[kind], kind == LIST_BUYERS ? "Customer Number" : "");
    print_checked(run, CR_SECTION_TITLE);
    run.section_totals = ChargePair{};
    int32_t at = ar_charge_first_node(run, run.lists[kind]);
    if (at < 0) return static_cast<int16_t>(-at);
    while (at != 0) {
        SummaryNode node;
        int16_t result = ar_charge_read_node(run, at, node);
        if (result == 0) result = load_node_line(run, kind, node);
        if (result != 0) return result;
        run.section_totals.add(node.totals);
        run.values.node = node.totals;
        run.values.node_code = node.code;
        if (kind != LIST_BUYERS || node.code > 0) print_checked(run, SUMMARY_LINES[kind]);
        at = node.next;
    }
    run.values.totals_line = run.section_totals;
    print_checked(run, CR_TOTALS);
    return 0;
}

void print_type_totals(ChargeRun& run) {
    ar_charge_new_page(run, *run.output);
    set_title(run, "", "");
    print(run, CR_SECTION_TITLE);
    run.values.type_totals = run.pass_totals;
    print(run, CR_TYPE_TOTALS);
    for (int code = 0; code < 256; ++code) {
        if (run.tax_codes[code] == 0) continue;
        run.values.tax_code = static_cast<int16_t>(code);
        run.values.tax_code_total = run.tax_codes[code];
        print_checked(run, CR_TAX_CODE);
    }
    print_checked(run, CR_DISCOUNT);
    run.values.totals_line = run.pass_totals.grand_total();
    print_checked(run, CR_TOTALS);
    run.report_totals.add(run.pass_totals);
}

void start_pass(ChargeRun& run) {
    std::memset(run.tax_codes, 0, sizeof run.tax_codes);
    run.counted = 0;
    run.selected = ChargePair{};
    run.pass_totals = ChargeTypeTotals{};
    for (SummaryList& list : run.lists) list = SummaryList{};
    run.next_node = 1;
}

int16_t run_pass(ChargeRun& run, int16_t pass) {
    g_pass = pass;
    const uint8_t* kinds = CHARGE_PASS_KINDS[pass - 1];
    for (int k = 0; k < 2; ++k) {
        if (k == 1 && kinds[1] == kinds[0]) break;
        const int16_t result = ar_charge_walk_kind(run, kinds[k], visit_record);
        if (result != 0) return result;
    }
    if (run.options[OPTION_DETAIL] && run.counted > 0) {
        run.values.totals_line = run.selected;
        print_checked(run, CR_TOTALS);
    }
    if (pass == 1) {
        for (int16_t kind = 0; kind < SUMMARY_LISTS; ++kind) {
            if (!run.options[SUMMARY_OPTIONS[kind]] || run.lists[kind].last == 0) continue;
            const int16_t result = print_summary(run, kind);
            if (result != 0) return result;
        }
    }
    if (run.counted > 0) print_type_totals(run);
    return 0;
}

}  // namespace

void ar_charge_new_page(ChargeRun& run, const ChargeOutput& output) {
    if (run.page_started && output.lines_on_page() > PAGE_WORTH_ENDING) output.page_end();
    ++run.values.page;
    output.print(CR_PAGE_HEADER);
    run.page_started = true;
}

int16_t ar_charge_passes(ChargeRun& run, const ChargeOutput& output) {
    run.output = &output;
    run.report_totals = ChargeTypeTotals{};
    run.report_counted = 0;
    run.page_started = false;
    run.values.page = 0;
    for (int16_t pass = 1; pass <= CHARGE_PASSES; ++pass) {
        start_pass(run);
        uint8_t first[SUMMARY_NODE_SIZE] = {};
        int16_t result = ut_work_create(first, SUMMARY_NODE_SIZE, &run.work_file);
        if (result != 0) return result;  // reported there
        result = run_pass(run, pass);
        ut_service(SVC_CLOSE, {.handle = run.work_file});
        run.work_file = -1;
        if (result != 0) {
            ut_work_delete();
            return result;
        }
        run.report_counted += run.counted;
        if (run.counted > 0 && pass < CHARGE_PASSES && lines_used(run) > PAGE_ALMOST_EMPTY) output.page_end();
    }
    ut_work_delete();
    // The grand totals close every report that printed anything, not only one that reached the
    // budget postings: they are what an accountant carries forward.
    if (run.report_counted > 0) {
        ar_charge_new_page(run, output);
        set_title(run, "Report Totals", "");
        print(run, CR_SECTION_TITLE);
        run.values.type_totals = run.report_totals;
        print(run, CR_REPORT_TOTALS);
        run.values.totals_line = run.report_totals.grand_total();
        print_checked(run, CR_TOTALS);
    }
    return 0;
}
