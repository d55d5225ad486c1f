// Amounts and counts as the operator types and reads them. Typed numbers are free text with
// an optional leading or trailing minus; shown numbers are right-justified with a trailing
// sign column (blank or "-"). Rounding works on the decimal text of a value, so an amount is
// rounded exactly as it is shown.
#pragma once

#include <cstddef>
#include <cstdint>

// Result of ut_num_parse for a text that is not a number.
constexpr int16_t NUM_NOT_A_NUMBER = 21;
// Bit 7 of the decimals or flags byte of the formatters: no sign column.
constexpr uint8_t NUM_NO_SIGN = 0x80;
// Rounding modes of ut_num_round; any other letter cuts the dropped digits off.
constexpr char NUM_ROUND_NEAREST = 'N';
constexpr char NUM_ROUND_UP = 'U';
constexpr char NUM_ROUND_CUT = 'C';

// Converts `text` and stores it at `destination` by `type`: "D" or "F" a double, "I" a 16-bit
// integer (the low 16 bits of the truncated value), "L" a 32-bit integer. Empty text is 0.
// Returns 0, or NUM_NOT_A_NUMBER for a text that does not begin like a number or for a type
// letter not listed (nothing is stored then).
int16_t ut_num_parse(const char* text, void* destination, char type);

// Rounds *value to `decimals` (0-6) decimals: NUM_ROUND_NEAREST rounds half away from zero,
// NUM_ROUND_UP rounds away from zero when the first dropped digit is not 0, anything else
// cuts. Returns 0.
int16_t ut_num_round(double* value, int16_t decimals, char mode);

// Writes `value` rounded to the decimals of `decimals_and_flags` (low 7 bits) right-justified
// in `width` columns, the last of them the sign column unless NUM_NO_SIGN is set. The text is
// cut to the destination's capacity. Returns 0.
int16_t ut_num_format_double(double value, char* destination, size_t capacity, int16_t width,
                             uint8_t decimals_and_flags, char mode);
// Writes `value` in `width` columns, the last the sign column unless NUM_NO_SIGN is set in
// `flags`; a number with more digits than the columns keeps its first digits. Returns 0.
int16_t ut_num_format_int(int16_t value, char* destination, size_t capacity, int16_t width,
                          uint8_t flags);
int16_t ut_num_format_long(int32_t value, char* destination, size_t capacity, int16_t width,
                           uint8_t flags);

// The common case: an array destination, whose size bounds the text.
template <size_t N>
int16_t ut_num_format_double(double value, char (&destination)[N], int16_t width,
                             uint8_t decimals_and_flags, char mode) {
    return ut_num_format_double(value, destination, N, width, decimals_and_flags, mode);
}
template <size_t N>
int16_t ut_num_format_int(int16_t value, char (&destination)[N], int16_t width, uint8_t flags) {
    return ut_num_format_int(value, destination, N, width, flags);
}
template <size_t N>
int16_t ut_num_format_long(int32_t value, char (&destination)[N], int16_t width, uint8_t flags) {
    return ut_num_format_long(value, destination, N, width, flags);
}
