// The digits of a double, taken one by one from a value brought into [1, 10).
//
// Every step stores its result back as a double before the next step reads it, so the
// rounding addition can land just below the half it meant to round up: "%.2f" of 2.125 is
// 2.12, because 2.125 + 0.005 is stored as 2.12999... Screens and reports have always shown
// amounts this way, and totals checked against printed registers depend on it.
#include "base/float_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// 5 x 10^-k for k = 0 ... 16: added to round the value at its k-th digit.
constexpr double ROUNDING[] = {5.0,   0.5,   0.05,  0.005, 5e-4,  5e-5,  5e-6,  5e-7, 5e-8,
                               5e-9,  5e-10, 5e-11, 5e-12, 5e-13, 5e-14, 5e-15, 5e-16};
// A double carries no more digits than this; later digits are written as 0.
constexpr int SIGNIFICANT_DIGITS = 16;
// The most digits of the fixed form an unsigned 64-bit integer holds whatever they are.
constexpr int FIXED_DIGITS_MAX = 19;

// The fast path of the fixed digits: up to six places, values below 10^7 (at most 13 digits,
// three short of what the walk carries).
constexpr int EXACT_DECIMAL_PLACES = 6;
constexpr double EXACT_DECIMAL_LIMIT = 1e7;
constexpr double POWERS_OF_TEN[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0};

// A value that is not negative as value x 10^exponent, value in [1, 10) (or 0).
struct Scaled {
    double value;
    int exponent;
};

Scaled scaled(double magnitude) {
    Scaled s{magnitude, 0};
    if (magnitude > 0) {
        while (s.value < 1) {
            s.value *= 10;
            --s.exponent;
        }
        while (s.value >= 10) {
            s.value /= 10;
            ++s.exponent;
        }
    }
    return s;
}

// Adds half a unit of the `digits`-th digit (digits >= 0). A value carried to 10 becomes 1
// at the next exponent: true then.
bool round_at(Scaled& s, int digits) {
    s.value += ROUNDING[std::min(digits, SIGNIFICANT_DIGITS)];
    if (s.value < 10) return false;
    s.value = 1.0;
    ++s.exponent;
    return true;
}

// The digit in position `i` (from 0), taken off the value.
int next_digit(Scaled& s, int i) {
    if (i >= SIGNIFICANT_DIGITS) return 0;
    const int digit = std::clamp(static_cast<int>(s.value), 0, 9);
    s.value -= digit;
    s.value *= 10;
    return digit;
}

char* write_zeros(char* p, int count) {
    for (int i = 0; i < count; ++i) *p++ = '0';
    return p;
}

char* write_exponent(char* p, int exponent) {
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude >= 100) *p++ = static_cast<char>('0' + magnitude / 100);
    *p++ = static_cast<char>('0' + magnitude / 10 % 10);
    *p++ = static_cast<char>('0' + magnitude % 10);
    return p;
}

// Most values rounded are amounts already at their places: the double nearest a decimal of
// at most `precision` places. For those below EXACT_DECIMAL_LIMIT the digit walk gives
// exactly that decimal's digits (the errors its steps make stay far below the half unit it
// adds), so they are taken from the decimal. True when `magnitude` is such a value.
bool exact_decimal_digits(double magnitude, int precision, uint64_t* digits) {
    if (precision < 0 || precision > EXACT_DECIMAL_PLACES || !(magnitude < EXACT_DECIMAL_LIMIT)) return false;
    const double scale = POWERS_OF_TEN[precision];
    const double units = std::nearbyint(magnitude * scale);
    if (units / scale != magnitude) return false;
    *digits = static_cast<uint64_t>(units);
    return true;
}

}  // namespace

void float_text(double value, int precision, char conversion, char* out) {
    char* p = out;
    // The digit loop below needs a finite value: an infinity never comes into [1, 10).
    if (std::isnan(value)) {
        std::strcpy(out, "nan");
        return;
    }
    if (!(value >= 0)) {
        *p++ = '-';
        value = -value;
    }
    if (std::isinf(value)) {
        std::strcpy(p, "inf");
        return;
    }

    Scaled s = scaled(value);
    bool exponent_form = conversion == 'e';
    int digits;
    if (conversion == 'e') {
        digits = precision + 1;
    } else if (conversion == 'f') {
        digits = precision + 1 + s.exponent;
    } else {
        digits = precision;
        if (s.exponent < -4 || s.exponent > precision) exponent_form = true;
        // With as many integer digits as the precision allows (1234567 with six digits),
        // every integer digit is kept and the value rounded at its units, so it keeps its size.
        if (!exponent_form && digits < s.exponent + 1) digits = s.exponent + 1;
    }

    if (digits >= 0 && round_at(s, digits) && conversion != 'e') ++digits;

    int before_point;
    if (exponent_form) {
        before_point = 1;
    } else if (s.exponent < 0) {
        *p++ = '0';
        *p++ = '.';
        p = write_zeros(p, digits > 0 ? -s.exponent - 1 : precision);
        before_point = 0;
    } else {
        before_point = s.exponent + 1;
    }

    for (int i = 0; i < digits; ++i) {
        *p++ = static_cast<char>('0' + next_digit(s, i));
        if (i == before_point - 1 && i != digits - 1) *p++ = '.';
    }

    if (exponent_form) p = write_exponent(p, s.exponent);
    *p = '\0';
}

// The 'f' form's digits are the digits in positions 0 ... digits-1, whether the value is
// below 1 (zeros after the point first) or not; none when the value rounds to 0.
bool float_fixed_digits(double magnitude, int precision, uint64_t* digits_value) {
    if (exact_decimal_digits(magnitude, precision, digits_value)) return true;
    Scaled s = scaled(magnitude);
    int digits = precision + 1 + s.exponent;
    if (digits >= 0 && round_at(s, digits)) ++digits;
    if (digits > FIXED_DIGITS_MAX) return false;
    uint64_t n = 0;
    for (int i = 0; i < digits; ++i) n = n * 10 + static_cast<uint64_t>(next_digit(s, i));
    *digits_value = n;
    return true;
}
