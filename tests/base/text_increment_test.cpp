// Counting on in a text: both alignments, the carry, the blanks and periods, a character
// that is not a digit making room, and a carry out of the first place.
#include <gtest/gtest.h>

#include <string>

#include "base/byte_string.h"

namespace {

struct IncrementCase {
    const char* text;
    int16_t length;
    const char* expected;
};

std::string increment(const char* text, int16_t length) {
    char buffer[64] = {};
    std::snprintf(buffer, sizeof buffer, "%s", text);
    ut_text_increment(buffer, length);
    return buffer;
}

TEST(TextIncrement, CountsOnInTheLastPlaces) {
    const IncrementCase cases[] = {
        {"00000099", 8, "00000100"},
        {"00000100", 8, "00000101"},
        {"00000099", -8, "00000100"},
        {"INV00009", 8, "INV00010"},
        {"A9      ", 8, "A9     1"},  // left-aligned, a trailing blank is the last digit
        {"A9      ", -8, "A10     "},  // right-aligned: "A9" counts on into a third place
        {"A7", -8, "A8      "},        // shorter than the length: the rest is blank
        {"  99", 4, "100 "},           // a blank counts as "0"; the result is left-aligned
        {"1.99", 4, "2.00"},           // a period is passed over
        {"AB99", 4, "B100"},           // the first character gives way to the carry
        {"X", 1, "1"},
        {"9999", 4, "1   "},           // a carry out of the first place starts again
        {"99", -2, "1 "},
    };
    for (const IncrementCase& c : cases) EXPECT_EQ(increment(c.text, c.length), c.expected) << c.text << " " << c.length;
}

TEST(TextIncrement, ARunOfReferencesGoesOnFromTheFirst) {
    char reference[9] = "00000099";
    std::string seen;
    for (int i = 0; i < 3; ++i) {
        seen += std::string(reference) + " ";
        ut_text_increment(reference, 8);
    }
    EXPECT_EQ(seen, "00000099 00000100 00000101 ");
}

}  // namespace
