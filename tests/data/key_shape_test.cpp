// The shapes of a tree of at most 4 keys per node after adds and removes: splits, rotations to
// either neighbour, successor replacement, borrowing from either side, merging and the
// shrinking of the root.
#include <gtest/gtest.h>

#include "data/index_support.h"
#include "data/key_index.h"
#include "data/key_index_format.h"
#include "platform/bytes.h"

namespace {

using keytest::TempIndex;

// The adds run in the order given, then the removes. In the shape text round brackets hold a leaf
// and square ones an inner node, whose own keys stand between its children.
struct ShapeCase {
    const char* name;
    // Order matters, because it decides how full each leaf is when the next key arrives. After 10
    // 20 30 40 50 15 60 70 the tree is [(10 15 20) 30 (40 50 60 70)]; 80 then meets a full leaf,
    // so 30 moves down to the left and 40 moves up.
    std::vector<uint32_t> adds;
    std::vector<uint32_t> removes;
    const char* shape;
    int height;
    // Inner nodes count too: the split at the fifth key gives two leaves and a root, so 3.
    int in_use;
};
void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }


// 8-byte keys, M = 4: nodes of 6 + 4 x 12 = 54 bytes, records of 64.
const ShapeCase kShapes[] = {
    {"first key makes a root leaf", {10}, {}, "(10)", 1, 1},
    {"four keys fill the root leaf", {40, 10, 30, 20}, {}, "(10 20 30 40)", 1, 1},
    {"fifth key splits the leaf under a new root", {10, 20, 30, 40, 50}, {}, "[(10 20) 30 (40 50)]", 2, 3},
    {"full leaf hands its first key to a left neighbour of 3",
     {10, 20, 30, 40, 50, 15, 60, 70, 80}, {}, "[(10 15 20 30) 40 (50 60 70 80)]", 2, 3},
    {"full first leaf hands its last key to the right neighbour",
     {10, 20, 50, 60, 70, 30, 40, 25}, {}, "[(10 20 25 30) 40 (50 60 70)]", 2, 3},
    {"full leaf between full neighbours splits into the parent",
     {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 75, 78, 65}, {},
     "[(10 20 30 40) 50 (60 65) 70 (75 78) 80 (90 100 110 120)]", 2, 5},
    {"removing the last key empties the index", {10}, {10}, "", 0, 0},
    {"an inner key gives way to its successor", {10, 20, 30, 40, 50, 60}, {30},
     "[(10 20) 40 (50 60)]", 2, 3},
    {"a short leaf merges with a right neighbour of M/2 and the root goes",
     {10, 20, 30, 40, 50}, {10}, "(20 30 40 50)", 1, 1},
    {"a short last leaf merges into a left neighbour of M/2", {10, 20, 30, 40, 50}, {50},
     "(10 20 30 40)", 1, 1},
    {"a short leaf borrows from a right neighbour of more than M/2", {10, 20, 30, 40, 50, 60}, {10},
     "[(20 30) 40 (50 60)]", 2, 3},
    {"a short last leaf borrows from a left neighbour of more than M/2", {10, 20, 30, 40, 50, 25}, {50},
     "[(10 20) 25 (30 40)]", 2, 3},
    {"a merge under a parent of more keys takes one key from it",
     {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, {60},
     "[(10 20 30 40) 50 (70 80 90 100)]", 2, 3},
};

class Shapes : public testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, TreeAfterAddsAndRemoves) {
    const ShapeCase& c = GetParam();
    TempIndex index(64, 8, 4, 20);
    for (uint32_t value : c.adds) ASSERT_EQ(index.add(value), 0) << "add " << value;
    for (uint32_t value : c.removes) ASSERT_EQ(index.remove(value), 0) << "remove " << value;
    EXPECT_EQ(index.shape_text(), c.shape);
    std::vector<uint8_t> header = index.header();
    EXPECT_EQ(tmar::get_be16s(&header[tmar::KI_HEIGHT]), c.height);
    EXPECT_EQ(tmar::get_be32s(&header[tmar::KI_IN_USE]), c.in_use);
    IndexCheck check = index.verify();
    // The streamed text is evaluated only when the check fails, so front() is not reached for a
    // good index.
    EXPECT_TRUE(check.ok()) << check.problems.front();
}

