// Storing typed values: every type's bounds, text justification and every rule kind.
#include <cstring>

#include "forms_fixture.h"
#include "data/field.h"
#include "form/form.h"
#include "layout/layout.h"
#include "layout/layout_record.h"
#include "sys/date.h"

namespace forms_test {
namespace {

// Each section has its fields on rows 1, 2, 3 and so on without a gap, and at_field counts records
// by that order. In section 1 a variable's data number is its row; in section 2 it is the row less
// one, so row 3 is data 2.
const char* const SCREENS = R"(
program 17
  section 1
    field 1 1 data 1 type I length 6 storage V mode I display D
    field 2 1 data 2 type Y length 3 storage V mode I display D
    field 3 1 data 3 type D length 8 decimals 2 round N storage V mode I display D
    field 4 1 data 4 type F length 10 decimals 2 storage V mode I display D
    field 5 1 data 5 type T length 6 justify R storage V mode I display D
    field 6 1 data 6 type T length 6 justify L storage V mode I display D
    field 7 1 data 7 type J length 8 storage V mode I display D
    field 8 1 data 8 type L length 11 storage V mode I display D
    field 9 1 data 9 type D length 8 decimals 2 nosign storage V mode I display D
    field 10 1 data 102 type T length 25 storage D file TMAR 9 2 mode I display D
    field 11 1 data 27 type I length 6 storage D file TMAR 1 2 mode I display D
    field 12 1 data 39 type D length 10 storage D file TMAR 1 2 mode I display D
    field 13 1 data 13 type D length 10 decimals 2 storage V mode I display D decimals-index 1
    field 14 1 data 14 type D length 10 decimals 2 nosign storage V mode I display D decimals-index 2
    field 15 1 data 15 type D length 10 decimals 2 storage V mode I display D decimals-index 3
  section 2
    field 1 1 data 18 type T length 6 storage D file TMAR 1 2 mode I display D rule
    field 2 1 data 1 type T length 3 storage V mode I display D rule
    field 3 1 data 2 type D length 10 decimals 2 storage V mode I display D rule
    field 4 1 data 3 type T length 4 storage V mode I display D rule
    field 5 1 data 4 type L length 6 storage V mode I display D rule
    field 6 1 data 5 type L length 6 storage V mode I display D rule
    field 7 1 data 6 type J length 8 storage V mode I display D rule
    field 8 1 data 19 type T length 30 storage D file TMAR 1 2 mode I display D rule
    rule 1 1 "1" TMAR 2
    rule 2 1 "S" NET COD DUE
    rule 3 1 "F" "-100" "250.50" data 2
    rule 4 1 "4" "B" "M"
    rule 5 1 "D" TMAR 1
    rule 6 1 "2" TMAR 1
    rule 8 1 "V" TMAR 3
)";

class FormStoreTest : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        load_screens(SCREENS);
        // Data 13 to 15 get no place, since the tests only read the decimals in their records.
        for (uint16_t d = 1; d <= 9; ++d) ut_form_bind('S', 1, d, places_[d]);
        for (uint16_t d = 1; d <= 6; ++d) ut_form_bind('S', 2, d, rules_[d]);
    }
    // Makes the field at `row` of the section the current one.
    void at_field(int16_t section, int row) {
        // The section's input records lie one after another, so row 3 is two records past the
        // first. The row held in the record is not compared.
        g_form_field = ut_form_find(section, SCREEN_KIND_INPUT) + (row - 1) * SCREEN_RECORD_SIZE;
    }
    int16_t store(int16_t section, int row, const char* text) {
        // The text goes through text_ because a key rule writes the completed key back into the
        // buffer it is given, where the tests read it.
        at_field(section, row);
        std::snprintf(text_, sizeof text_, "%s", text);
        return ut_form_store(section, text_);
    }
    // Indexed by data number, so element 0 is unused. The alignment suits a double, the form in
    // which amounts and dates are stored.
    alignas(8) char places_[10][FORM_TEXT_SIZE] = {};
    alignas(8) char rules_[7][FORM_TEXT_SIZE] = {};
    char text_[FORM_TEXT_SIZE] = "";
};

