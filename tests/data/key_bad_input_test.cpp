// Index files that cannot be right: truncated files, a node claiming more than M keys, child
// pointers outside the file, headers whose shape cannot hold an index, a full file, a tree
// grown past its maximum height. Each answer is the documented number, updates show it and
// mark the index damaged, and no buffer is read or written past its end (the sanitizer build
// runs these).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "data/field.h"
#include "data/index_support.h"
#include "data/key_index.h"
#include "data/key_index_format.h"
#include "menu/message.h"
#include "platform/bytes.h"
#include "sys/messages.h"
#include "sys/service.h"

namespace {

using keytest::MessageLog;
using keytest::TempIndex;

// M = 4, 8-byte keys, records of 64 bytes, 20 nodes. After adding 10..90 the tree is
// [(10 20 30 40) 50 (60 70 80 90)]: leaves 1 and 2 under root 3.
constexpr int32_t RIGHT_LEAF = 2;
constexpr int32_t ROOT = 3;

void build(const TempIndex& index) {
    for (uint32_t value = 10; value <= 90; value += 10) ASSERT_EQ(index.add(value), 0);
    ASSERT_EQ(index.shape_text(), "[(10 20 30 40) 50 (60 70 80 90)]");
}

void set_count(const TempIndex& index, int32_t record, uint16_t count) {
    std::vector<uint8_t> node = index.read_record(record);
    tmar::put_be16(node.data() + tmar::KN_COUNT, count);
    index.write_record(record, node);
}

void set_root_pointer(const TempIndex& index, int pointer, int32_t value) {
    std::vector<uint8_t> node = index.read_record(ROOT);
    int at = pointer == 0 ? tmar::KN_FIRST_POINTER : tmar::KN_ENTRIES + (pointer - 1) * 12 + 8;
    tmar::put_be32s(node.data() + at, value);
    index.write_record(ROOT, node);
}

struct BadCase {
    const char* name;
    std::function<void(const TempIndex&)> damage;
    char operation;        // 'f' find, 'a' add, 'r' remove
    uint32_t value;        // the key searched, added or removed
    int32_t result;
    int16_t message;       // number shown (at location 2 for add, 36 for remove), 0 none
    bool marked_damaged;
};
void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

const BadCase kBadCases[] = {
    {"count above M: find", [](const TempIndex& i) { set_count(i, RIGHT_LEAF, 5); }, 'f', 70, KEY_FIND_DAMAGED, 0, false},
    {"count above M: add", [](const TempIndex& i) { set_count(i, RIGHT_LEAF, 5); }, 'a', 75, KEY_DAMAGED, KEY_DAMAGED, true},
    {"count above M: remove", [](const TempIndex& i) { set_count(i, RIGHT_LEAF, 5); }, 'r', 70, KEY_DAMAGED, KEY_DAMAGED, true},
    {"free node on the path: add", [](const TempIndex& i) { i.write_record(RIGHT_LEAF, std::vector<uint8_t>(64, 0xFF)); },
     'a', 75, KEY_DAMAGED, KEY_DAMAGED, true},
    {"child pointer beyond the capacity: find", [](const TempIndex& i) { set_root_pointer(i, 1, 21); }, 'f', 70,
     KEY_FIND_DAMAGED, 0, false},
    {"child pointer beyond the capacity: add", [](const TempIndex& i) { set_root_pointer(i, 1, 21); }, 'a', 75,
     KEY_DAMAGED, KEY_DAMAGED, true},
    {"child pointer 0 above the leaves: find", [](const TempIndex& i) { set_root_pointer(i, 0, 0); }, 'f', 20,
     KEY_FIND_DAMAGED, 0, false},
    {"child pointer 0 above the leaves: remove", [](const TempIndex& i) { set_root_pointer(i, 0, 0); }, 'r', 20,
     KEY_DAMAGED, KEY_DAMAGED, true},
    {"negative neighbour pointer: remove",
     [](const TempIndex& i) {
         // The right leaf keeps M/2 keys; removing one more must look at its left neighbour.
         ASSERT_EQ(i.remove(60), 0);
         ASSERT_EQ(i.remove(70), 0);
         set_root_pointer(i, 0, -7);
     },
     'r', 90, KEY_DAMAGED, KEY_DAMAGED, true},
    {"root beyond the end of a truncated file: find", [](const TempIndex& i) { i.truncate_to(3 * 64); }, 'f', 20,
     -SR_SHORT, 0, false},
    {"root beyond the end of a truncated file: add", [](const TempIndex& i) { i.truncate_to(3 * 64); }, 'a', 25,
     SR_SHORT, SR_SHORT, true},
    {"root beyond the end of a truncated file: remove", [](const TempIndex& i) { i.truncate_to(3 * 64); }, 'r', 20,
     SR_SHORT, SR_SHORT, true},
    {"odd M: find", [](const TempIndex& i) { i.put_header16(tmar::KI_MAX_KEYS, 3); }, 'f', 20, KEY_FIND_DAMAGED, 0, false},
    {"odd M: add", [](const TempIndex& i) { i.put_header16(tmar::KI_MAX_KEYS, 3); }, 'a', 25, KEY_DAMAGED, KEY_DAMAGED, true},
    {"M keys do not fit a node: add", [](const TempIndex& i) { i.put_header16(tmar::KI_MAX_KEYS, 6); }, 'a', 25, KEY_DAMAGED,
     KEY_DAMAGED, true},
    {"key length beyond the node: find", [](const TempIndex& i) { i.put_header16(tmar::KI_KEY_LENGTH, 200); }, 'f', 20,
     KEY_FIND_DAMAGED, 0, false},
    {"key length shorter than a record number: remove", [](const TempIndex& i) { i.put_header16(tmar::KI_KEY_LENGTH, 3); },
     'r', 20, KEY_DAMAGED, KEY_DAMAGED, true},
    {"height above its maximum: find", [](const TempIndex& i) { i.put_header16(tmar::KI_HEIGHT, 11); }, 'f', 20,
     KEY_FIND_DAMAGED, 0, false},
    {"height deeper than the tree: find", [](const TempIndex& i) { i.put_header16(tmar::KI_HEIGHT, 3); }, 'f', 25,
     KEY_FIND_DAMAGED, 0, false},
    {"root outside the file: add", [](const TempIndex& i) { i.put_header32(tmar::KI_ROOT, 99); }, 'a', 25, KEY_DAMAGED,
     KEY_DAMAGED, true},
    // Freeing a node counts one fewer in use: below the lowest count there is none.
    {"nodes in use below 0: remove", [](const TempIndex& i) { i.put_header32(tmar::KI_IN_USE, INT32_MIN); }, 'r', 20,
     KEY_DAMAGED, KEY_DAMAGED, true},
    {"nodes in use beyond the capacity: find", [](const TempIndex& i) { i.put_header32(tmar::KI_IN_USE, 21); }, 'f', 20,
     KEY_FIND_DAMAGED, 0, false},
    {"capacity beyond 32-bit positions: add", [](const TempIndex& i) { i.put_header32(tmar::KI_CAPACITY, 0x7FFFFFF0); },
     'a', 25, KEY_DAMAGED, KEY_DAMAGED, true},
};

class BadInput : public testing::TestWithParam<BadCase> {};

TEST_P(BadInput, AnswersShowsAndMarks) {
    const BadCase& c = GetParam();
    TempIndex index(64, 8, 4, 20);
    build(index);
    c.damage(index);
    MessageLog log;
    keytest::Key key = index.key(c.value);
    int32_t result = c.operation == 'f'   ? ut_key_find(key.data(), 8, KEY_EXACT, index.handle())
                     : c.operation == 'a' ? ut_key_add(key.data(), index.handle())
                                          : ut_key_remove(key.data(), index.handle());
    EXPECT_EQ(result, c.result);
    if (c.message == 0) {
        EXPECT_TRUE(log.entries.empty());
    } else {
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_EQ(log.entries[0].location, c.operation == 'a' ? LOC_KEY_ADD : LOC_KEY_REMOVE);
        EXPECT_EQ(log.entries[0].number, c.message);
    }
    std::vector<uint8_t> header = index.header();
    EXPECT_EQ(header[tmar::KI_DAMAGED] == tmar::KI_DAMAGED_MARK, c.marked_damaged);
    if (c.marked_damaged) {
        // From now on updates refuse to work, each refusal shown, and searches say so.
        MessageLog later;
        EXPECT_EQ(index.add(15), KEY_DAMAGED);
        EXPECT_EQ(index.remove(10), KEY_DAMAGED);
        ASSERT_EQ(later.entries.size(), 2u);
        EXPECT_EQ(later.entries[0].location, LOC_KEY_ADD);
        EXPECT_EQ(later.entries[1].location, LOC_KEY_REMOVE);
        EXPECT_EQ(later.entries[0].number, KEY_DAMAGED);
        EXPECT_EQ(later.entries[1].number, KEY_DAMAGED);
        keytest::Key search = index.key(10);
        EXPECT_EQ(ut_key_find(search.data(), 8, KEY_EXACT, index.handle()), KEY_FIND_DAMAGED);
    }
}

INSTANTIATE_TEST_SUITE_P(KeyIndex, BadInput, testing::ValuesIn(kBadCases), [](const testing::TestParamInfo<BadCase>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(BadHeader, AHeaderShorterThanItsFieldsIsAShortRead) {
    TempIndex index(64, 8, 4, 20);
    index.truncate_to(10);
    MessageLog log;
    keytest::Key key = index.key(10);
    EXPECT_EQ(ut_key_find(key.data(), 8, KEY_EXACT, index.handle()), -SR_SHORT);
    EXPECT_EQ(ut_key_remove(key.data(), index.handle()), SR_SHORT);
    EXPECT_TRUE(log.entries.empty());
    // An add shows the failed header read; there is no header to mark.
    EXPECT_EQ(ut_key_add(key.data(), index.handle()), SR_SHORT);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].location, LOC_KEY_ADD);
    EXPECT_EQ(log.entries[0].number, SR_SHORT);
}

TEST(BadHeader, ADamagedIndexRefusesUpdatesAndLeavesTheFileAlone) {
    TempIndex index(64, 8, 4, 20);
    build(index);
    std::vector<uint8_t> record = index.read_record(0);
    record[tmar::KI_DAMAGED] = tmar::KI_DAMAGED_MARK;
    index.write_record(0, record);
    std::vector<std::vector<uint8_t>> before;
    for (int32_t r = 0; r <= 20; ++r) before.push_back(index.read_record(r));
    MessageLog log;
    EXPECT_EQ(index.add(15), KEY_DAMAGED);
    EXPECT_EQ(index.remove(20), KEY_DAMAGED);
    ASSERT_EQ(log.entries.size(), 2u);  // each refusal is shown
    EXPECT_EQ(log.entries[0].number, KEY_DAMAGED);
    EXPECT_EQ(log.entries[1].number, KEY_DAMAGED);
    for (int32_t r = 0; r <= 20; ++r) EXPECT_EQ(index.read_record(r), before[static_cast<size_t>(r)]) << "record " << r;
}

// A message window waits for the operator: what an update of the index shows comes once its
// header is let go, so that the other stations' updates go on meanwhile.
TEST(BadHeader, AnUpdatesMessageComesOnceTheHeaderIsLetGo) {
    TempIndex index(64, 8, 4, 20);
    build(index);
    std::vector<bool> header_held;
    ut_msg_set_observer([&](const ShownMessage&) { header_held.push_back(ut_svc_lock_held(0, 64, index.handle())); });
    set_count(index, RIGHT_LEAF, 5);  // found damaged by the add
    EXPECT_EQ(index.add(75), KEY_DAMAGED);
    EXPECT_EQ(index.add(15), KEY_DAMAGED);  // refused: marked damaged
    EXPECT_EQ(index.remove(10), KEY_DAMAGED);
    ut_msg_set_observer({});
    EXPECT_EQ(header_held, (std::vector<bool>{false, false, false}));
}

TEST(FullIndex, NoFreeNodeIsShownAndMarksTheIndex) {
    TempIndex index(64, 8, 4, 3);
    build(index);  // three nodes: the capacity
    MessageLog log;
    EXPECT_EQ(index.add(95), KEY_NO_FREE_NODE);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].location, LOC_KEY_ADD);
    EXPECT_EQ(log.entries[0].number, KEY_NO_FREE_NODE);
    EXPECT_EQ(index.header()[tmar::KI_DAMAGED], tmar::KI_DAMAGED_MARK);
}

