// The text of a double for the "e", "f" and "g" conversions of the formatter.
#pragma once

#include <cstdint>

// Largest text float_text writes: sign, up to 309 integer digits, point, up to 255 more
// digits, exponent, NUL.
constexpr int FLOAT_TEXT_SIZE = 600;

// Writes the NUL-terminated text of `value` with `precision` digits (0-255) in the form of
// `conversion` ('e', 'f' or 'g') into `out`, which holds FLOAT_TEXT_SIZE bytes.
void float_text(double value, int precision, char conversion, char* out);

// The digits float_text writes for `magnitude` (finite, not negative) in the 'f' form with
// `precision` decimals, as the integer they make with the point left out: 1234500 for 1.2345
// with 6 decimals. False when they are too many for 64 bits (nothing is stored then).
bool float_fixed_digits(double magnitude, int precision, uint64_t* digits);
