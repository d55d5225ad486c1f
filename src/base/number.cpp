// Parsing, rounding and showing numbers. Every shown number goes through the formatter, so
// a rounded amount has exactly the digits the screens and reports print for it.
#include "base/number.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/float_text.h"
#include "base/format.h"

namespace {

// A typed number is at most a field's length; longer texts are read up to this many bytes.
constexpr size_t PARSE_TEXT_SIZE = 256;

// "%30.6lf": 23 columns before the point, the point and 6 decimals.
constexpr const char* ROUNDING_FORMAT = "%30.6lf";
constexpr int16_t ROUNDING_DECIMALS = 6;
constexpr size_t ROUNDING_TEXT_SIZE = 400;  // the widest double in "%30.6lf"

// Powers of ten up to the rounding's decimals, exact as integers and as doubles.
constexpr uint64_t POWERS_OF_TEN[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
// Every integer up to 2^53 is a double: a quotient of two of them is then the double nearest
// the decimal it spells, as reading the decimal text gives.
constexpr uint64_t EXACT_INTEGER_MAX = uint64_t{1} << 53;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of a decimal number text (digits, point, exponent) up to its first character
// that does not belong to it. Infinities and "not a number" are not numbers an operator
// types: a text beginning with letters is 0. False when the value does not fit a double.
bool decimal_value(const char* begin, const char* end, double* value) {
    *value = 0.0;
    if (begin == end || !(is_digit(*begin) || *begin == '.')) return true;
    const std::from_chars_result converted = std::from_chars(begin, end, *value, std::chars_format::general);
    if (converted.ec == std::errc::invalid_argument) *value = 0.0;  // a lone "."
    return converted.ec != std::errc::result_out_of_range;
}

// The low `bits` bits of the truncated value, as the integer types of the fields keep it.
int64_t low_bits_of_truncated(double value, double modulus) {
    return static_cast<int64_t>(std::fmod(std::trunc(value), modulus));
}

// Rounds as the text walk of ut_num_round does, on the digits of the same text held as an
// integer, for every value whose kept digits a double holds exactly (every amount): postings
// round each amount they store, and most of those values are never shown. False for the
// others (nothing is changed then).
bool round_on_digits(double* value, int16_t decimals, char mode) {
    const double v = *value;
    if (!std::isfinite(v)) return false;
    const bool negative = !(v >= 0);  // as the text has it: -0.0 has no sign
    uint64_t digits = 0;
    if (!float_fixed_digits(negative ? -v : v, ROUNDING_DECIMALS, &digits)) return false;
    const uint64_t dropped = POWERS_OF_TEN[ROUNDING_DECIMALS - decimals];
    uint64_t kept = digits / dropped;
    if (decimals < ROUNDING_DECIMALS) {
        const int increment = mode == NUM_ROUND_NEAREST ? 5 : mode == NUM_ROUND_UP ? 9 : 0;
        const auto first_dropped = static_cast<int>(digits / (dropped / 10) % 10);
        if (first_dropped + increment > 9) ++kept;
    }
    if (kept > EXACT_INTEGER_MAX) return false;
    const double magnitude = static_cast<double>(kept) / static_cast<double>(POWERS_OF_TEN[decimals]);
    *value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

int16_t ut_num_parse(const char* text, void* destination, char type) {
    char work[PARSE_TEXT_SIZE];
    std::strncpy(work, text, sizeof work - 1);
    work[sizeof work - 1] = '\0';
    size_t length = std::strlen(work);
    while (length > 0 && work[length - 1] == ' ') work[--length] = '\0';
    const char* start = work;
    while (*start == ' ') ++start;

    const char first = *start;
    if (!(first == '\0' || first == '+' || first == '-' || first == '.' || is_digit(first))) {
        return NUM_NOT_A_NUMBER;
    }
    bool negative = false;
    char* end = work + length;
    if (end > start && end[-1] == '-') {
        negative = true;
        *--end = '\0';
    }
    if (*start == '-' || *start == '+') {
        negative = negative || *start == '-';
        ++start;
        while (*start == ' ') ++start;  // as a text-to-double conversion reads the rest
    }
    double value = 0.0;
    if (!decimal_value(start, end, &value)) return NUM_NOT_A_NUMBER;
    if (negative) value = -value;

    switch (type) {
    case 'D':
    case 'F':
        std::memcpy(destination, &value, sizeof value);
        return 0;
    case 'I': {
        const auto stored = static_cast<int16_t>(static_cast<uint16_t>(low_bits_of_truncated(value, 65536.0)));
        std::memcpy(destination, &stored, sizeof stored);
        return 0;
    }
    case 'L': {
        const auto stored = static_cast<int32_t>(static_cast<uint32_t>(low_bits_of_truncated(value, 4294967296.0)));
        std::memcpy(destination, &stored, sizeof stored);
        return 0;
    }
    default:
        return NUM_NOT_A_NUMBER;
    }
}

int16_t ut_num_round(double* value, int16_t decimals, char mode) {
    if (decimals < 0) decimals = 0;
    if (decimals > ROUNDING_DECIMALS) decimals = ROUNDING_DECIMALS;
    if (round_on_digits(value, decimals, mode)) return 0;
    char text[ROUNDING_TEXT_SIZE];
    ut_fmt_sprintf(text, ROUNDING_FORMAT, *value);
    char* point = std::strchr(text, '.');
    if (point == nullptr) return 0;  // not a finite value: nothing to round

    int increment = mode == NUM_ROUND_NEAREST ? 5 : mode == NUM_ROUND_UP ? 9 : 0;
    const auto point_at = static_cast<int>(point - text);
    if (decimals == ROUNDING_DECIMALS) increment = 0;  // no digit is dropped
    // The walk starts at the first dropped digit and carries to the left.
    for (int i = point_at + decimals + 1; increment > 0 && i >= 0; --i) {
        if (text[i] == '.') continue;
        if (text[i] == ' ') text[i] = '0';
        if (text[i] == '-') {
            if (i == 0) break;  // no column left for the sign: the carry is dropped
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
    *value = rounded;
    return 0;
}

int16_t ut_num_format_double(double value, char* destination, size_t capacity, int16_t width,
                             uint8_t decimals_and_flags, char mode) {
    const auto decimals = static_cast<int16_t>(decimals_and_flags & 0x7F);
    ut_num_round(&value, decimals, mode);
    if (decimals_and_flags & NUM_NO_SIGN) {
        ut_fmt_sprintf(destination, capacity, "%*.*lf", width, decimals, value);
        return 0;
    }
    char sign = ' ';
    if (value < 0) {
        value = -value;
        ut_num_round(&value, decimals, mode);
        sign = '-';
    }
    ut_fmt_sprintf(destination, capacity, "%*.*lf%c", width - 1, decimals, value, sign);
    return 0;
}

// A 16-bit value is written as the same value in 32 bits: -32768, which has no positive
// 16-bit form, then needs no case of its own.
int16_t ut_num_format_int(int16_t value, char* destination, size_t capacity, int16_t width,
                          uint8_t flags) {
    return ut_num_format_long(value, destination, capacity, width, flags);
}

int16_t ut_num_format_long(int32_t value, char* destination, size_t capacity, int16_t width,
                           uint8_t flags) {
    if (flags & NUM_NO_SIGN) {
        ut_fmt_sprintf(destination, capacity, "%*.*ld", width, width, value);
        return 0;
    }
    const int16_t digits = static_cast<int16_t>(width - 1);
    const char sign = value < 0 ? '-' : ' ';
    // Negated in 32 bits: the smallest value has no positive form and stays as it is.
    const auto magnitude = value < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : value;
    ut_fmt_sprintf(destination, capacity, "%*.*ld%c", digits, digits, magnitude, sign);
    return 0;
}
