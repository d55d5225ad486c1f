// The conversion engine behind every formatted text: flags, width, precision and size are
// read in a fixed order, the conversion makes a text, and the text is sent padded and cut.
#include "base/format.h"

#include <algorithm>
#include <cstring>

#include "base/float_text.h"

namespace {

constexpr int PRECISION_NONE = -1;
// Floating conversions take 6 digits when the format gives none; more than 255 is never asked.
constexpr int FLOAT_DEFAULT_PRECISION = 6;
constexpr int FLOAT_MAX_PRECISION = 255;

// Reads the typed argument list in order; past its end every read is a zero or an empty text.
// An argument of another kind than the conversion asks for reads as zero or empty as well.
class ArgReader {
public:
    explicit ArgReader(FmtArgs args) : args_(args) {}

    int64_t next_integer() {
        const FmtArg arg = next();
        return arg.kind == FmtArg::Kind::INTEGER ? arg.integer : 0;
    }
    int16_t next_16() { return static_cast<int16_t>(next_integer()); }
    double next_double() {
        const FmtArg arg = next();
        if (arg.kind == FmtArg::Kind::DOUBLE) return arg.real;
        if (arg.kind == FmtArg::Kind::INTEGER) return static_cast<double>(arg.integer);
        return 0.0;
    }
    const char* next_text() {
        const FmtArg arg = next();
        return arg.kind == FmtArg::Kind::TEXT && arg.text != nullptr ? arg.text : "";
    }

private:
    FmtArg next() { return position_ < args_.size() ? args_[position_++] : FmtArg(); }
    FmtArgs args_;
    size_t position_ = 0;
};

// Digits of `magnitude` in `base`, most significant first, after an optional "-".
void integer_text(bool negative, uint64_t magnitude, unsigned base, char* out) {
    static const char DIGITS[] = "0123456789abcdef";
    char reversed[24];
    int count = 0;
    do {
        reversed[count++] = DIGITS[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    if (negative) *out++ = '-';
    while (count > 0) *out++ = reversed[--count];
    *out = '\0';
}

// The text of an integer conversion from a 16-bit or ("l") 32-bit argument.
void integer_conversion(char conversion, bool long_size, int64_t argument, char* out) {
    const unsigned base = conversion == 'o' ? 8 : conversion == 'x' ? 16 : 10;
    if (conversion == 'd') {
        const int64_t value = long_size ? static_cast<int32_t>(argument) : static_cast<int16_t>(argument);
        integer_text(value < 0, static_cast<uint64_t>(value < 0 ? -value : value), base, out);
    } else {
        const uint64_t value = long_size ? static_cast<uint32_t>(argument) : static_cast<uint16_t>(argument);
        integer_text(false, value, base, out);
    }
}

int read_digits(const char*& p) {
    int value = 0;
    while (*p >= '0' && *p <= '9') {
        value = std::min(value * 10 + (*p - '0'), 32767);
        ++p;
    }
    return value;
}

}  // namespace

int16_t ut_fmt_format(FmtCharRoutine routine, const char* format, FmtArgs args) {
    ArgReader reader(args);
    int count = 0;
    auto emit = [&](char c) {
        routine(c);
        ++count;
    };

    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            emit(*p);
            continue;
        }
        ++p;
        bool left = false;
        char pad = ' ';
        int width = 0;
        int precision = PRECISION_NONE;
        bool long_size = false;

        if (*p == '-') {
            left = true;
            ++p;
        }
        if (*p == '0') {
            pad = '0';
            ++p;
        }
        if (*p == '*') {
            width = reader.next_16();
            ++p;
        } else {
            width = read_digits(p);
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                precision = reader.next_16();
                if (precision < 0) precision = PRECISION_NONE;
                ++p;
            } else {
                precision = read_digits(p);
            }
        }
        if (*p == 'l') {
            long_size = true;
            ++p;
        }
        // A format that ends inside a conversion ends there.
        if (*p == '\0') break;

        char number[FLOAT_TEXT_SIZE];
        const char* text = number;
        const char conversion = *p;
        switch (conversion) {
        case 'd':
        case 'u':
        case 'o':
        case 'x':
            integer_conversion(conversion, long_size, reader.next_integer(), number);
            break;
        case 's':
            text = reader.next_text();
            break;
        case 'c':
            number[0] = static_cast<char>(reader.next_16());
            number[1] = '\0';
            break;
        case 'e':
        case 'f':
        case 'g': {
            const int digits = precision == PRECISION_NONE ? FLOAT_DEFAULT_PRECISION
                                                           : std::min(precision, FLOAT_MAX_PRECISION);
            float_text(reader.next_double(), digits, conversion, number);
            precision = PRECISION_NONE;
            break;
        }
        case 'r':
        case 'R':
            pad = static_cast<char>(reader.next_16());
            left = false;
            number[0] = '\0';
            break;
        default:
            number[0] = conversion;
            number[1] = '\0';
            break;
        }

        const size_t text_length = std::strlen(text);
        const int length = precision == PRECISION_NONE
                               ? static_cast<int>(std::min<size_t>(text_length, 32767))
                               : std::min(static_cast<int>(std::min<size_t>(text_length, 32767)), precision);
        if (!left) {
            for (int i = length; i < width; ++i) emit(pad);
        }
        for (int i = 0; i < length; ++i) emit(text[i]);
        if (left) {
            for (int i = length; i < width; ++i) emit(' ');
        }
    }
    return static_cast<int16_t>(count);
}

namespace {

// The write position of ut_fmt_vsprintf: one per process, so formatting is not re-entrant.
char* g_sprintf_next = nullptr;
char* g_sprintf_last = nullptr;  // the byte kept for the terminating NUL

void store_in_buffer(char c) {
    if (g_sprintf_next < g_sprintf_last) *g_sprintf_next++ = c;
}

}  // namespace

int16_t ut_fmt_vsprintf(char* buffer, size_t capacity, const char* format, FmtArgs args) {
    if (capacity == 0) return 0;
    g_sprintf_next = buffer;
    g_sprintf_last = buffer + capacity - 1;
    const int16_t count = ut_fmt_format(store_in_buffer, format, args);
    *g_sprintf_next = '\0';
    g_sprintf_next = g_sprintf_last = nullptr;
    return count;
}
