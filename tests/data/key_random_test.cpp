// Thousands of adds and removes in random order against a sorted reference, for small and
// realistic node sizes: after every step the index verifies clean and holds what the
// reference holds, and a search in a random mode answers what the reference answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "data/index_support.h"
#include "data/key_index.h"
#include "platform/bytes.h"

namespace {

using keytest::Key;
using keytest::TempIndex;

struct RandomCase {
    const char* name;
    int16_t node_size;
    int16_t key_length;
    int steps;
    size_t target_size;  // the reference grows towards this size, then hovers around it
};
void PrintTo(const RandomCase& c, std::ostream* out) { *out << c.name; }


const RandomCase kCases[] = {
    {"M4", 64, 8, 3000, 300},
    {"M6", 80, 8, 3000, 300},
    {"M36", 512, 10, 4000, 1500},
};

int32_t record_of(const Key& key) { return tmar::get_be32s(key.data() + key.size() - 4); }

// What ut_key_find must answer for `search` (its first `length` bytes count) over `keys`, and
// what it leaves in the key buffer: an empty index leaves it alone.
int32_t expected_find(const std::set<Key>& keys, Key search, int length, int16_t mode, Key& found) {
    found = search;
    if (keys.empty()) return KEY_FIND_NONE;
    std::fill(search.begin() + length, search.end(), 0);
    found.assign(search.size(), 0);
    std::set<Key>::const_iterator it;
    if (mode == KEY_PREVIOUS) {
        it = keys.lower_bound(search);
        if (it == keys.begin()) return KEY_FIND_NONE;
        --it;
    } else {
        it = mode == KEY_EXACT ? keys.lower_bound(search) : keys.upper_bound(search);
        if (it == keys.end()) return KEY_FIND_NONE;
    }
    found = *it;
    if (mode == KEY_EXACT && !std::equal(search.begin(), search.begin() + length, found.begin())) return KEY_FIND_NONE;
    return record_of(found);
}

class RandomOrder : public testing::TestWithParam<RandomCase> {};

TEST_P(RandomOrder, MatchesSortedReference) {
    const RandomCase& c = GetParam();
    int16_t max_keys = ut_key_max_keys(c.node_size, c.key_length);
    TempIndex index(c.node_size, c.key_length, max_keys,
                    ut_key_capacity_for(static_cast<int32_t>(c.target_size * 2), max_keys), 12);
    std::mt19937 random(20261222u + static_cast<unsigned>(c.node_size));
    std::set<Key> reference;
    // Values from a small range, so keys share their leading bytes and differ in the record.
    std::uniform_int_distribution<uint32_t> value(0, static_cast<uint32_t>(c.target_size));
    std::uniform_int_distribution<int32_t> record(1, 1 << 20);

    for (int step = 0; step < c.steps; ++step) {
        double add_share = reference.size() < c.target_size ? 0.7 : 0.35;
        bool add = reference.empty() || std::uniform_real_distribution<>(0, 1)(random) < add_share;
        if (add) {
            Key key = keytest::make_key(value(random), record(random), c.key_length);
            if (reference.count(key)) continue;
            ASSERT_EQ(ut_key_add(key.data(), index.handle()), 0) << "step " << step;
            reference.insert(key);
        } else if (random() % 10 == 0) {
            Key absent = keytest::make_key(value(random), 0, c.key_length);  // record 0 is never added
            ASSERT_EQ(ut_key_remove(absent.data(), index.handle()), KEY_NOT_PRESENT) << "step " << step;
        } else {
            auto it = reference.begin();
            std::advance(it, static_cast<long>(random() % reference.size()));
            ASSERT_EQ(ut_key_remove(it->data(), index.handle()), 0) << "step " << step;
            reference.erase(it);
        }

        IndexCheck check = index.verify();
        ASSERT_TRUE(check.ok()) << "step " << step << ": " << check.problems.front();
        ASSERT_EQ(check.keys, static_cast<int32_t>(reference.size())) << "step " << step;

        Key search = keytest::make_key(value(random), record(random), c.key_length);
        int16_t mode = static_cast<int16_t>(static_cast<int>(random() % 3) - 1);
        int length = mode == KEY_EXACT ? 4 : c.key_length;
        Key expected_key;
        int32_t expected = expected_find(reference, search, length, mode, expected_key);
        ASSERT_EQ(ut_key_find(search.data(), static_cast<int16_t>(length), mode, index.handle()), expected)
            << "step " << step << " mode " << mode;
        ASSERT_EQ(search, expected_key) << "step " << step << " mode " << mode;
    }

    std::vector<Key> in_index;
    ut_verify_index(index.handle(), c.node_size,
                    [&](const uint8_t* key) { in_index.emplace_back(key, key + c.key_length); });
    EXPECT_EQ(in_index, std::vector<Key>(reference.begin(), reference.end()));

    // Emptying the index in random order shrinks the tree through every height down to none.
    std::vector<Key> rest(reference.begin(), reference.end());
    std::shuffle(rest.begin(), rest.end(), random);
    for (size_t i = 0; i < rest.size(); ++i) {
        ASSERT_EQ(ut_key_remove(rest[i].data(), index.handle()), 0) << "emptying, key " << i;
        IndexCheck check = index.verify();
        ASSERT_TRUE(check.ok()) << "emptying, key " << i << ": " << check.problems.front();
        ASSERT_EQ(check.keys, static_cast<int32_t>(rest.size() - i - 1));
    }
    EXPECT_EQ(index.shape_text(), "");
}

INSTANTIATE_TEST_SUITE_P(KeyIndex, RandomOrder, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RandomCase>& info) { return std::string(info.param.name); });

