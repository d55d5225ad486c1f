// Rounding gives exactly the doubles the files hold: the rounding on the digits is compared,
// bit for bit, with rounding on the "%30.6lf" text (walked digit by digit and read back), over
// halves, negative values, amounts scaled as the fixed-point fields scale them, and values of
// every size from below a millionth to beyond what the digits path takes.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "base/format.h"
#include "base/number.h"

namespace {

// The rounding the stored amounts were made with: the text of the value with six decimals,
// the carry walked to the left from the first dropped digit, the kept text read back.
double rounded_through_text(double value, int16_t decimals, char mode) {
    char text[400];
    ut_fmt_sprintf(text, "%30.6lf", value);
    char* point = std::strchr(text, '.');
    if (point == nullptr) return value;
    int increment = mode == 'N' ? 5 : mode == 'U' ? 9 : 0;
    const auto point_at = static_cast<int>(point - text);
    if (decimals == 6) increment = 0;
    for (int i = point_at + decimals + 1; increment > 0 && i >= 0; --i) {
        if (text[i] == '.') continue;
        if (text[i] == ' ') text[i] = '0';
        if (text[i] == '-') {
            if (i == 0) break;
            text[i - 1] = '-';
            text[i] = '0';
        }
        const int digit = text[i] - '0' + increment;
        if (digit <= 9) {
            text[i] = static_cast<char>('0' + digit);
            break;
        }
        text[i] = static_cast<char>('0' + digit - 10);
        increment = 1;
    }
    char* const end = point + decimals + 1;
    *end = '\0';
    const char* start = text;
    while (*start == ' ') ++start;
    double rounded = 0.0;
    std::from_chars(start, end, rounded, std::chars_format::fixed);
    return rounded;
}

uint64_t bits_of(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Every decimals and mode for `values`; the count of differences, the first few reported.
int differences(const std::vector<double>& values) {
    int count = 0;
    for (double v : values) {
        for (int16_t decimals = 0; decimals <= 6; ++decimals) {
            for (char mode : {'N', 'U', 'C'}) {
                double ours = v;
                ut_num_round(&ours, decimals, mode);
                const double expected = rounded_through_text(v, decimals, mode);
                if (bits_of(ours) == bits_of(expected)) continue;
                if (++count <= 5)
                    ADD_FAILURE() << std::hexfloat << v << " to " << decimals << " " << mode << ": " << ours
                                  << " where the text gives " << expected;
            }
        }
    }
    return count;
}

TEST(NumberRoundTable, HalvesAndNegativeAmountsRoundAsThroughTheText) {
    std::vector<double> values;
    for (int k = -20000; k <= 20000; ++k) values.push_back(k / 1000.0);  // every x.xx5 among them
    for (int k = -20000000; k <= 20000000; k += 997) values.push_back(k / 1000.0);
    for (int k = -20000; k <= 20000; k += 7) values.push_back(k * 0.0005 + 0.00005);  // halves of the 4th digit
    for (double v : {0.0, -0.0, 0.5, -0.5, 2.5, -2.5, 0.125, -0.125, 1.005, -1.005, 2.675, 1e-7, 5e-7, -5e-7,
                     4.9999999e-7, 0.9999995, -0.9999995, 9.9999995, 999999.9999995})
        values.push_back(v);
    EXPECT_EQ(differences(values), 0);
}

TEST(NumberRoundTable, ScaledAndRandomValuesOfEverySizeRoundAsThroughTheText) {
    std::mt19937_64 random(21);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-9, 16);
    std::vector<double> values;
    for (int i = 0; i < 40000; ++i) values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    // As a fixed-point field scales an amount: rounded at four places, times 100, twice.
    for (int i = 0; i < 5000; ++i) {
        const double amount = std::round(mantissa(random) * 1e6) / 100.0;
        values.push_back(amount * 100.0);
        values.push_back(amount * 100.0 * 100.0);
        values.push_back(amount * 1.0725);  // a tax percent applied
    }
    for (double v : {1e11, 999999999999.9999, 1e12, -1e12, 9007199254.740993, 9007199254740992.0, 1e15, 1e22,
                     -1e22, 1e30, 1e300})
        values.push_back(v);
    EXPECT_EQ(differences(values), 0);
}

// Amounts already at their places take a shorter way to their digits below 10^7: decimals
// of every number of places up to six, on both sides of that bound and of its digit counts.
TEST(NumberRoundTable, DecimalsAlreadyAtTheirPlacesRoundAsThroughTheText) {
    std::mt19937_64 random(7);
    std::vector<double> values;
    const double scales[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0};
    for (int places = 0; places <= 6; ++places) {
        const double scale = scales[places];
        const auto top = static_cast<int64_t>(1e7 * scale);
        std::uniform_int_distribution<int64_t> units(-top - 1000, top + 1000);
        for (int i = 0; i < 4000; ++i) values.push_back(static_cast<double>(units(random)) / scale);
        for (int64_t near : {top - 1, top, top + 1, top / 10 - 1, top / 10, int64_t{1}, int64_t{9}, int64_t{99}})
            for (int64_t sign : {1, -1}) values.push_back(static_cast<double>(sign * near) / scale);
    }
    EXPECT_EQ(differences(values), 0);
}

TEST(NumberRoundTable, ValuesThatAreNotFiniteStayAsTheyAre) {
    for (double v : {INFINITY, -INFINITY}) {
        double rounded = v;
        ut_num_round(&rounded, 2, 'N');
        EXPECT_EQ(rounded, v);
    }
    double not_a_number = NAN;
    ut_num_round(&not_a_number, 2, 'N');
    EXPECT_TRUE(std::isnan(not_a_number));
}

}  // namespace
