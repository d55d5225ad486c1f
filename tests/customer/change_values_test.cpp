// Program 22's conversions as typed, and runs of the change over the customers of a company:
// the arithmetic steps and their bounds, new values and texts, the ranges, and the key
// indexes following the fields they are built from.
#include <gtest/gtest.h>

#include <cstring>

#include "customer/change_values.h"
#include "customer/change_values_support.h"
#include "receivables/receivables.h"
#include "sys/date.h"

namespace customer_test {
namespace {

// These number the entries of run.criteria, not the fields of the customer file: the credit limit
// is criterion 9 here, but field 27 in the data source lines below.
constexpr int NAME = 1, CATEGORY = 8, CREDIT_LIMIT = 9, LAST_ACTIVITY = 10, TAX_AREA_1 = 12, SERVICE_PERCENT = 17;
constexpr int PAYMENT_DAYS = 23;

// The values sit near the edges the runs test: a limit that doubles past the largest amount, a
// payment period of 3 days that cannot lose 5, an empty date and a zero percentage.
std::vector<TestCustomer> four_customers() {
    return {
        {"000100", "Abbott Supply", {"26 \"RETAIL\"", "27 6000000000.00", "38 01.15.27", "59 30", "45 1.5000"}},
        {"000200", "Barlow Mills", {"26 \"RETAIL\"", "27 500.00", "38 12.20.26", "59 3", "45 1.5000"}},
        {"000300", "Corbin Brothers", {"26 \"GOVT\"", "27 10000.00", "38 00/00/00", "59 45", "45 2.0000"}},
        {"000400", "Dunmore Farms", {"26 \"GOVT\"", "27 2000.00", "38 11.01.26", "59 10", "45 0.0000"}},
    };
}

// No files are opened, which is enough for checking conversions. The decimals and record counts
// must be set before the criteria are initialised, because the bounds are worked out from them.
ChangeRun started_run() {
    ChangeRun run;
    run.decimals = 2;
    run.salespersons = 20;
    run.tax_codes = 20;
    ar_change_init_criteria(run);
    return run;
}

// Selects the field with the conversion as the operator types it.
void select(ChangeRun& run, int field, const char* typed) {
    // The normalised text goes straight into the criterion, where the run finds it. A refused
    // conversion returns from this helper before the field is selected, but the calling test goes
    // on, already marked as failed.
    ChangeCriterion& c = run.criteria[field];
    ASSERT_TRUE(ar_change_check_conversion(c, field, typed, c.conversion)) << field << " " << typed;
    c.select = 1;
}

TEST(ChangeConversion, IsCheckedAndNormalisedByTheFieldsType) {
    const ChangeRun run = started_run();
    struct Case {
        int field;
        const char* typed;
        const char* normalised;  // nullptr: refused
    };
    // Accepted numbers are padded with blanks on the right and amounts get their decimals, so "*2"
    // becomes "*2.00" at the field's width. A category is moved to the right instead. "-100" is
    // accepted for payment days although no customer has that many, since the result is bounded
    // only when the change is applied. A date that cannot be read is not refused: it becomes
    // 00/00/00.
    const Case cases[] = {
        {PAYMENT_DAYS, "-5", "-5    "},
        {PAYMENT_DAYS, "-100", "-100  "},
        {PAYMENT_DAYS, "45", "45    "},
        {PAYMENT_DAYS, "+40000", nullptr},   // the operand passes the field's bounds
        {PAYMENT_DAYS, " 5", nullptr},       // leading blanks are not skipped
        {PAYMENT_DAYS, "x5", nullptr},
        {CREDIT_LIMIT, "*2", "*2.00         "},
        {CREDIT_LIMIT, "/0", "/0.00         "},
        {CREDIT_LIMIT, "1250.5", "1250.50       "},
        {CREDIT_LIMIT, "10000000000", nullptr},
        {SERVICE_PERCENT, "+0.25", "+0.2500    "},
        {TAX_AREA_1, "+25", nullptr},        // past the record count of the tax codes
        {TAX_AREA_1, "7", "7   "},
        {CATEGORY, "AB", "      AB"},
        {NAME, " Leading", " Leading"},
        {LAST_ACTIVITY, "+30", "+30      "},
        {LAST_ACTIVITY, "02/03/27", "02/03/27"},
        {LAST_ACTIVITY, "13/45/27", "00/00/00"},
        {LAST_ACTIVITY, "soon", "00/00/00"},
    };
    for (const Case& c : cases) {
        char normalised[CHANGE_CONVERSION_SIZE] = "unchanged";
        const bool accepted = ar_change_check_conversion(run.criteria[c.field], c.field, c.typed, normalised);
        EXPECT_EQ(accepted, c.normalised != nullptr) << c.field << " " << c.typed;
        if (accepted && c.normalised != nullptr) {
            EXPECT_STREQ(normalised, c.normalised) << c.field << " " << c.typed;
        }
    }
}

TEST(ChangeCriteria, BoundsFollowTheCompanysDecimals) {
    ChangeRun run;
    run.decimals = 3;
    run.salespersons = 7;
    ar_change_init_criteria(run);
    // A third decimal costs one digit before the point: with two decimals the largest limit is
    // 9999999999.99, with three it is 999999999.999. The lower bound has one digit fewer still.
    EXPECT_DOUBLE_EQ(run.criteria[CREDIT_LIMIT].upper_max, 999999999.999);
    EXPECT_DOUBLE_EQ(run.criteria[CREDIT_LIMIT].lower_max, -99999999.999);
    EXPECT_DOUBLE_EQ(run.criteria[11].upper_max, 7);
    EXPECT_EQ(run.criteria[11].from_value, 0);
    EXPECT_EQ(run.criteria[CREDIT_LIMIT].section, 13);
    EXPECT_EQ(run.criteria[28].section, 35);
    // The upper end of a text range starts as thirty z's, so a test that sets only the lower end
    // leaves the range open upwards.
    EXPECT_EQ(std::string(run.criteria[NAME].to_text), std::string(30, 'z'));
}

TEST(ChangeApply, WithoutRangesEveryCustomerIsChangedWithinTheBounds) {
    ChangeCompany company(four_customers());
    ChangeRun& run = company.run;
    ar_change_init_criteria(run);
    select(run, PAYMENT_DAYS, "-100");
    select(run, CREDIT_LIMIT, "*2");
    select(run, LAST_ACTIVITY, "+30");
    select(run, CATEGORY, "AB");
    select(run, SERVICE_PERCENT, "/0");
    int32_t changed = 0;
    ASSERT_EQ(ar_change_apply(run, &changed), 0);
    EXPECT_EQ(changed, 4);
    // Doubling 6000000000.00 would give 12000000000.00, so the first customer stops at the upper
    // bound. The others simply double, as 500.00 to 1000.
    const double credit[] = {9999999999.99, 1000, 20000, 4000};
    // The third customer's date 00/00/00 counts as day 0, so adding 30 days gives day 30.
    const int32_t activity[] = {ut_date_to_days("01.15.27") + 30, ut_date_to_days("12.20.26") + 30, 30,
                                ut_date_to_days("11.01.26") + 30};
    // Division by zero leaves the percentage as it was, and the customer still counts as changed.
    const double percent[] = {1.5, 1.5, 2, 0};
    for (int32_t customer = 1; customer <= 4; ++customer) {
        // 30, 3, 45 and 10 days less 100 would all be negative, so each is held at 0.
        EXPECT_EQ(company.number(customer, CU_PAYMENT_DAYS), 0) << customer;
        EXPECT_DOUBLE_EQ(company.number(customer, CU_CREDIT_LIMIT), credit[customer - 1]) << customer;
        EXPECT_EQ(company.number(customer, CU_LAST_ACTIVITY), activity[customer - 1]) << customer;
        EXPECT_EQ(company.text(customer, CU_CATEGORY), "      AB") << customer;
        EXPECT_DOUBLE_EQ(company.number(customer, CU_SERVICE_PERCENT), percent[customer - 1]) << customer;
    }
    // The category index holds the new codes.
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

TEST(ChangeApply, OnlyCustomersInEveryRangeAreChanged) {
    ChangeCompany company(four_customers());
    ChangeRun& run = company.run;
    ar_change_init_criteria(run);
    select(run, PAYMENT_DAYS, "-5");
    // Names from "B" on, credit limits 1000-20000, customer numbers up to 000300.
    ChangeCriterion& name = run.criteria[NAME];
    // Each range rules out a different customer: Abbott sorts before "B", Barlow's limit of 500 is
    // under 1000, and Dunmore's number 000400 is past 000300. Only Corbin passes all three, going
    // from 45 days to 40.
    name.range = 1;
    std::strcpy(name.from_text, "B");
    ChangeCriterion& credit = run.criteria[CREDIT_LIMIT];
    credit.range = 1;
    credit.from_value = 1000;
    credit.to_value = 20000;
    std::strcpy(run.number_to, "000300");
    int32_t changed = 0;
    ASSERT_EQ(ar_change_apply(run, &changed), 0);
    EXPECT_EQ(changed, 1);
    const double days[] = {30, 3, 40, 10};
    for (int32_t customer = 1; customer <= 4; ++customer)
        EXPECT_EQ(company.number(customer, CU_PAYMENT_DAYS), days[customer - 1]) << customer;
}

TEST(ChangeApply, ANameChangedForTheRangeKeepsTheNameIndexVerifying) {
    ChangeCompany company(four_customers());
    ChangeRun& run = company.run;
    ar_change_init_criteria(run);
    select(run, NAME, "Zephyr Holdings");
    // Both ends are inclusive, so equal ends pick exactly one customer.
    std::strcpy(run.number_from, "000200");
    std::strcpy(run.number_to, "000200");
    ASSERT_EQ(ar_change_apply(run), 0);
    // Names are stored blank-filled to 30 characters: 15 letters and 15 blanks here, 13 and 17 for
    // the customer left alone.
    EXPECT_EQ(company.text(2, CU_NAME), std::string("Zephyr Holdings") + std::string(15, ' '));
    EXPECT_EQ(company.text(1, CU_NAME), std::string("Abbott Supply") + std::string(17, ' '));
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

}  // namespace
}  // namespace customer_test
