// A station's finds read the index through its mapping of the file while another station
// changes the index: each find must see the tree as the other station left it when it
// released the header (new nodes from splits, a new root, keys gone), never the bytes the
// mapping held when this station last looked.
#include <gtest/gtest.h>

#include <vector>

#include "data/index_support.h"
#include "data/key_index.h"
#include "support/scratch.h"
#include "sys/service.h"

namespace {

using keytest::Key;
using keytest::TempIndex;

constexpr int ROUNDS = 6;
constexpr uint32_t KEYS_PER_ROUND = 300;

// Round r adds the values r, r + ROUNDS, r + 2 ROUNDS, ... (so every round splits leaves all
// over the tree) and removes the odd ones of round r - 1.
uint32_t value_of(int round, uint32_t n) { return static_cast<uint32_t>(round) + n * ROUNDS + 1; }

TEST(MappedIndex, FindsSeeEveryChangeAnotherStationMadeSinceTheLastFind) {
    TempIndex index(64, 8, 4, 2000);
    // This station has looked at the index (and mapped it) before the other starts.
    ASSERT_EQ(index.add(100000), 0);
    Key first = index.key(100000);
    ASSERT_EQ(ut_key_find(first.data(), 8, KEY_EXACT, index.handle()), 100000);
    tmar_test::ChildProcess other([&index](tmar_test::ChildProcess& self) {
        int16_t handle = index.open_again();
        for (int round = 0; round < ROUNDS; ++round) {
            self.wait_for_parent();
            for (uint32_t n = 0; n < KEYS_PER_ROUND; ++n) {
                Key key = index.key(value_of(round, n));
                if (ut_key_add(key.data(), handle) != 0) return 1;
            }
            for (uint32_t n = 1; round > 0 && n < KEYS_PER_ROUND; n += 2) {
                Key key = index.key(value_of(round - 1, n));
                if (ut_key_remove(key.data(), handle) != 0) return 2;
            }
            self.tell_parent();
        }
        return 0;
    });
    for (int round = 0; round < ROUNDS; ++round) {
        other.tell_child();
        ASSERT_TRUE(other.wait_for_child()) << "round " << round;
        int missed = 0;
        int stale = 0;
        for (uint32_t n = 0; n < KEYS_PER_ROUND; ++n) {
            Key key = index.key(value_of(round, n));
            const auto value = static_cast<int32_t>(value_of(round, n));
            if (ut_key_find(key.data(), 8, KEY_EXACT, index.handle()) != value) ++missed;
            if (round == 0 || n % 2 == 0) continue;
            Key removed = index.key(value_of(round - 1, n));
            if (ut_key_find(removed.data(), 8, KEY_EXACT, index.handle()) != KEY_FIND_NONE) ++stale;
        }
        EXPECT_EQ(missed, 0) << "keys added in round " << round << " not found";
        EXPECT_EQ(stale, 0) << "keys removed in round " << round << " still found";
    }
    EXPECT_EQ(other.wait_for_exit(), 0);
    EXPECT_TRUE(index.verify().ok());
}

}  // namespace