// Stepping through the whole index with mode 1 visits every key once, in order; mode -1 from
// past the end visits them backwards.
TEST(RandomOrder, SteppingForwardAndBackwardVisitsEveryKey) {
    TempIndex index(80, 8, 6, 200);
    std::mt19937 random(7);
    std::set<Key> reference;
    while (reference.size() < 400) {
        Key key = keytest::make_key(random() % 1000, static_cast<int32_t>(random() % 100000 + 1), 8);
        if (reference.insert(key).second) {
            ASSERT_EQ(ut_key_add(key.data(), index.handle()), 0);
        }
    }
    std::vector<Key> forward;
    Key key(8, 0);
    while (ut_key_find(key.data(), 8, KEY_NEXT, index.handle()) > 0) forward.push_back(key);
    EXPECT_EQ(forward, std::vector<Key>(reference.begin(), reference.end()));

    std::vector<Key> backward;
    key.assign(8, 0xFF);
    while (ut_key_find(key.data(), 8, KEY_PREVIOUS, index.handle()) > 0) backward.push_back(key);
    EXPECT_EQ(backward, std::vector<Key>(reference.rbegin(), reference.rend()));
}

}  // namespace

namespace {

// The capacity the set-up gives an index of n keys is enough, whatever the order of the adds
// (ascending, descending and interleaved orders leave nodes at different fills).
TEST(Capacity, EnoughNodesForTheKeysItWasMadeFor) {
    constexpr int32_t KEYS = 1500;
    for (int order = 0; order < 3; ++order) {
        TempIndex index(64, 8, 4, ut_key_capacity_for(KEYS, 4), 20);
        for (int32_t i = 0; i < KEYS; ++i) {
            uint32_t value = order == 0 ? static_cast<uint32_t>(i)
                             : order == 1 ? static_cast<uint32_t>(KEYS - i)
                                          : static_cast<uint32_t>((i % 2) ? i : KEYS * 2 - i);
            ASSERT_EQ(index.add(value), 0) << "order " << order << " key " << i;
        }
        // Removing every other key leaves the fill at its lowest; adding them back must fit.
        for (int32_t i = 0; i < KEYS; i += 2) {
            uint32_t value = order == 0 ? static_cast<uint32_t>(i)
                             : order == 1 ? static_cast<uint32_t>(KEYS - i)
                                          : static_cast<uint32_t>(KEYS * 2 - i);
            ASSERT_EQ(index.remove(value), 0) << "order " << order << " key " << i;
        }
        for (int32_t i = 0; i < KEYS; i += 2) ASSERT_EQ(index.add(static_cast<uint32_t>(100000 + i)), 0);
        EXPECT_TRUE(index.verify().ok());
    }
}

}  // namespace