// Only the result is checked, not the stored value. Types I, Y and L end at the limits of a signed
// 16-bit, an unsigned 8-bit and a signed 32-bit integer. Row 9 has 8 - 1 = 7 digits, 5 of them
// before the point, so 99999.99 still fits.
TEST_F(FormStoreTest, EveryTypeKeepsToItsBounds) {
    struct Case {
        int row;
        const char* text;
        int16_t result;
    };
    const Case cases[] = {
        {1, "-32768", 0}, {1, "32767", 0}, {1, "32768", -1}, {1, "1.5", -1}, {1, "abc", -1},
        {2, "0", 0},      {2, "255", 0},   {2, "256", -1},   {2, "-1", -1},
        // Length 8, 2 decimals, sign column: 8 - 1 - 1 = 6 digits, 4 before the point.
        {3, "9999.99", 0}, {3, "-9999.99", 0}, {3, "10000", -1}, {3, "x", -1},
        // Without the sign column one digit more.
        {9, "99999.99", 0}, {9, "100000", -1},
        {4, "214748.36", 0}, {4, "-214748.36", 0}, {4, "214748.37", -1},
        {7, "12/25/26", 0}, {7, "13/45/26", -1}, {7, "", 0},
        {8, "-2147483648", 0}, {8, "2147483648", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(store(1, c.row, c.text), c.result) << "row " << c.row << " text " << c.text;
}

TEST_F(FormStoreTest, StoredValuesTakeTheirTypesForm) {
    ASSERT_EQ(store(1, 1, "-32768"), 0);
    int16_t i = 0;
    std::memcpy(&i, places_[1], sizeof i);
    EXPECT_EQ(i, -32768);
    ASSERT_EQ(store(1, 2, "200"), 0);
    // Read as unsigned, because 200 in a signed char would compare as -56.
    EXPECT_EQ(static_cast<uint8_t>(places_[2][0]), 200);
    ASSERT_EQ(store(1, 3, "12.345"), 0);
    double d = 0;
    std::memcpy(&d, places_[3], sizeof d);
    EXPECT_DOUBLE_EQ(d, 12.35);
    ASSERT_EQ(store(1, 7, "12.25.26"), 0);
    std::memcpy(&d, places_[7], sizeof d);
    EXPECT_EQ(d, ut_date_to_days("12.25.26"));
    // The comparison above would also hold if both conversions gave the same error value, so a
    // lower limit is checked too.
    EXPECT_GT(d, 36525);
    ASSERT_EQ(store(1, 8, "70000"), 0);
    int32_t l = 0;
    std::memcpy(&l, places_[8], sizeof l);
    EXPECT_EQ(l, 70000);
}

// A screen format whose field type does not match the data file's field: a number the one
// type cannot hold is taken as the nearest it can, not converted out of range.
TEST_F(FormStoreTest, ANumberBeyondTheOtherTypeIsTakenAsTheNearestItHolds) {
    const double credit_limit = 70000;
    ASSERT_EQ(ut_fld_put(2, 27, &credit_limit, customers_), 0);
    at_field(1, 11);
    ASSERT_EQ(ut_form_show(g_form_field, -1, -1), 0);
    EXPECT_STREQ(g_form_text, "32767 ");
    ASSERT_EQ(store(1, 12, "-99999"), 0);
    int16_t salesperson = 0;
    ASSERT_EQ(ut_fld_get(2, 39, &salesperson, customers_), 0);
    EXPECT_EQ(salesperson, -32768);
}

// SetUp opens files 1, 2 and 3, while row 10 names file 9. Showing and storing both return the
// message's number, not the -1 of a refused text.
TEST_F(FormStoreTest, AFieldOfAFileThatIsNotOpenReportsMessage12) {
    at_field(1, 10);  // the salesperson file is not open
    EXPECT_EQ(ut_form_show(g_form_field, 10, 1), 12);
    EXPECT_EQ(shown_, (std::vector<Shown>{{38, 12, ""}}));
    EXPECT_EQ(store(1, 10, "Smith"), 12);
}

TEST_F(FormStoreTest, TextsAreJustifiedToTheirLength) {
    ASSERT_EQ(store(1, 5, "AB"), 0);
    EXPECT_STREQ(places_[5], "    AB");
    ASSERT_EQ(store(1, 6, "AB"), 0);
    EXPECT_STREQ(places_[6], "AB    ");
}

// The completed key reaches both the caller's buffer and field 18 of the customer record. An empty
// text is refused, although every key begins with it.
TEST_F(FormStoreTest, AKeyRuleCompletesTheTextToTheFirstKey) {
    // The demo customers 001000, 001010, ... : "0010" completes to the first of them.
    ASSERT_EQ(store(2, 1, "0010"), 0);
    EXPECT_STREQ(text_, "001000");
    char number[8] = "";
    ut_fld_get(2, 18, number, customers_);
    EXPECT_STREQ(number, "001000");
    EXPECT_EQ(store(2, 1, "0099"), -1);
    EXPECT_EQ(store(2, 1, ""), -1);
}

TEST_F(FormStoreTest, AKeyRuleOverNamesCompletesTheirBeginning) {
    ASSERT_EQ(store(2, 8, "Zim"), 0);
    EXPECT_EQ(std::string(text_), "Zimmerman Landscaping         ");
    EXPECT_EQ(store(2, 8, "Smi"), -1);  // no customer's name begins with Smi
}

// A list takes whole entries only, so CO is refused although COD begins with it. The number range
// includes both its ends, and Mz fails because it sorts after M. Row 7 refuses the blank date that
// passes in section 1.
TEST_F(FormStoreTest, EveryRuleKind) {
    struct Case {
        int row;
        const char* text;
        int16_t result;
    };
    const Case cases[] = {
        {2, "COD", 0}, {2, "DUE", 0}, {2, "CO", -1}, {2, "XYZ", -1},          // list
        {3, "-100", 0}, {3, "250.50", 0}, {3, "250.51", -1}, {3, "-101", -1}, // number range
        {4, "B", 0}, {4, "Kilo", 0}, {4, "Mz", -1}, {4, "A", -1},             // text range
        {5, "1", 0}, {5, "0", -1}, {5, "199", -1},                             // record must exist
        {6, "0", 0}, {6, "1", 0}, {6, "199", -1},                              // or be 0
        {7, "12/25/26", 0}, {7, "", -1},                                       // a date is required
    };
    for (const Case& c : cases) EXPECT_EQ(store(2, c.row, c.text), c.result) << "row " << c.row << " text " << c.text;
}

TEST_F(FormStoreTest, ProgramsGiveDecimalsByTheIndexOfTheirTable) {
    // The index counts from 1: row 13 has index 1 and takes 4, row 14 has index 2 and takes 0.
    const uint8_t decimals[2] = {4, 0};
    ut_form_set_decimals(decimals);
    const uint8_t* first = ut_form_find(1, SCREEN_KIND_INPUT);
    EXPECT_EQ(first[12 * SCREEN_RECORD_SIZE + SCR_DECIMALS], 4);
    EXPECT_EQ(first[13 * SCREEN_RECORD_SIZE + SCR_DECIMALS], 0);
    // An index past the program's table leaves the field's own decimals.
    EXPECT_EQ(first[14 * SCREEN_RECORD_SIZE + SCR_DECIMALS], 2);
}

// The bounds go by data number, so 2 means the field on row 3. Its range was -100 to 250.50, which
// allowed 11. No field of section 2 has data 9, hence 42 and a message.
TEST_F(FormStoreTest, ProgramsSetRangeBoundsAndDecimals) {
    EXPECT_EQ(ut_form_set_range(2, 2, "0", "10"), 0);
    EXPECT_EQ(store(2, 3, "11"), -1);
    EXPECT_EQ(store(2, 3, "10"), 0);
    EXPECT_EQ(ut_form_set_range(2, 9, "0", "10"), 42);
    EXPECT_EQ(shown_, (std::vector<Shown>{{94, 42, ""}}));
}

}  // namespace
}  // namespace forms_test
