// Stations adding and removing keys of one index at the same time: every process works on
// its own handle for a few seconds, adding keys whose values collide with the others' (so the
// processes meet in the same leaves) and removing some of its own again. Afterwards the index
// holds exactly the keys that were added and not removed, and verifies clean.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include "data/index_support.h"
#include "data/key_index.h"
#include "platform/bytes.h"
#include "support/scratch.h"
#include "sys/service.h"

namespace {

using keytest::Key;
using keytest::TempIndex;

constexpr int PROCESSES = 8;
constexpr auto RUN_TIME = std::chrono::milliseconds(2500);
constexpr int KEY_LENGTH = 10;

// The body of one station: returns 0 when every operation answered as it should, and leaves
// the keys it holds at the end, one record number per line, in `kept_file`.
int station(const TempIndex& index, int number, const std::string& kept_file, tmar_test::ChildProcess& self) {
    int16_t handle = index.open_again();
    std::mt19937 random(static_cast<unsigned>(number) * 7919u + 1u);
    std::vector<Key> held;
    self.tell_parent();
    self.wait_for_parent();
    auto end = std::chrono::steady_clock::now() + RUN_TIME;
    int32_t next_record = number * 1000000 + 1;
    while (std::chrono::steady_clock::now() < end) {
        if (held.empty() || random() % 3 != 0) {
            Key key = keytest::make_key(random() % 500, next_record++, KEY_LENGTH);
            if (ut_key_add(key.data(), handle) != 0) return 2;
            held.push_back(key);
        } else {
            size_t at = random() % held.size();
            if (ut_key_remove(held[at].data(), handle) != 0) return 3;
            held[at] = held.back();
            held.pop_back();
        }
        if (!held.empty() && random() % 4 == 0) {
            Key search = held[random() % held.size()];
            int32_t record = tmar::get_be32s(search.data() + KEY_LENGTH - 4);
            if (ut_key_find(search.data(), KEY_LENGTH, KEY_EXACT, handle) != record) return 4;
        }
    }
    std::ofstream out(kept_file);
    for (const Key& key : held) out << tmar::get_be32(key.data()) << ' ' << tmar::get_be32s(key.data() + KEY_LENGTH - 4) << '\n';
    return out.good() ? 0 : 5;
}

TEST(Stations, EightProcessesAddAndRemoveKeysOfOneIndex) {
    TempIndex index(512, KEY_LENGTH, ut_key_max_keys(512, KEY_LENGTH), 20000);
    tmar_test::ScratchDirectory results;
    std::vector<std::unique_ptr<tmar_test::ChildProcess>> stations;
    for (int number = 0; number < PROCESSES; ++number) {
        std::string kept = results.file("KEPT" + std::to_string(number));
        stations.push_back(std::make_unique<tmar_test::ChildProcess>(
            [&index, number, kept](tmar_test::ChildProcess& self) { return station(index, number, kept, self); }));
    }
    for (auto& child : stations) ASSERT_TRUE(child->wait_for_child());
    for (auto& child : stations) child->tell_child();
    for (auto& child : stations) EXPECT_EQ(child->wait_for_exit(), 0);

    std::set<Key> expected;
    for (int number = 0; number < PROCESSES; ++number) {
        std::ifstream in(results.file("KEPT" + std::to_string(number)));
        uint32_t value;
        int32_t record;
        while (in >> value >> record) expected.insert(keytest::make_key(value, record, KEY_LENGTH));
    }
    ASSERT_GT(expected.size(), 1000u);

    std::vector<Key> in_index;
    IndexCheck check = ut_verify_index(index.handle(), index.shape().node_size,
                                       [&](const uint8_t* key) { in_index.emplace_back(key, key + KEY_LENGTH); });
    EXPECT_TRUE(check.ok()) << check.problems.front();
    EXPECT_EQ(in_index, std::vector<Key>(expected.begin(), expected.end()));
}

}  // namespace

namespace {

// A search that meets the header locked by another station waits for it: here the other
// station holds the header, and adds a key only some time after the search began. The search
// can only find that key if it waited for the lock.
TEST(Stations, ASearchWaitsForTheStationHoldingTheHeader) {
    TempIndex index(64, 8, 4, 20);
    for (uint32_t value : {10, 20, 30}) ASSERT_EQ(index.add(value), 0);
    tmar_test::ChildProcess other([&index](tmar_test::ChildProcess& self) {
        int16_t handle = index.open_again();
        if (ut_service(SVC_LOCK, {.record = 0, .length = 64, .handle = handle}) != SR_OK) return 1;
        self.tell_parent();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The add takes the lock this handle already holds, and its end releases it.
        Key key = index.key(25);
        return ut_key_add(key.data(), handle) == 0 ? 0 : 2;
    });
    ASSERT_TRUE(other.wait_for_child());
    Key key = index.key(25);
    EXPECT_EQ(ut_key_find(key.data(), 8, KEY_EXACT, index.handle()), 25);
    EXPECT_EQ(other.wait_for_exit(), 0);
}

}  // namespace
