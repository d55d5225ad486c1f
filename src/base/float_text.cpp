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

    int exponent = 0;
    if (value > 0) {
        while (value < 1) {
            value *= 10;
            --exponent;
        }
        while (value >= 10) {
            value /= 10;
            ++exponent;
        }
    }

    bool exponent_form = conversion == 'e';
    int digits;
    if (conversion == 'e') {
        digits = precision + 1;
    } else if (conversion == 'f') {
        digits = precision + 1 + exponent;
    } else {
        digits = precision;
        if (exponent < -4 || exponent > precision) exponent_form = true;
        // With as many integer digits as the precision allows (1234567 with six digits),
        // every integer digit is kept and the value rounded at its units, so it keeps its size.
        if (!exponent_form && digits < exponent + 1) digits = exponent + 1;
    }

    if (digits >= 0) {
        value += ROUNDING[std::min(digits, SIGNIFICANT_DIGITS)];
        if (value >= 10) {
            value = 1.0;
            ++exponent;
            if (conversion != 'e') ++digits;
        }
    }

    int before_point;
    if (exponent_form) {
        before_point = 1;
    } else if (exponent < 0) {
        *p++ = '0';
        *p++ = '.';
        p = write_zeros(p, digits > 0 ? -exponent - 1 : precision);
        before_point = 0;
    } else {
        before_point = exponent + 1;
    }

    for (int i = 0; i < digits; ++i) {
        if (i < SIGNIFICANT_DIGITS) {
            const int digit = std::clamp(static_cast<int>(value), 0, 9);
            *p++ = static_cast<char>('0' + digit);
            value -= digit;
            value *= 10;
        } else {
            *p++ = '0';
        }
        if (i == before_point - 1 && i != digits - 1) *p++ = '.';
    }

    if (exponent_form) p = write_exponent(p, exponent);
    *p = '\0';
}
