// The charge summary of the demo company against a sum of its journal made here, record by
// record in file order, apart from the report's index walk and sorted lists.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "customer/charge_support.h"
#include "data/field.h"
#include "data/record.h"
#include "receivables/receivables.h"

namespace {

using charge_test::ChargeCompany;
using charge_test::ChargeStation;

// The layout record is part of the summary key because department 1 and salesperson 1 have the
// same key text and must not be added together.
struct Sums {
    ChargeTypeTotals passes[CHARGE_PASSES];
    std::map<int16_t, double> tax_codes;
    std::map<std::pair<int16_t, std::string>, ChargePair> summaries;  // (layout record, key)
    int32_t done = 0;
};

// Passes count from 1, so the caller subtracts one to index the totals. 0 marks a kind that
// belongs to no pass and is left out of the sums.
int pass_of(uint8_t kind) {
    switch (kind) {
        case KIND_INVOICE:
        case KIND_SERVICE_CHARGE: return 1;
        case KIND_RETURNED_CHECK: return 2;
        case KIND_BUDGET: return 3;
        default: return 0;
    }
}

void add(ChargePair& pair, double secondary, double amount) {
    pair.secondary += secondary;
    pair.amount += amount;
}

// The sums are made straight from the records, so an error in the report's own ordering or
// grouping cannot repeat itself here. Totals by type and tax code cover all three passes, the
// summaries only the first.
Sums sum_journal(ChargeStation& station) {
    Sums sums;
    const ChargeFiles& f = station.run.files;
    for (int32_t record : station.journal_records()) {
        int32_t number = record;
        EXPECT_EQ(ut_rec_access(SECTION_DATA, &number, f.journal, REC_READ_WAIT), 0);
        uint8_t kind = 0, type = 0, code = 0;
        double amount = 0, secondary = 0;
        int32_t customer = 0;
        int16_t department = 0, salesperson = 0, buyers = 0;
        char done[2] = "";
        ut_fld_get(SECTION_DATA, JR_KIND, &kind, f.journal);
        ut_fld_get(SECTION_DATA, JR_LINE_TYPE, &type, f.journal);
        ut_fld_get(SECTION_DATA, JR_CODE, &code, f.journal);
        ut_fld_get(SECTION_DATA, JR_AMOUNT, &amount, f.journal);
        ut_fld_get(SECTION_DATA, JR_SECONDARY_AMOUNT, &secondary, f.journal);
        ut_fld_get(SECTION_DATA, JR_CUSTOMER, &customer, f.journal);
        ut_fld_get(SECTION_DATA, JR_CLASS, &department, f.journal);
        ut_fld_get(SECTION_DATA, JR_SALESPERSON, &salesperson, f.journal);
        ut_fld_get(SECTION_DATA, JR_CARRIED, &buyers, f.journal);
        ut_fld_get(SECTION_DATA, JR_DONE, done, f.journal);
        // Done records are counted before the kind is looked at, so those of kinds outside the
        // passes count too.
        if (done[0] == 'Y') ++sums.done;
        const int pass = pass_of(kind);
        if (pass == 0) continue;
        // A tax line's secondary amount is dropped before anything is added, so it reaches neither
        // the type totals nor the summaries.
        if (type == LINE_TAX) secondary = 0;
        ChargeTypeTotals& t = sums.passes[pass - 1];
        // Line type 3, for example, goes to types[2]. The tests are separate rather than a chain,
        // and tax and discount keep a single amount without a secondary one.
        if (type >= 1 && type <= 5) add(t.types[type - 1], secondary, amount);
        if (type == 0 || type == 6) add(t.other, secondary, amount);
        if (type == LINE_TAX) t.tax += amount;
        if (type == LINE_TAX) sums.tax_codes[code] += amount;
        if (type == LINE_DISCOUNT) t.discount += amount;
        if (pass != 1) continue;
        // A record without a customer, or whose customer cannot be read, is summed under six
        // blanks instead of being lost.
        char customer_number[8] = "      ";
        if (customer > 0 && ut_rec_access(SECTION_DATA, &customer, f.customers, REC_READ_WAIT) == 0)
            ut_fld_get(SECTION_DATA, CU_NUMBER, customer_number, f.customers);
        add(sums.summaries[{CR_CUSTOMER_LINE, std::string(customer_number)}], secondary, amount);
        add(sums.summaries[{CR_DEPARTMENT_LINE, std::to_string(department)}], secondary, amount);
        // Line types 5 to 7 earn a salesperson nothing, and salesperson 0 gets no line. Department
        // 0 does get one, as the line above has no such condition.
        if (type != 5 && type != 6 && type != 7 && salesperson != 0)
            add(sums.summaries[{CR_SALESPERSON_LINE, std::to_string(salesperson)}], secondary, amount);
        if (buyers > 0) add(sums.summaries[{CR_BUYERS_LINE, std::to_string(buyers)}], secondary, amount);
    }
    return sums;
}

// Half a cent of tolerance absorbs the rounding of doubles added in a different order.
bool same(double a, double b) { return std::fabs(a - b) < 0.005; }

void expect_same(const ChargePair& got, const ChargePair& sum, const std::string& what) {
    EXPECT_TRUE(same(got.secondary, sum.secondary)) << what << ": secondary " << got.secondary << " vs " << sum.secondary;
    EXPECT_TRUE(same(got.amount, sum.amount)) << what << ": amount " << got.amount << " vs " << sum.amount;
}

TEST(ChargeSummaryDemo, EveryTotalAgreesWithASumOfTheJournal) {
    ChargeCompany company;
    ChargeStation station(company.folder());
    // Done records are in these sums as well, so the report below is asked for with OPTION_DONE;
    // without a done record in the demo that option would go untested.
    const Sums sums = sum_journal(station);
    EXPECT_GT(sums.done, 0) << "the demo journal has a closed period";
    ASSERT_EQ(station.print({OPTION_DETAIL, OPTION_CUSTOMERS, OPTION_DEPARTMENTS, OPTION_SALESPERSONS, OPTION_BUYERS,
                             OPTION_DONE}),
              0);
    const auto& p = station.printed();
    // The count must hold before the loop below indexes the printed passes.
    ASSERT_EQ(p.type_totals.size(), 3u) << "every pass has records in the demo";
    for (int pass = 0; pass < CHARGE_PASSES; ++pass) {
        const ChargeTypeTotals& got = p.type_totals[static_cast<size_t>(pass)];
        const ChargeTypeTotals& sum = sums.passes[pass];
        const std::string name = "pass " + std::to_string(pass + 1);
        for (int t = 0; t < 5; ++t) expect_same(got.types[t], sum.types[t], name + " type " + std::to_string(t + 1));
        expect_same(got.other, sum.other, name + " other types");
        EXPECT_TRUE(same(got.tax, sum.tax)) << name;
        EXPECT_TRUE(same(got.discount, sum.discount)) << name;
    }
    std::map<int16_t, double> tax_codes;
    // A code may be printed on several lines, so they are added up first: lines of 5.00 and 3.00
    // are compared as 8.00.
    for (const auto& [code, total] : p.tax_lines) tax_codes[code] += total;
    ASSERT_EQ(tax_codes.size(), sums.tax_codes.size());
    for (const auto& [code, total] : sums.tax_codes) EXPECT_TRUE(same(tax_codes[code], total)) << "tax code " << code;

    std::map<std::pair<int16_t, std::string>, ChargePair> lines;
    for (const auto& line : p.summary_lines) {
        // A repeated key is caught before the assignment below overwrites the earlier line and
        // hides it.
        EXPECT_EQ(lines.count({line.record, line.key}), 0u) << "one line a key: " << line.key;
        lines[{line.record, line.key}] = line.totals;
    }
    // With equal counts and every summed key compared, a missing line shows up as zero totals
    // against the sum, and an extra one cannot go unnoticed.
    ASSERT_EQ(lines.size(), sums.summaries.size());
    for (const auto& [key, sum] : sums.summaries)
        expect_same(lines[key], sum, "record " + std::to_string(key.first) + " key " + key.second);

    // The report totals must equal the three passes added together, taken from the journal sums
    // and not from the printed passes.
    ChargeTypeTotals all;
    for (const ChargeTypeTotals& pass : sums.passes) all.add(pass);
    expect_same(station.run.report_totals.grand_total(), all.grand_total(), "report totals");
}

}  // namespace
