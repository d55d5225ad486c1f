/*
 * Builds a small company from source text, opens a station on it and captures what the charge
 * summary prints. The company constructor writes customer and journal sources over a copy of the
 * demo installation and has the installation builder turn them into data files. The station opens
 * those files, hands their handles to its ChargeRun and puts local functions into its
 * ChargeOutput. During print() the passes call these functions, which copy the run's current
 * values into one shared Printed; it is emptied by each new station and each print().
 */
#include "customer/charge_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "admin/check.h"
#include "admin/installation_builder.h"
#include "data/field.h"
#include "data/record.h"
#include "host/program.h"
#include "menu/message.h"
#include "receivables/receivables.h"
#include "screen/screen.h"
#include "support/record_fields.h"
#include "sys/service.h"

namespace charge_test {

namespace fs = std::filesystem;

namespace {

// Writes records as lines of field number and value. Numbers follow the vector from 1, so
// journal[i] becomes record i + 1, which the tests rely on when they compare record numbers.
std::string journal_source(const std::vector<Journal>& journal) {
    std::string text;
    int record = 0;
    for (const Journal& j : journal) {
        char block[512];
        ++record;
        // Amounts are written with two decimals, so a test's values must be whole cents to come
        // back unchanged.
        std::snprintf(block, sizeof block,
                      "\nrecord %d\n  69 %d\n  72 \"R%05d\"\n  73 %s\n  76 %d\n  77 %d\n  78 %.2f\n  81 %d\n  82 %d\n"
                      "  84 %.2f\n  86 %d\n  87 %d\n  221 \"%c\"\n",
                      record, j.customer, record, j.date, j.kind, j.code, j.amount, j.class_number, j.salesperson,
                      j.secondary, j.buyers, j.line_type, j.done);
        text += block;
    }
    return text;
}

std::string customer_source(const std::vector<int32_t>& deleted) {
    std::string text = "header\n  5 2\n  6 2\n  222 \"Y\"\n";
    const char* const names[] = {"Abbott Supply", "Barlow Mills", "Corbin Brothers"};
    for (int32_t c = 1; c <= 3; ++c) {
        // Skipping the text but not the number keeps the others in place: with customer 2 deleted,
        // records 1 and 3 remain.
        if (std::find(deleted.begin(), deleted.end(), c) != deleted.end()) continue;
        char block[256];
        std::snprintf(block, sizeof block, "\nrecord %d\n  18 \"000%d00\"\n  19 \"%s\"\n  26 \"TEST\"\n", c, c, names[c - 1]);
        text += block;
    }
    return text;
}

// The output functions receive a record number at most and no context, so the capture and the run
// they read must be reachable from here. This allows one printing station at a time in a process.
Printed g_printed;
ChargeRun* g_run = nullptr;

// Used both for the table given to the passes and for counting printed lines, so the two cannot
// disagree.
int16_t record_lines(int16_t record) { return record == CR_PAGE_HEADER ? 4 : 1; }

int16_t print_record(int16_t record) {
    g_printed.records.push_back(record);
    g_printed.lines = static_cast<int16_t>(g_printed.lines + record_lines(record));
    // The values are copied at once because the run reuses them for the next record.
    const ChargeValues& v = g_run->values;
    if (record == CR_DETAIL) g_printed.line_labels.push_back(std::string(v.line_type_label) + "/" + v.kind_label);
    if (record == CR_SECTION_TITLE) g_printed.titles.push_back(v.title);
    if (record == CR_TOTALS) g_printed.totals_lines.push_back(v.totals_line);
    if (record == CR_TAX_CODE) g_printed.tax_lines.emplace_back(v.tax_code, v.tax_code_total);
    if (record == CR_TYPE_TOTALS) g_printed.type_totals.push_back(v.type_totals);
    // Relies on the department, salesperson and buyers records having consecutive numbers; these
    // lines are identified by a code, the customer line below by its number.
    if (record >= CR_DEPARTMENT_LINE && record <= CR_BUYERS_LINE)
        g_printed.summary_lines.push_back({record, std::to_string(v.node_code), v.node});
    if (record == CR_CUSTOMER_LINE) {
        char number[8] = "", name[32] = "";
        // Number and name come from the customer file's record buffer, not from the run's values,
        // so they show what the pass had there when it printed the line. Trailing blanks are cut,
        // but leading ones stay: a blank number gives six spaces before the slash.
        ut_fld_get(SECTION_DATA, CU_NUMBER, number, g_run->files.customers);
        ut_fld_get(SECTION_DATA, CU_NAME, name, g_run->files.customers);
        std::string text = std::string(number) + "/" + name;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        g_printed.customer_lines.push_back(text);
        g_printed.summary_lines.push_back({record, std::string(number), v.node});
    }
    return 0;
}

// Records the page end as 0 and restarts the line count that lines_on_page() reports to the
// passes.
int16_t end_page() {
    g_printed.records.push_back(0);
    g_printed.lines = 0;
    return 0;
}

int16_t lines_on_page() { return g_printed.lines; }

}  // namespace

ChargeCompany::ChargeCompany(const std::vector<Journal>& journal, const std::vector<int32_t>& deleted) {
    const fs::path sources = scratch_.path() + "sources";
    fs::copy(fs::path(TMAR_SOURCE_DIR) / "install", sources, fs::copy_options::recursive);
    const fs::path data = sources / "companies" / "01" / "data";
    // The sources are removed or replaced before the build, because the builder reads whatever the
    // copied tree holds at that moment.
    for (const char* emptied : {"06.txt", "07.txt", "08.txt"}) fs::remove(data / emptied);
    tmar_test::write_file((data / "01.txt").string(), customer_source(deleted));
    tmar_test::write_file((data / "16.txt").string(), journal_source(journal));
    // The trailing slash is needed since file names are appended directly to folder().
    folder_ = scratch_.path() + "ar/";
    admin::build_installation(sources.string(), scratch_.path() + "ar", {});
}

ChargeCompany::ChargeCompany() {
    folder_ = scratch_.path() + "ar/";
    admin::build_installation((fs::path(TMAR_SOURCE_DIR) / "install").string(), scratch_.path() + "ar", {});
}

std::vector<std::string> ChargeCompany::check() const { return admin::check_company(folder_); }

ChargeStation::ChargeStation(const std::string& folder) {
    std::snprintf(g_program.application, sizeof g_program.application, "TMAR");
    std::snprintf(g_program.company, sizeof g_program.company, "01");
    files_ = std::make_unique<admin::CompanyFiles>(
        folder, "TMAR", "01",
        std::vector<uint8_t>{CUSTOMER_FILE, CUSTOMER_NUMBER_INDEX, SALESPERSON_FILE, CLASS_FILE, BUYERS_DEPARTMENT_FILE,
                             POSTING_JOURNAL_FILE, JOURNAL_KIND_INDEX},
        0);
    // Filled by position, so the handles must stay in the order in which the run's `files`
    // declares its members.
    run.files = {files_->handle(CUSTOMER_FILE), files_->handle(CUSTOMER_NUMBER_INDEX), files_->handle(SALESPERSON_FILE),
                 files_->handle(CLASS_FILE),    files_->handle(BUYERS_DEPARTMENT_FILE), files_->handle(POSTING_JOURNAL_FILE),
                 files_->handle(JOURNAL_KIND_INDEX)};
    output.print = print_record;
    output.page_end = end_page;
    output.lines_on_page = lines_on_page;
    output.usable_lines = 30;
    for (int16_t r = 1; r <= CHARGE_RECORDS; ++r) output.record_lines[r] = record_lines(r);
    // The latest station takes over the shared pointer and empties the capture, whichever station
    // printed before.
    g_run = &run;
    g_printed = Printed{};
    // The observer holds this object's address, so the destructor has to remove it before
    // `messages` goes away.
    ut_msg_set_observer([this](const ShownMessage& shown) { messages.push_back(shown.number); });
}

ChargeStation::~ChargeStation() {
    ut_msg_set_observer(nullptr);
    files_.reset();
    g_run = nullptr;
}

Printed& ChargeStation::printed() { return g_printed; }

int16_t ChargeStation::print(std::vector<ChargeOption> options, int32_t from, int32_t to) {
    // Options are cleared first because the run outlives a call; otherwise OPTION_DONE from one
    // print would still select done records in the next.
    for (bool& option : run.options) option = false;
    for (ChargeOption option : options) run.options[option] = true;
    run.from_date = from;
    run.to_date = to;
    g_printed = Printed{};
    return ar_charge_passes(run, output);
}

std::vector<int32_t> ChargeStation::journal_records() { return tmar_test::records_in_use(run.files.journal); }

}  // namespace charge_test
