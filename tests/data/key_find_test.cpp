// Searches: the first key beginning with a partial key, the next and the previous key, the key
// found copied back into the caller's buffer, and the answers of an empty or damaged index.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/index_support.h"
#include "data/key_index.h"
#include "data/key_index_format.h"
#include "data/key_index_node.h"
#include "platform/bytes.h"
#include "sys/service.h"

namespace {

using keytest::Key;
using keytest::make_key;
using keytest::TempIndex;

// 12-byte keys: value (4 bytes), 4 bytes of 0, record number (4 bytes); M = 4.
class FindTest : public testing::Test {
protected:
    void SetUp() override {
        // Three records share value 20; values 10 and 30 have one each. Enough keys for a
        // tree of two levels, so searches cross from leaves to the root and back.
        for (auto [value, record] : std::vector<std::pair<uint32_t, int32_t>>{
                 {20, 7}, {10, 3}, {20, 2}, {30, 9}, {20, 5}, {40, 1}, {50, 4}, {60, 6}, {70, 8}}) {
            Key key = make_key(value, record, 12);
            ASSERT_EQ(ut_key_add(key.data(), index.handle()), 0);
        }
        ASSERT_GE(tmar::get_be16s(&index.header()[tmar::KI_HEIGHT]), 2);
    }
    TempIndex index{80, 12, 4, 30};
};

struct FindCase {
    const char* name;
    uint32_t value;
    int32_t record;
    int16_t length;
    int16_t mode;
    int32_t result;
    uint32_t found_value;  // value of the key left in the buffer
    int32_t found_record;  // its record number (0 with value 0: nothing found)
};
void PrintTo(const FindCase& c, std::ostream* out) { *out << c.name; }


const FindCase kFinds[] = {
    {"exact full key", 30, 9, 12, KEY_EXACT, 9, 30, 9},
    {"exact partial key finds the first of its records", 20, 0, 4, KEY_EXACT, 2, 20, 2},
    {"exact partial key ignores the bytes after the length", 20, 999, 4, KEY_EXACT, 2, 20, 2},
    {"exact partial key of no record", 25, 0, 4, KEY_EXACT, KEY_FIND_NONE, 30, 9},
    {"exact full key of no record", 20, 4, 12, KEY_EXACT, KEY_FIND_NONE, 20, 5},
    {"exact beyond the last key", 80, 0, 4, KEY_EXACT, KEY_FIND_NONE, 0, 0},
    {"next after a full key", 20, 2, 12, KEY_NEXT, 5, 20, 5},
    {"next after the last of a value", 20, 7, 12, KEY_NEXT, 9, 30, 9},
    {"next from nothing is the first key", 0, 0, 12, KEY_NEXT, 3, 10, 3},
    {"next after the last key", 70, 8, 12, KEY_NEXT, KEY_FIND_NONE, 0, 0},
    {"previous before a full key", 20, 5, 12, KEY_PREVIOUS, 2, 20, 2},
    {"previous before the first of a value", 20, 2, 12, KEY_PREVIOUS, 3, 10, 3},
    {"previous before the first key", 10, 3, 12, KEY_PREVIOUS, KEY_FIND_NONE, 0, 0},
    {"previous of a partial key is before all its records", 30, 0, 4, KEY_PREVIOUS, 7, 20, 7},
};

class Finds : public FindTest, public testing::WithParamInterface<FindCase> {};

TEST_P(Finds, AnswerAndKeyLeftInTheBuffer) {
    const FindCase& c = GetParam();
    Key key = make_key(c.value, c.record, 12);
    EXPECT_EQ(ut_key_find(key.data(), c.length, c.mode, index.handle()), c.result);
    EXPECT_EQ(key, make_key(c.found_value, c.found_record, 12));
}

INSTANTIATE_TEST_SUITE_P(KeyIndex, Finds, testing::ValuesIn(kFinds), [](const testing::TestParamInfo<FindCase>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST_F(FindTest, AFindChangesNothingInTheFile) {
    std::vector<uint8_t> before = index.read_record(0);
    Key key = make_key(20, 0, 12);
    ut_key_find(key.data(), 4, KEY_EXACT, index.handle());
    EXPECT_EQ(index.read_record(0), before);
}

int sign(int value) { return (value > 0) - (value < 0); }

// Keys order byte by byte, unsigned, as memcmp orders them: for every length up to 20 and a
// first difference at every place (inside or past a run of eight bytes), with bytes on both
// sides of 0x80.
TEST(KeyOrder, KeysCompareAsUnsignedBytesWhereverTheyFirstDiffer) {
    const uint8_t bytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    for (int length = 1; length <= 20; ++length) {
        for (int differs_at = 0; differs_at < length; ++differs_at) {
            for (uint8_t x : bytes) {
                for (uint8_t y : bytes) {
                    std::vector<uint8_t> a(static_cast<size_t>(length), 0x5A);
                    std::vector<uint8_t> b = a;
                    a[static_cast<size_t>(differs_at)] = x;
                    b[static_cast<size_t>(differs_at)] = y;
                    if (differs_at + 1 < length) a.back() = 0xFF;  // a later byte must not count
                    if (differs_at + 1 < length && x == y) b.back() = 0xFF;
                    EXPECT_EQ(tmar::ki_compare(a.data(), b.data(), length),
                              sign(std::memcmp(a.data(), b.data(), static_cast<size_t>(length))))
                        << "length " << length << ", first difference at " << differs_at << ": " << int{x} << " against "
                        << int{y};
                }
            }
        }
    }
}

TEST(FindEmpty, AnEmptyIndexFindsNothingAndLeavesTheBufferAlone) {
    TempIndex index(80, 12, 4, 30);
    Key key = make_key(20, 5, 12);
    EXPECT_EQ(ut_key_find(key.data(), 4, KEY_EXACT, index.handle()), KEY_FIND_NONE);
    EXPECT_EQ(key, make_key(20, 5, 12));
    EXPECT_EQ(ut_key_find(key.data(), 12, KEY_NEXT, index.handle()), KEY_FIND_NONE);
}

TEST(FindDamaged, ADamagedIndexAnswersDamagedAndChangesNothing) {
    TempIndex index(80, 12, 4, 30);
    Key key = make_key(20, 5, 12);
    ASSERT_EQ(ut_key_add(key.data(), index.handle()), 0);
    std::vector<uint8_t> record = index.read_record(0);
    record[tmar::KI_DAMAGED] = tmar::KI_DAMAGED_MARK;
    index.write_record(0, record);
    std::vector<uint8_t> root = index.read_record(1);
    for (int16_t mode : {KEY_EXACT, KEY_NEXT, KEY_PREVIOUS}) {
        Key search = make_key(20, 5, 12);
        EXPECT_EQ(ut_key_find(search.data(), 12, mode, index.handle()), KEY_FIND_DAMAGED);
        EXPECT_EQ(search, make_key(20, 5, 12));
    }
    EXPECT_EQ(index.read_record(0), record);
    EXPECT_EQ(index.read_record(1), root);
}

TEST(FindHandle, AHandleOutsideTheTableIsABadHandle) {
    Key key = make_key(1, 1, 12);
    EXPECT_EQ(ut_key_find(key.data(), 12, KEY_EXACT, 25), -SR_BAD_HANDLE);
    EXPECT_EQ(ut_key_add(key.data(), 25), SR_BAD_HANDLE);
    EXPECT_EQ(ut_key_remove(key.data(), 25), SR_BAD_HANDLE);
}

}  // namespace
