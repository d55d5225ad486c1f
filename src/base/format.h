// The one formatting engine through which every text the system shows or builds passes.
//
// Conversions: c d o u x s e f g, "r"/"R" (repeat a character), and any other character
// copied as itself ("%%" gives "%"). Flags are recognised only in the order "-" then "0";
// then width (digits or "*"), "." precision (digits or "*"), "l" (32-bit integer). The
// precision also cuts numbers ("%02.2d" of 123 gives "12") and zero padding goes in front
// of a minus sign ("%05d" of -12 gives "00-12").
//
// Arguments come as a typed list rather than packed bytes. An integer argument is read as
// 16 bits (sign-extended for "d", zero-extended otherwise) or, with "l", as 32 bits; "*",
// "c" and "r" read 16 bits. A list that runs short reads zeros and empty texts.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

// One argument of a formatted output.
struct FmtArg {
    enum class Kind : uint8_t { INTEGER, DOUBLE, TEXT };
    Kind kind = Kind::INTEGER;
    int64_t integer = 0;
    double real = 0.0;
    const char* text = nullptr;

    FmtArg() = default;
    // A character is its byte value 0-255, so line characters above 7Fh stay what they are.
    FmtArg(char c) : integer(static_cast<unsigned char>(c)) {}
    template <std::integral T>
    FmtArg(T value) : integer(static_cast<int64_t>(value)) {}
    FmtArg(double value) : kind(Kind::DOUBLE), real(value) {}
    FmtArg(const char* value) : kind(Kind::TEXT), text(value) {}
};

using FmtArgs = std::span<const FmtArg>;

// Receives each produced character in turn.
using FmtCharRoutine = void (*)(char character);

// Sends the formatted text to `routine`; the number of characters produced.
int16_t ut_fmt_format(FmtCharRoutine routine, const char* format, FmtArgs args);

// Formats into `buffer` of `capacity` bytes, always NUL-terminated; text beyond the capacity
// is dropped. Returns the number of characters the format produced (as if there were room).
// Not re-entrant: the write position is module state.
int16_t ut_fmt_vsprintf(char* buffer, size_t capacity, const char* format, FmtArgs args);

template <typename... A>
int16_t ut_fmt_sprintf(char* buffer, size_t capacity, const char* format, const A&... args) {
    const std::array<FmtArg, sizeof...(A)> list{FmtArg(args)...};
    return ut_fmt_vsprintf(buffer, capacity, format, list);
}

// The common case: an array buffer, whose size bounds the text.
template <size_t N, typename... A>
int16_t ut_fmt_sprintf(char (&buffer)[N], const char* format, const A&... args) {
    return ut_fmt_sprintf(static_cast<char*>(buffer), N, format, args...);
}