TEST(FullIndex, ARemovalOfAMissingKeyIsNoDamage) {
    TempIndex index(64, 8, 4, 20);
    build(index);
    MessageLog log;
    EXPECT_EQ(index.remove(55), KEY_NOT_PRESENT);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_NE(index.header()[tmar::KI_DAMAGED], tmar::KI_DAMAGED_MARK);
    EXPECT_TRUE(index.verify().ok());
}

TEST(TooHigh, PassingTheMaximumHeightKeepsTheKeyButMarksTheIndex) {
    TempIndex index(64, 8, 4, 20, 1);
    for (uint32_t value : {10, 20, 30, 40}) ASSERT_EQ(index.add(value), 0);
    MessageLog log;
    EXPECT_EQ(index.add(50), KEY_DAMAGED);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].number, KEY_DAMAGED);
    EXPECT_EQ(index.shape_text(), "[(10 20) 30 (40 50)]");
    EXPECT_EQ(index.header()[tmar::KI_DAMAGED], tmar::KI_DAMAGED_MARK);
    keytest::Key key = index.key(50);
    EXPECT_EQ(ut_key_find(key.data(), 8, KEY_EXACT, index.handle()), KEY_FIND_DAMAGED);
}

}  // namespace

namespace {

// A capacity beyond the end of the file: the records that are not there are never taken as
// free, so the index runs out of nodes where the file ends.
TEST(FullIndex, NodesBeyondTheEndOfTheFileAreNeverTaken) {
    TempIndex index(64, 8, 4, 3);
    index.put_header32(tmar::KI_CAPACITY, 50);
    build(index);  // needs three nodes: the file's
    MessageLog log;
    EXPECT_EQ(index.add(95), KEY_NO_FREE_NODE);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].number, KEY_NO_FREE_NODE);
    EXPECT_EQ(index.header()[tmar::KI_DAMAGED], tmar::KI_DAMAGED_MARK);
    EXPECT_EQ(std::filesystem::file_size(index.path()), 4u * 64u);
}

}  // namespace

namespace {

// Callers hold keys in buffers of KEY_MAX_LENGTH bytes (the longest key the record layer
// builds). A header claiming a longer key, in nodes large enough for it, must be taken as
// damage: working with it would copy the found key past the end of the caller's buffer.
TEST(BadHeader, AKeyLongerThanAnyBuiltKeyIsDamage) {
    TempIndex index(2048, 8, 2, 20);
    ASSERT_EQ(index.add(10), 0);
    index.put_header16(tmar::KI_KEY_LENGTH, KEY_MAX_LENGTH + 100);
    MessageLog log;
    std::vector<uint8_t> key(KEY_MAX_LENGTH, 0);
    EXPECT_EQ(ut_key_find(key.data(), 4, KEY_EXACT, index.handle()), KEY_FIND_DAMAGED);
    EXPECT_EQ(ut_key_add(key.data(), index.handle()), KEY_DAMAGED);
    EXPECT_EQ(index.header()[tmar::KI_DAMAGED], tmar::KI_DAMAGED_MARK);
}

}  // namespace
