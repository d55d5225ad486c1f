#include "base/format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

struct FormatCase {
    const char* format;
    std::vector<FmtArg> args;
    std::string expected;
};

std::string formatted(const FormatCase& c) {
    char buffer[700];
    const int16_t count = ut_fmt_vsprintf(buffer, sizeof buffer, c.format, c.args);
    EXPECT_EQ(count, static_cast<int16_t>(std::strlen(buffer))) << c.format;
    return buffer;
}

void expect_all(const std::vector<FormatCase>& cases) {
    for (const FormatCase& c : cases) EXPECT_EQ(formatted(c), c.expected) << "format \"" << c.format << '"';
}

TEST(Formatter, IntegerConversions) {
    expect_all({
        {"%d", {123}, "123"},
        {"%d", {-123}, "-123"},
        {"%d", {0}, "0"},
        {"%d", {32767}, "32767"},
        {"%d", {40000}, "-25536"},  // a plain conversion reads 16 bits
        {"%u", {-1}, "65535"},
        {"%o", {8}, "10"},
        {"%o", {-1}, "177777"},
        {"%x", {255}, "ff"},
        {"%04x", {-1}, "ffff"},
        {"%x", {0xABCD}, "abcd"},
        {"%ld", {-1}, "-1"},
        {"%ld", {123456789}, "123456789"},
        {"%ld", {-2147483647 - 1}, "-2147483648"},
        {"%lx", {0x12345678}, "12345678"},
        {"%lu", {100000}, "100000"},
        {"%lo", {65536}, "200000"},
    });
}

TEST(Formatter, WidthFlagsAndPrecision) {
    expect_all({
        {"%5d", {42}, "   42"},
        {"%-5d|", {42}, "42   |"},
        {"%05d", {42}, "00042"},
        {"%05d", {-12}, "00-12"},  // zeros go in front of the sign
        {"%-05d|", {7}, "7    |"},  // left-justified pads with blanks, never zeros
        {"%02.2d", {123}, "12"},    // the precision cuts numbers
        {"%.1d", {-5}, "-"},
        {"%2d", {12345}, "12345"},  // a width never cuts
        {"%*d", {6, 42}, "    42"},
        {"%-*d|", {4, 1}, "1   |"},
        {"%.*s", {3, "abcdef"}, "abc"},
        {"%*.*s", {5, 2, "abcdef"}, "   ab"},
        {"%.s|", {"abc"}, "|"},  // a point without digits is precision 0
        {"%0-5d", {3}, "-5d"},  // "-" after "0" is not a flag: it is the conversion character
        {"%02d/%02d/%02d", {1, 2, 99}, "01/02/99"},
    });
}

TEST(Formatter, TextsAndCharacters) {
    const std::string sixty_five(65, 'x');
    const std::string sixty(60, 'x');
    expect_all({
        {"%s", {"hello"}, "hello"},
        {"[%10s]", {"abc"}, "[       abc]"},
        {"[%-10s]", {"abc"}, "[abc       ]"},
        {"%-60.60s|", {sixty_five.c_str()}, sixty + "|"},
        {"%-60.60s|", {"short"}, "short" + std::string(55, ' ') + "|"},
        {"%4.4s", {"abcdefg"}, "abcd"},
        {"%4.4s|", {"ab"}, "  ab|"},
        {"%s", {static_cast<const char*>(nullptr)}, ""},
        {"%c", {'A'}, "A"},
        {"%3c", {'A'}, "  A"},
        {"%c", {static_cast<char>(0xC4)}, "\xC4"},
        {"%c%*r%c", {'+', 3, '-', '+'}, "+---+"},
        {"%c", {0}, ""},  // a NUL character ends its text
    });
}

TEST(Formatter, RepeatConversion) {
    expect_all({
        {"%6r|", {32}, "      |"},
        {"%-6r|", {32}, "      |"},  // left-justify changes nothing
        {"%6R", {'='}, "======"},
        {"%06r", {'*'}, "******"},    // the character, not "0", is repeated
        {"%r%d", {'*', 5}, "5"},     // no width: nothing written, argument still consumed
        {"%*r", {4, '.'}, "...."},   // "*" takes the count, then the character
        {"\r%70r\r", {' '}, "\r" + std::string(70, ' ') + "\r"},
    });
}

