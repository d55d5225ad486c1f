/*
 * Pins down the helpers that fill, test, copy, swap and compare bytes, and those that test for
 * blank text and raise it to upper case. Each test works on small local arrays and often checks
 * the bytes beside the range too, so a write past the given length shows up.
 */
#include "base/byte_string.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ByteString, FillCopyAndSwap) {
    uint8_t area[8];
    ut_mem_fill(area, 8, 0xAA);
    // 0 means that all bytes match and -1 that one differs, so the result must not be read as a
    // boolean.
    EXPECT_EQ(ut_mem_all(area, 8, 0xAA), 0);
    area[7] = 0;
    EXPECT_EQ(ut_mem_all(area, 8, 0xAA), -1);
    EXPECT_EQ(ut_mem_all(area, 7, 0xAA), 0);
    EXPECT_EQ(ut_mem_all(area, 0, 0x11), 0);

    char target[6] = "-----";
    ut_mem_copy("abc", target + 1, 3);  // source first
    EXPECT_STREQ(target, "-abc-");

    char overlapping[] = "abcdef";
    // The ranges overlap: a plain forward byte copy would reread its own output and give "ababab".
    ut_mem_copy(overlapping, overlapping + 2, 4);
    EXPECT_STREQ(overlapping, "ababcd");

    char first[] = "1234";
    char second[] = "abcd";
    ut_mem_swap(first, second, 3);
    EXPECT_STREQ(first, "abc4");
    EXPECT_STREQ(second, "123d");
}

TEST(ByteString, CompareTakesBytesAsUnsigned) {
    const uint8_t high[] = {1, 0x80};
    const uint8_t low[] = {1, 0x7F};
    EXPECT_GT(ut_mem_compare(high, low, 2), 0);
    EXPECT_EQ(ut_mem_compare(high, low, 2), 1);
    EXPECT_LT(ut_mem_compare(low, high, 2), 0);
    EXPECT_EQ(ut_mem_compare(high, low, 1), 0);
    const uint8_t ff[] = {0xFF};
    const uint8_t zero[] = {0x00};
    EXPECT_EQ(ut_mem_compare(ff, zero, 1), 255);
}

TEST(ByteString, BlankAndUpperTexts) {
    EXPECT_EQ(ut_str_blank(""), -1);
    EXPECT_EQ(ut_str_blank("    "), -1);
    EXPECT_EQ(ut_str_blank("  x "), 0);
    EXPECT_EQ(ut_str_blank("\t"), 0);  // only the blank counts as blank

    char text[] = "Post charges 17, {z}";
    // Compares addresses, not texts: the change is made in place and the argument is returned.
    EXPECT_EQ(ut_str_upper(text), text);
    EXPECT_STREQ(text, "POST CHARGES 17, {Z}");
    char cp437[] = "a\x84z";  // bytes above 7Fh are left alone
    ut_str_upper(cp437);
    EXPECT_STREQ(cp437, "A\x84Z");
}

}  // namespace
