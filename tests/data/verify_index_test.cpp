// The verifier finds every kind of fault the index operations must never leave behind.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "data/index_support.h"
#include "data/key_index_format.h"
#include "platform/bytes.h"

namespace {

using keytest::TempIndex;

// [(10 20 30 40) 50 (60 70 80 90)]: leaves 1 and 2 under root 3; M = 4, 8-byte keys.
void build(const TempIndex& index) {
    // The damages below address nodes 1, 2 and 3 by number and rely on the layout that these
    // ascending adds give.
    for (uint32_t value = 10; value <= 90; value += 10) ASSERT_EQ(index.add(value), 0);
}

// Rewrites the raw bytes of one record without going through the index operations, so nothing else
// in the file is adjusted to match the change.
void edit(const TempIndex& index, int32_t record, const std::function<void(uint8_t*)>& change) {
    std::vector<uint8_t> bytes = index.read_record(record);
    change(bytes.data());
    index.write_record(record, bytes);
}

// Entry e (0-based) of a node with 8-byte keys.
uint8_t* entry(uint8_t* node, int e) { return node + tmar::KN_ENTRIES + e * 12; }

// Each case pairs one damage, done to a sound index, with the start of the message it must lead
// to.
struct VerifyCase {
    const char* name;
    std::function<void(const TempIndex&)> damage;
    const char* problem;  // the start of one of the problems reported
};

// GoogleTest finds this overload through the type's namespace and prints the case's name instead
// of the bytes of the struct.
void PrintTo(const VerifyCase& c, std::ostream* out) { *out << c.name; }

// A node starts with its 2-byte key count, followed at offset 2 by its first 4-byte pointer; all
// numbers are big-endian. put_be32 on an entry changes the first four bytes of its key, which hold
// the value. Changing 20 to 35 in leaf 1 makes the 30 after it the key out of order, hence "key
// 3". Changing 40 to 55 passes the parent's 50, and changing 60 to 45 in leaf 2 falls below it.
// Cutting the file to 19 records leaves 0 to 18, so node 19 is the first that cannot be read.
const VerifyCase kVerifyCases[] = {
    {"count above M", [](const TempIndex& i) { edit(i, 2, [](uint8_t* n) { tmar::put_be16(n, 5); }); },
     "node 2: 5 keys, more than 4"},
    {"below the minimum fill", [](const TempIndex& i) { edit(i, 2, [](uint8_t* n) { tmar::put_be16(n, 1); }); },
     "node 2: 1 keys, fewer than 2"},
    {"keys out of order", [](const TempIndex& i) { edit(i, 1, [](uint8_t* n) { tmar::put_be32(entry(n, 1), 35); }); },
     "node 1: key 3 out of order"},
    {"key above its parent's key", [](const TempIndex& i) { edit(i, 1, [](uint8_t* n) { tmar::put_be32(entry(n, 3), 55); }); },
     "node 1: key 4 not below its parent's key"},
    {"key below its parent's key", [](const TempIndex& i) { edit(i, 2, [](uint8_t* n) { tmar::put_be32(entry(n, 0), 45); }); },
     "node 2: key 1 out of order"},
    {"pointer out of range", [](const TempIndex& i) { edit(i, 3, [](uint8_t* n) { tmar::put_be32s(n + 2, 21); }); },
     "node 21: pointer outside 1..20"},
    {"leaf pointer not 0", [](const TempIndex& i) { edit(i, 1, [](uint8_t* n) { tmar::put_be32s(n + 2, 2); }); },
     "node 1: leaf pointer 0 not 0"},
    {"a node reached twice", [](const TempIndex& i) { edit(i, 3, [](uint8_t* n) { tmar::put_be32s(n + 2, 2); }); },
     "node 2: reached twice"},
    {"leaves at different heights", [](const TempIndex& i) { i.put_header16(tmar::KI_HEIGHT, 3); },
     "tree: leaves not all at height 3"},
    {"a free record not marked free", [](const TempIndex& i) { i.write_record(7, std::vector<uint8_t>(64, 0)); },
     "node 7: not in the tree but not marked free"},
    {"a node of the tree marked free", [](const TempIndex& i) { edit(i, 2, [](uint8_t* n) { std::memset(n, 0xFF, 6); }); },
     "node 2: in the tree but marked free"},
    {"nodes in use not matching", [](const TempIndex& i) { i.put_header32(tmar::KI_IN_USE, 4); },
     "header: 4 nodes in use, tree has 3"},
    {"nodes in use below 0", [](const TempIndex& i) { i.put_header32(tmar::KI_IN_USE, INT32_MIN); },
     "header: key length 8, M 4, height 2 of 10, root 3, -2147483648 of 20 nodes in use"},
    {"damaged flag", [](const TempIndex& i) { edit(i, 0, [](uint8_t* n) { n[tmar::KI_DAMAGED] = 'Y'; }); },
     "header: marked damaged"},
    {"odd M", [](const TempIndex& i) { i.put_header16(tmar::KI_MAX_KEYS, 5); }, "header: key length 8, M 5"},
    {"record beyond the end of the file", [](const TempIndex& i) { i.truncate_to(19 * 64); },
     "node 19: cannot be read"},
};

// One test body serves the whole table; GetParam() gives the case at hand.
class Verify : public testing::TestWithParam<VerifyCase> {};

TEST_P(Verify, FindsTheFault) {
    TempIndex index(64, 8, 4, 20);
    build(index);
    // The index must be sound before the damage, or a problem found later could have another
    // cause.
    ASSERT_TRUE(index.verify().ok());
    GetParam().damage(index);
    IndexCheck check = index.verify();
    ASSERT_FALSE(check.ok());
    bool named = false;
    // rfind with position 0 matches only at the start of the string. One damage may lead to
    // several problems, so it is enough that one of them has the expected start.
    for (const std::string& problem : check.problems) named = named || problem.rfind(GetParam().problem, 0) == 0;
    EXPECT_TRUE(named) << check.problems.front();
}

// Test names may hold only letters, digits and underscores, so "count above M" becomes
// "count_above_M". The cast keeps negative char values away from isalnum, where they are
// undefined.
INSTANTIATE_TEST_SUITE_P(KeyIndex, Verify, testing::ValuesIn(kVerifyCases), [](const testing::TestParamInfo<VerifyCase>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(VerifyDamagedCapacity, AFileEndingBeforeItsCapacityIsOneProblem) {
    TempIndex index(64, 8, 4, 20);
    build(index);
    // One damaged byte of the capacity counts a million nodes the file does not have.
    index.put_header32(tmar::KI_CAPACITY, 1000020);
    IndexCheck check = index.verify();
    // The whole list is compared: the verifier has to stop at node 21, the first past the file's
    // 20, instead of adding a problem for each missing node.
    EXPECT_EQ(check.problems, (std::vector<std::string>{
                                  "node 21: cannot be read (result 5): the file ends before the capacity of 1000020 nodes"}));
}

TEST(VerifySound, CountsWhatItFound) {
    TempIndex index(64, 8, 4, 20);
    build(index);
    IndexCheck check = index.verify();
    EXPECT_TRUE(check.ok());
    // Four keys in each leaf and one in the root make nine, in three nodes on two levels.
    EXPECT_EQ(check.keys, 9);
    EXPECT_EQ(check.nodes, 3);
    EXPECT_EQ(check.height, 2);
    EXPECT_EQ(index.values(), (std::vector<uint32_t>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
}

TEST(VerifySound, AFreshIndexIsSound) {
    TempIndex index(512, 10, ut_key_max_keys(512, 10), 100);
    // An entry is a 10-byte key and a 4-byte pointer. 36 entries take 504 bytes, and with the
    // 2-byte count and the first pointer 510 of the 512 are used, so a 37th does not fit.
    EXPECT_EQ(index.shape().max_keys, 36);
    IndexCheck check = index.verify();
    EXPECT_TRUE(check.ok());
    EXPECT_EQ(check.keys, 0);
    std::vector<uint8_t> header = index.header();
    EXPECT_EQ(tmar::get_be32s(&header[tmar::KI_FREE_HINT]), 1);
    EXPECT_EQ(tmar::get_be32s(&header[tmar::KI_CAPACITY]), 100);
    EXPECT_EQ(tmar::get_be16s(&header[tmar::KI_KEY_LENGTH]), 10);
    EXPECT_EQ(tmar::get_be16s(&header[tmar::KI_MAX_KEYS]), 36);
    // The last record of the capacity already exists and carries the free mark.
    EXPECT_EQ(index.read_record(100)[0], 0xFF);
}

}  // namespace