TEST(Formatter, OtherConversionCharacters) {
    expect_all({
        {"100%%", {}, "100%"},
        {"%5%", {}, "    %"},
        {"%q", {}, "q"},
        {"%y|%d", {7}, "y|7"},  // a copied character consumes no argument
        {"end%", {}, "end"},    // a format ending inside a conversion ends there
        {"plain text", {}, "plain text"},
    });
}

TEST(Formatter, MissingOrMismatchedArgumentsReadAsEmpty) {
    expect_all({
        {"%d %s|", {}, "0 |"},
        {"%d", {"text"}, "0"},
        {"%s|", {12}, "|"},
        {"%5.1f", {2}, "  2.0"},  // an integer given to a float conversion is its value
    });
}

TEST(FloatText, FixedConversion) {
    expect_all({
        {"%13.2lf", {0.125}, "         0.13"},
        {"%13.2lf", {2.125}, "         2.12"},  // 2.125 + 0.005 is stored just below 2.13
        {"%13.2lf", {2.675}, "         2.67"},
        {"%.0f", {2.5}, "3"},                   // precision 0: no point
        {"%.0f", {9.5}, "10"},
        {"%.4lf", {0.00004}, "0.0000"},
        {"%.2f", {0.001}, "0.00"},
        {"%.2f", {-0.001}, "-0.00"},
        {"%.2f", {0.006}, "0.01"},              // the rounding carries into a new digit
        {"%.2f", {0.05}, "0.05"},
        {"%.2f", {0.0001}, "0.00"},
        {"%f", {1.5}, "1.500000"},
        {"%.2f", {0.0}, "0.00"},
        {"%.3f", {-1234.5678}, "-1234.568"},
        {"%.2f", {99.999}, "100.00"},
        {"%.2f", {1e20}, "100000000000000000000.00"},  // digits past the 16th are zeros
        {"%10.4lf", {36.0}, "   36.0000"},
        {"%.2f", {12345678.9}, "12345678.90"},
    });
}

TEST(FloatText, ExponentAndGeneralConversions) {
    expect_all({
        {"%e", {1234.5}, "1.234500e+03"},
        {"%.2e", {0.000123}, "1.23e-04"},
        {"%.1e", {9.96}, "1.0e+01"},
        {"%e", {0.0}, "0.000000e+00"},
        {"%.0e", {5.0}, "5e+00"},
        {"%.2e", {1e150}, "1.00e+150"},
        {"%.3e", {-2.5e-120}, "-2.500e-120"},
        {"%g", {1.5}, "1.50000"},  // "g" keeps its trailing zeros
        {"%g", {0.001234}, "0.00123400"},
        {"%g", {0.00001234}, "1.23400e-05"},
        {"%.3g", {12345.0}, "1.23e+04"},
        {"%g", {1234567.0}, "1234567"},  // the integer part is never shortened
    });
}

TEST(FloatText, ValuesWithoutDigits) {
    const double infinity = std::numeric_limits<double>::infinity();
    expect_all({
        {"%f", {infinity}, "inf"},
        {"%5.2f", {-infinity}, " -inf"},
        {"%e", {std::numeric_limits<double>::quiet_NaN()}, "nan"},
    });
}

TEST(FormatSprintf, TheBufferSizeBoundsTheText) {
    char small[6];
    const int16_t count = ut_fmt_sprintf(small, "%s-%d", "abcdef", 12);
    EXPECT_EQ(count, 9);  // what the format produced
    EXPECT_STREQ(small, "abcde");

    char exact[4];
    EXPECT_EQ(ut_fmt_sprintf(exact, "%d", 123), 3);
    EXPECT_STREQ(exact, "123");

    char area[16];
    EXPECT_EQ(ut_fmt_sprintf(area + 2, 8, "%c%*r%c", '[', 4, '=', ']'), 6);
    EXPECT_STREQ(area + 2, "[====]");
}

TEST(FormatSprintf, CountIncludesPadding) {
    char buffer[32];
    EXPECT_EQ(ut_fmt_sprintf(buffer, "%-8s%5d", "ab", 7), 13);
    EXPECT_STREQ(buffer, "ab          7");
}

std::string g_routine_output;
void collect(char c) { g_routine_output += c; }

TEST(FormatEngine, SendsEachCharacterToTheRoutine) {
    g_routine_output.clear();
    const FmtArg args[] = {FmtArg(3), FmtArg("x")};
    EXPECT_EQ(ut_fmt_format(collect, "[%*s]", args), 5);
    EXPECT_EQ(g_routine_output, "[  x]");
}

}  // namespace
