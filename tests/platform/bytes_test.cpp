/*
 * Sends integers and doubles through the byte-order helpers and back, checking single bytes too,
 * since a put and a get with the same wrong order would still agree.
 */
#include "platform/bytes.h"

#include <gtest/gtest.h>

namespace {

TEST(ByteOrder, IntegersAreStoredMostSignificantByteFirst) {
    uint8_t b[4];
    tmar::put_be32(b, 0x01020304u);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[3], 4);
    EXPECT_EQ(tmar::get_be32(b), 0x01020304u);
    // In two's complement -2 is FFFE, so FF comes first.
    tmar::put_be16s(b, -2);
    EXPECT_EQ(b[0], 0xFF);
    EXPECT_EQ(b[1], 0xFE);
    EXPECT_EQ(tmar::get_be16s(b), -2);
    tmar::put_be32s(b, -100000);
    EXPECT_EQ(tmar::get_be32s(b), -100000);
}

TEST(ByteOrder, DoublesAreStoredLeastSignificantByteFirst) {
    uint8_t b[8];
    tmar::put_le_double(b, 1.0);  // 3FF0000000000000
    EXPECT_EQ(b[7], 0x3F);
    EXPECT_EQ(b[6], 0xF0);
    EXPECT_EQ(b[0], 0x00);
    EXPECT_EQ(tmar::get_le_double(b), 1.0);
    tmar::put_le_double(b, -1234.5678);
    EXPECT_EQ(tmar::get_le_double(b), -1234.5678);
}

}  // namespace