INSTANTIATE_TEST_SUITE_P(MaxKeys4, Shapes, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<ShapeCase>& info) {
                             // googletest takes only letters, digits and underscores in a case
                             // name and needs each name to be unique, so "M/2" becomes "M_2" and
                             // two names must not differ in punctuation alone. The cast keeps
                             // isalnum defined for negative char values.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(ShapeHeader, EmptyAgainAfterTheLastKey) {
    TempIndex index(64, 8, 4, 20);
    ASSERT_EQ(index.add(10), 0);
    std::vector<uint8_t> header = index.header();
    EXPECT_EQ(tmar::get_be32s(&header[tmar::KI_ROOT]), 1);
    EXPECT_EQ(tmar::get_be32s(&header[tmar::KI_FREE_HINT]), 2);
    ASSERT_EQ(index.remove(10), 0);
    // The earlier copy does not follow the file, so the header is read again after the remove.
    header = index.header();
    EXPECT_EQ(tmar::get_be32s(&header[tmar::KI_ROOT]), 0);
    EXPECT_EQ(tmar::get_be16s(&header[tmar::KI_HEIGHT]), 0);
    EXPECT_EQ(tmar::get_be32s(&header[tmar::KI_FREE_HINT]), 1);
    EXPECT_EQ(tmar::get_be32s(&header[tmar::KI_IN_USE]), 0);
    std::vector<uint8_t> node = index.read_record(1);
    for (uint8_t byte : node) ASSERT_EQ(byte, 0xFF);
}

// The first leaf sits in record 1. The fifth key puts the right half in record 2 and the new root
// in record 3, which leaves the hint at 4.
TEST(ShapeHeader, SplitTakesTheNextFreeNodesAndTheRootComesLast) {
    TempIndex index(64, 8, 4, 20);
    for (uint32_t value : {10, 20, 30, 40, 50}) ASSERT_EQ(index.add(value), 0);
    std::vector<uint8_t> header = index.header();
    EXPECT_EQ(tmar::get_be32s(&header[tmar::KI_ROOT]), 3);
    EXPECT_EQ(tmar::get_be32s(&header[tmar::KI_FREE_HINT]), 4);
}

// Without 10 the left leaf holds one key, below M/2 = 2, and its neighbour has none to spare. So
// 20, the separator 30 and 40 50 join in record 1, and the root, left without a key, is freed as
// well.
TEST(ShapeHeader, MergeFreesTheRightPartAndTheOldRoot) {
    TempIndex index(64, 8, 4, 20);
    for (uint32_t value : {10, 20, 30, 40, 50}) ASSERT_EQ(index.add(value), 0);
    ASSERT_EQ(index.remove(10), 0);  // leaf 1 takes in leaf 2; root 3 goes
    std::vector<uint8_t> header = index.header();
    EXPECT_EQ(tmar::get_be32s(&header[tmar::KI_ROOT]), 1);
    // Record 2 is free too, so the hint need not be the lowest free record.
    EXPECT_EQ(tmar::get_be32s(&header[tmar::KI_FREE_HINT]), 3);
    EXPECT_EQ(index.read_record(2)[0], 0xFF);
    EXPECT_EQ(index.read_record(3)[0], 0xFF);
    // The next split finds the freed nodes again from the hint.
    for (uint32_t value : {60, 70}) ASSERT_EQ(index.add(value), 0);
    // 60 meets the full leaf (20 30 40 50) and splits it around 40; 70 then fits in the right
    // leaf.
    EXPECT_EQ(index.shape_text(), "[(20 30) 40 (50 60 70)]");
    EXPECT_TRUE(index.verify().ok());
}

}  // namespace
