// Typed numbers, rounding on the decimal text, and the right-justified number texts with
// their trailing sign column.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/number.h"

namespace {

struct ParseCase {
    const char* text;
    double value;
};

// Reading stops at the first character that cannot continue the number, so "12A" is 12. A minus
// may stand before or after the digits, and one on each side still means a single negation: "-4-"
// is -4. A text with a sign or point but no digits counts as 0, not as an error.
constexpr ParseCase DOUBLE_CASES[] = {
    {"  12.50-  ", -12.5}, {"-3", -3.0},     {"12A", 12.0},     {"", 0.0},
    {"   ", 0.0},          {"+7.25", 7.25},  {".5", 0.5},       {"-.5", -0.5},
    {"1.5e2", 150.0},      {"-4-", -4.0},    {"0012", 12.0},    {".", 0.0},
    {"-", 0.0},            {"-inf", 0.0},    {"3.", 3.0},       {"  -0.25", -0.25},
    {"- 12", -12.0},       {"+  7.5", 7.5},  // the number read after the sign skips blanks
};

TEST(NumberParse, DoublesFromTypedText) {
    for (const auto& c : DOUBLE_CASES) {
        // Starting from 99 shows that a result of 0 was really stored.
        double value = 99.0;
        EXPECT_EQ(ut_num_parse(c.text, &value, 'D'), 0) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << '"' << c.text << '"';
        double fixed_point = 99.0;
        EXPECT_EQ(ut_num_parse(c.text, &fixed_point, 'F'), 0) << c.text;
        EXPECT_DOUBLE_EQ(fixed_point, c.value) << c.text;
    }
}

// Blanks alone give 0, but blanks followed by a letter are refused, and so is a value too large
// for a double, such as 1e999.
TEST(NumberParse, TextsThatAreNotNumbersAreRefusedAndNothingIsStored) {
    for (const char* text : {"A12", "  x", "$5", "1e999"}) {
        double value = 99.0;
        EXPECT_EQ(ut_num_parse(text, &value, 'D'), NUM_NOT_A_NUMBER) << text;
        EXPECT_EQ(value, 99.0) << text;
    }
    int16_t small = 5;
    // The text is a good number here; it is the type letter 'T' that is refused, with the same
    // code as a bad text.
    EXPECT_EQ(ut_num_parse("12", &small, 'T'), NUM_NOT_A_NUMBER);
    EXPECT_EQ(small, 5);
}

struct IntegerCase {
    const char* text;
    int16_t small;
    int32_t large;
};

// The fraction is dropped towards zero first, so -12.9 gives -12, and then the low bits are kept
// without an error. 65537 is 65536 + 1, which leaves 1 in 16 bits.
constexpr IntegerCase INTEGER_CASES[] = {
    {"-3", -3, -3},
    {"12.9", 12, 12},
    {"-12.9", -12, -12},
    {"32767", 32767, 32767},
    {"32768", -32768, 32768},         // the low 16 bits of the value
    {"65537", 1, 65537},
    {"-2147483648", 0, INT32_MIN},
    {"4294967297", 1, 1},             // the low 32 bits
    {"1e30", 0, 0},
};

TEST(NumberParse, IntegersKeepTheLowBitsOfTheTruncatedValue) {
    for (const auto& c : INTEGER_CASES) {
        int16_t small = 99;
        int32_t large = 99;
        EXPECT_EQ(ut_num_parse(c.text, &small, 'I'), 0) << c.text;
        EXPECT_EQ(ut_num_parse(c.text, &large, 'L'), 0) << c.text;
        EXPECT_EQ(small, c.small) << c.text;
        EXPECT_EQ(large, c.large) << c.text;
    }
}

struct RoundCase {
    double value;
    int16_t decimals;
    char mode;
    double rounded;
};

// 'N' rounds halves away from zero, so -0.5 becomes -1. 'U' looks only at the first dropped digit:
// 1.001 goes up to 1.01, while 1.0001 has a 0 there and stays 1.00. 'C' and 'X' cut.
constexpr RoundCase ROUND_CASES[] = {
    {2.345, 2, 'N', 2.35},     {2.345, 2, 'U', 2.35},    {2.345, 2, 'C', 2.34},
    {-2.345, 2, 'N', -2.35},   {-2.345, 2, 'U', -2.35},  {-2.345, 2, 'X', -2.34},
    {1.0001, 2, 'U', 1.00},    {1.001, 2, 'U', 1.01},    {1.0049, 2, 'N', 1.00},
    {9.995, 2, 'N', 10.00},    {-9.5, 0, 'N', -10.0},    {-0.5, 0, 'N', -1.0},
    {0.4, 0, 'N', 0.0},        {999.9999, 3, 'N', 1000.0}, {12.5, 0, 'N', 13.0},
    {1.23456789, 6, 'N', 1.234568}, {1.23456789, 4, 'U', 1.2346}, {0.0, 2, 'N', 0.0},
    {123456.785, 2, 'N', 123456.79}, {-0.001, 2, 'C', 0.0},
};

TEST(NumberRound, RoundsOnTheDecimalText) {
    for (const auto& c : ROUND_CASES) {
        double value = c.value;
        EXPECT_EQ(ut_num_round(&value, c.decimals, c.mode), 0);
        // This comparison takes 0.0 and -0.0 as equal, so the case of -0.001 cut to 0 does not
        // settle the sign of the zero.
        EXPECT_DOUBLE_EQ(value, c.rounded) << c.value << " to " << c.decimals << " " << c.mode;
    }
}

struct DoubleTextCase {
    double value;
    int16_t width;
    // Holds the number of decimals with NUM_NO_SIGN or-ed in, so the two share one byte.
    uint8_t decimals_and_flags;
    char mode;
    const char* text;
};

// The width includes the last column, which holds "-" or a blank. With NUM_NO_SIGN that column
// goes to the number and a minus stands in front. The sign is settled after rounding: -0.005 under
// 'N' shows 0.01-, but -0.001 cut to 0.00 shows none.
const DoubleTextCase DOUBLE_TEXT_CASES[] = {
    {-1234.5, 10, 2, 'N', "  1234.50-"},
    {1234.5, 10, 2, 'N', "  1234.50 "},
    {1234.5, 10, 2 | NUM_NO_SIGN, 'N', "   1234.50"},
    {-1234.5, 10, 2 | NUM_NO_SIGN, 'N', "  -1234.50"},
    {2.345, 6, 2, 'N', " 2.35 "},
    {2.345, 6, 2, 'C', " 2.34 "},
    {-0.001, 6, 2, 'C', " 0.00 "},
    {-0.005, 6, 2, 'N', " 0.01-"},
    {-0.0, 6, 2, 'N', " 0.00 "},                  // an amount negated from zero
    {-0.004, 6, 2 | NUM_NO_SIGN, 'N', "  0.00"},  // what rounds to zero has no sign
    {-0.0, 6, 2 | NUM_NO_SIGN, 'N', "  0.00"},
    {12.0, 4, 0, 'N', " 12 "},
    {123456.0, 4, 0, 'N', "123456 "},  // wider than the columns: all digits are kept
};

TEST(NumberText, DoublesAreRightJustifiedWithTheSignAfterThem) {
    for (const auto& c : DOUBLE_TEXT_CASES) {
        char text[32];
        EXPECT_EQ(ut_num_format_double(c.value, text, c.width, c.decimals_and_flags, c.mode), 0);
        EXPECT_STREQ(text, c.text) << c.value;
    }
}

TEST(NumberText, TheTextIsCutToTheDestination) {
    // The full text would be "123456.00 ", exactly 10 columns; six bytes hold its first five
    // characters and the closing zero.
    char text[6];
    ut_num_format_double(123456.0, text, 10, 2, 'N');
    EXPECT_STREQ(text, "12345");
}

struct IntegerTextCase {
    int32_t value;
    int16_t width;
    uint8_t flags;
    const char* text;
};

// Unlike doubles, integers are cut to the width. The sign column is kept, so -32768 in 4 columns
// leaves three for digits and reads "327-", which no longer shows the size of the number.
constexpr IntegerTextCase INT_TEXT_CASES[] = {
    {-32768, 7, 0, " 32768-"},   {-32768, 4, 0, "327-"},    {-5, 4, 0, "  5-"},
    {5, 4, 0, "  5 "},           {0, 3, 0, " 0 "},          {12345, 4, 0, "123 "},
    {-12, 4, NUM_NO_SIGN, " -12"}, {42, 5, NUM_NO_SIGN, "   42"}, {32767, 6, 0, "32767 "},
};

TEST(NumberText, IntegersKeepTheirFirstDigitsWhenTheColumnsAreTooFew) {
    for (const auto& c : INT_TEXT_CASES) {
        char text[16];
        // The case type is shared with the long table and holds 32 bits; the values in this table
        // all fit in 16, so the cast loses nothing.
        EXPECT_EQ(ut_num_format_int(static_cast<int16_t>(c.value), text, c.width, c.flags), 0);
        EXPECT_STREQ(text, c.text) << c.value << " in " << c.width;
    }
}

constexpr IntegerTextCase LONG_TEXT_CASES[] = {
    {-1234567, 9, 0, " 1234567-"}, {1234567, 9, 0, " 1234567 "}, {1234567, 4, 0, "123 "},
    {-1, 3, NUM_NO_SIGN, " -1"},   {INT32_MAX, 11, 0, "2147483647 "},
    {INT32_MIN, 12, 0, "-2147483648-"},  // no positive form: shown as it is
};

TEST(NumberText, LongIntegers) {
    for (const auto& c : LONG_TEXT_CASES) {
        char text[16];
        EXPECT_EQ(ut_num_format_long(c.value, text, c.width, c.flags), 0);
        EXPECT_STREQ(text, c.text) << c.value << " in " << c.width;
    }
}

}  // namespace
