// Stations waiting in turn for a region lock through a table in shared memory: the waiter's
// mark shows while it waits and is gone once it holds the region, an unlock through the table
// wakes it by advancing the entry's turn, a holder outside the table still lets it in, and on
// two processors the unlocker lets the station it woke in first.
#include "platform/region_waits.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/dos_lock.h"
#include "support/scratch.h"

namespace {

using tmar_test::ChildProcess;
using tmar_test::ScratchDirectory;
using tmar_test::write_file;

constexpr size_t ENTRIES = 8;
constexpr int PARENT_SLOT = 0;
constexpr int CHILD_SLOT = 5;

uint64_t marks_at(const uint8_t* entry) {
    return __atomic_load_n(reinterpret_cast<const uint64_t*>(entry + dos::REGION_WAIT_MARKS), __ATOMIC_SEQ_CST);
}
uint32_t turn_at(const uint8_t* entry) {
    return __atomic_load_n(reinterpret_cast<const uint32_t*>(entry + dos::REGION_WAIT_TURN), __ATOMIC_SEQ_CST);
}

uint32_t watcher_at(const uint8_t* entry) {
    return __atomic_load_n(reinterpret_cast<const uint32_t*>(entry + dos::REGION_WAIT_WATCHER), __ATOMIC_SEQ_CST);
}

class RegionWaits : public ::testing::Test {
protected:
    void SetUp() override {
        dos::reset_handles();
        void* shared = ::mmap(nullptr, ENTRIES * dos::REGION_WAIT_ENTRY_SIZE, PROT_READ | PROT_WRITE,
                              MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(shared, MAP_FAILED);
        table_ = static_cast<uint8_t*>(shared);
        write_file(file_, std::string(64, 'r'));
    }
    void TearDown() override {
        dos::reset_handles();
        if (table_ != nullptr) ::munmap(table_, ENTRIES * dos::REGION_WAIT_ENTRY_SIZE);
    }

    dos::RegionWaits waits(int slot) const { return {table_, ENTRIES, slot}; }

    // The entry where the child's mark shows, once it does (nullptr after ten seconds).
    uint8_t* entry_marked_by_child() const {
        uint8_t* marked = nullptr;
        tmar_test::comes_true([&] {
            for (size_t i = 0; i < ENTRIES && marked == nullptr; ++i)
                if (marks_at(table_ + i * dos::REGION_WAIT_ENTRY_SIZE) & (uint64_t{1} << CHILD_SLOT))
                    marked = table_ + i * dos::REGION_WAIT_ENTRY_SIZE;
            return marked != nullptr;
        });
        return marked;
    }

    // Whether the marks of all entries together come to `wanted` (within ten seconds).
    bool marks_become(uint64_t wanted) const {
        return tmar_test::comes_true([&] {
            uint64_t marked = 0;
            for (size_t i = 0; i < ENTRIES; ++i) marked |= marks_at(table_ + i * dos::REGION_WAIT_ENTRY_SIZE);
            return marked == wanted;
        });
    }

    // A child that waits through the table for bytes 0-15, tells the parent when it is about to
    // wait and again once it holds them, and ends 0 when the wait succeeded.
    ChildProcess start_waiter() {
        return ChildProcess([this](ChildProcess& self) {
            const int16_t h = dos::open_file(file_.c_str(), dos::Share::SHARED);
            if (h < 0) return 1;
            const dos::RegionWaits mine = waits(CHILD_SLOT);
            dos::wait_for_regions_through(h, &mine);
            self.tell_parent();
            if (dos::lock_region_wait(h, 0, 16) != 0) return 2;
            self.tell_parent();
            self.wait_for_parent();
            return 0;
        });
    }

    ScratchDirectory directory_;
    std::string file_ = directory_.file("WAITS.DAT");
    uint8_t* table_ = nullptr;
};

TEST_F(RegionWaits, AnUnlockThroughTheTableWakesTheWaiterWhoseMarkThenGoes) {
    const int16_t h = dos::open_file(file_.c_str(), dos::Share::SHARED);
    ASSERT_GE(h, 0);
    const dos::RegionWaits mine = waits(PARENT_SLOT);
    dos::wait_for_regions_through(h, &mine);
    ASSERT_EQ(dos::lock_region(h, 0, 16), 0);

    ChildProcess waiter = start_waiter();
    ASSERT_TRUE(waiter.wait_for_child());
    uint8_t* entry = entry_marked_by_child();
    ASSERT_NE(entry, nullptr) << "the waiter never marked itself";
    const uint32_t turn_before = turn_at(entry);
    // By now the waiter sleeps up to 64 ms at a time: it does not wake by itself in the
    // moment between the unlock and the look at the marks, and take the region unseen.
    const struct timespec settle = {0, 150000000};
    ::nanosleep(&settle, nullptr);

    ASSERT_EQ(dos::unlock_region(h, 0, 16), 0);
    ASSERT_TRUE(waiter.wait_for_child()) << "the waiter never got the region";
    EXPECT_NE(turn_at(entry), turn_before) << "the unlock did not wake the waiter";
    EXPECT_EQ(marks_at(entry), 0u);
    // The child holds the region now, and the parent's try is refused.
    EXPECT_EQ(dos::lock_region(h, 0, 16), -1);
    waiter.tell_child();
    EXPECT_EQ(waiter.wait_for_exit(), 0);
    EXPECT_EQ(dos::lock_region(h, 0, 16), 0);
}

// More waiters than processors: all but one sleep at once, and each unlock wakes the next.
TEST_F(RegionWaits, MoreWaitersThanProcessorsAllGetTheRegionInTurn) {
    cpu_set_t set;
    ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
    const int waiters = std::min(CPU_COUNT(&set) + 2, dos::REGION_WAIT_SLOTS - 1);
    const int16_t h = dos::open_file(file_.c_str(), dos::Share::SHARED);
    ASSERT_GE(h, 0);
    const dos::RegionWaits mine = waits(0);
    dos::wait_for_regions_through(h, &mine);
    ASSERT_EQ(dos::lock_region(h, 0, 16), 0);

    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int n = 1; n <= waiters; ++n) {
        children.push_back(std::make_unique<ChildProcess>([this, n](ChildProcess& self) {
            const int16_t mine_h = dos::open_file(file_.c_str(), dos::Share::SHARED);
            if (mine_h < 0) return 1;
            const dos::RegionWaits theirs = waits(n);
            dos::wait_for_regions_through(mine_h, &theirs);
            self.tell_parent();
            if (dos::lock_region_wait(mine_h, 0, 16) != 0) return 2;
            return dos::unlock_region(mine_h, 0, 16) == 0 ? 0 : 3;
        }));
        ASSERT_TRUE(children.back()->wait_for_child());
    }
    uint64_t all = 0;
    for (int n = 1; n <= waiters; ++n) all |= uint64_t{1} << n;
    ASSERT_TRUE(marks_become(all)) << "not every waiter marked itself";
    ASSERT_EQ(dos::unlock_region(h, 0, 16), 0);
    for (auto& child : children) EXPECT_EQ(child->wait_for_exit(), 0);
    for (size_t i = 0; i < ENTRIES; ++i) {
        EXPECT_EQ(marks_at(table_ + i * dos::REGION_WAIT_ENTRY_SIZE), 0u);
        EXPECT_EQ(watcher_at(table_ + i * dos::REGION_WAIT_ENTRY_SIZE), 0u);
    }
}

// An unlock wakes only when the sleepers' bit is on, and takes it off. With two stations
// asleep, the one it woke puts the bit on again for the other, or that one would sleep on
// past every unlock until its sleep ran out.
TEST_F(RegionWaits, TheStationWokenFromTwoSleepersLeavesTheSleepersBitForTheOther) {
    const int16_t h = dos::open_file(file_.c_str(), dos::Share::SHARED);
    ASSERT_GE(h, 0);
    const dos::RegionWaits mine = waits(PARENT_SLOT);
    dos::wait_for_regions_through(h, &mine);
    ASSERT_EQ(dos::lock_region(h, 0, 16), 0);

    constexpr int FIRST_SLOT = 5;
    std::vector<std::unique_ptr<ChildProcess>> sleepers;
    for (int slot = FIRST_SLOT; slot < FIRST_SLOT + 2; ++slot) {
        sleepers.push_back(std::make_unique<ChildProcess>([this, slot](ChildProcess& self) {
            const int16_t theirs = dos::open_file(file_.c_str(), dos::Share::SHARED);
            if (theirs < 0) return 1;
            dos::RegionWaits table = waits(slot);
            table.processors = 2;  // no watching: they sleep at once
            dos::wait_for_regions_through(theirs, &table);
            self.tell_parent();
            if (dos::lock_region_wait(theirs, 0, 16) != 0) return 2;
            self.wait_for_parent();
            return dos::unlock_region(theirs, 0, 16) == 0 ? 0 : 3;
        }));
        ASSERT_TRUE(sleepers.back()->wait_for_child());
    }
    const uint64_t both = (uint64_t{1} << FIRST_SLOT) | (uint64_t{1} << (FIRST_SLOT + 1));
    ASSERT_TRUE(marks_become(both));
    uint8_t* entry = nullptr;
    for (size_t i = 0; i < ENTRIES; ++i)
        if (marks_at(table_ + i * dos::REGION_WAIT_ENTRY_SIZE) != 0) entry = table_ + i * dos::REGION_WAIT_ENTRY_SIZE;
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(tmar_test::comes_true([&] { return (turn_at(entry) & dos::REGION_WAIT_SLEEPERS) != 0; }));
    const struct timespec settle = {0, 150000000};  // both asleep, for sleeps of 64 ms by now
    ::nanosleep(&settle, nullptr);

    ASSERT_EQ(dos::unlock_region(h, 0, 16), 0);
    ASSERT_TRUE(tmar_test::comes_true([&] { return __builtin_popcountll(marks_at(entry)) == 1; }))
        << "neither sleeper got the region";
    EXPECT_NE(turn_at(entry) & dos::REGION_WAIT_SLEEPERS, 0u) << "the other sleeper is left for its sleep to run out";
    const int holder = (marks_at(entry) & (uint64_t{1} << FIRST_SLOT)) != 0 ? 1 : 0;
    sleepers[static_cast<size_t>(holder)]->tell_child();
    ASSERT_TRUE(marks_become(0)) << "the second sleeper never got the region";
    sleepers[static_cast<size_t>(1 - holder)]->tell_child();
    for (auto& sleeper : sleepers) EXPECT_EQ(sleeper->wait_for_exit(), 0);
}

TEST_F(RegionWaits, AHolderOutsideTheTableStillLetsTheWaiterIn) {
    const int16_t h = dos::open_file(file_.c_str(), dos::Share::SHARED);
    ASSERT_GE(h, 0);
    ASSERT_EQ(dos::lock_region(h, 0, 16), 0);

    ChildProcess waiter = start_waiter();
    ASSERT_TRUE(waiter.wait_for_child());
    uint8_t* entry = entry_marked_by_child();
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(dos::unlock_region(h, 0, 16), 0);
    ASSERT_TRUE(waiter.wait_for_child()) << "the waiter never got the region";
    EXPECT_EQ(turn_at(entry) & ~dos::REGION_WAIT_SLEEPERS, 0u) << "nobody should have advanced the turn";
    EXPECT_EQ(marks_at(entry), 0u);
    waiter.tell_child();
    EXPECT_EQ(waiter.wait_for_exit(), 0);
}

TEST_F(RegionWaits, AClosedHandleNoLongerWaitsThroughTheTable) {
    const int16_t h = dos::open_file(file_.c_str(), dos::Share::SHARED);
    ASSERT_GE(h, 0);
    const dos::RegionWaits mine = waits(PARENT_SLOT);
    dos::wait_for_regions_through(h, &mine);
    ASSERT_EQ(dos::close_handle(h), 0);
    // Every entry shows a waiter: an unlock through the table would advance a turn.
    for (size_t i = 0; i < ENTRIES; ++i) {
        const uint64_t marks = uint64_t{1} << 7;
        std::memcpy(table_ + i * dos::REGION_WAIT_ENTRY_SIZE + dos::REGION_WAIT_MARKS, &marks, sizeof marks);
    }
    write_file(directory_.file("OTHER.DAT"), std::string(64, 'o'));
    const int16_t other = dos::open_file(directory_.file("OTHER.DAT").c_str(), dos::Share::SHARED);
    ASSERT_EQ(other, h) << "the test needs the handle number again";
    ASSERT_EQ(dos::lock_region_wait(other, 0, 16), 0);
    ASSERT_EQ(dos::unlock_region(other, 0, 16), 0);
    for (size_t i = 0; i < ENTRIES; ++i) EXPECT_EQ(turn_at(table_ + i * dos::REGION_WAIT_ENTRY_SIZE), 0u) << "entry " << i;

    // Given the table again, the same unlock wakes.
    dos::wait_for_regions_through(other, &mine);
    ASSERT_EQ(dos::lock_region(other, 0, 16), 0);
    ASSERT_EQ(dos::unlock_region(other, 0, 16), 0);
    uint32_t turns = 0;
    for (size_t i = 0; i < ENTRIES; ++i) turns += turn_at(table_ + i * dos::REGION_WAIT_ENTRY_SIZE);
    EXPECT_EQ(turns, 1u);
}

// On two processors, a station that unlocks a region and wakes the station waiting for it,
// and asks for the region again at once, lets the woken station have it first: still on its
// processor, it would otherwise take it back before the woken one ran.
TEST_F(RegionWaits, OnTwoProcessorsTheUnlockerWaitsBehindTheStationItWoke) {
    void* shared = ::mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    int* waiter_took = static_cast<int*>(shared);
    const int16_t h = dos::open_file(file_.c_str(), dos::Share::SHARED);
    ASSERT_GE(h, 0);
    dos::RegionWaits mine = waits(PARENT_SLOT);
    mine.processors = 2;
    dos::wait_for_regions_through(h, &mine);
    ASSERT_EQ(dos::lock_region(h, 0, 16), 0);

    ChildProcess waiter([&](ChildProcess& self) {
        const int16_t theirs = dos::open_file(file_.c_str(), dos::Share::SHARED);
        if (theirs < 0) return 1;
        const dos::RegionWaits their_waits = waits(CHILD_SLOT);
        dos::wait_for_regions_through(theirs, &their_waits);
        self.tell_parent();
        if (dos::lock_region_wait(theirs, 0, 16) != 0) return 2;
        __atomic_store_n(waiter_took, 1, __ATOMIC_SEQ_CST);
        const struct timespec hold = {0, 20000000};
        ::nanosleep(&hold, nullptr);
        return dos::unlock_region(theirs, 0, 16) == 0 ? 0 : 3;
    });
    ASSERT_TRUE(waiter.wait_for_child());
    ASSERT_NE(entry_marked_by_child(), nullptr) << "the waiter never marked itself";
    const struct timespec settle = {0, 150000000};  // the waiter sleeps by now
    ::nanosleep(&settle, nullptr);

    ASSERT_EQ(dos::unlock_region(h, 0, 16), 0);
    ASSERT_EQ(dos::lock_region_wait(h, 0, 16), 0);
    EXPECT_EQ(__atomic_load_n(waiter_took, __ATOMIC_SEQ_CST), 1) << "the unlocker took the region back first";
    ASSERT_EQ(dos::unlock_region(h, 0, 16), 0);  // a waiter still waiting gets it now
    EXPECT_EQ(waiter.wait_for_exit(), 0);
    EXPECT_TRUE(marks_become(0));
    ::munmap(shared, sizeof(int));
}

// A mark that a killed station left wakes nobody at an unlock, so nobody is owed the turn: a
// station on two processors that locks the region again and again is not held up by it (each
// time it gave way it would sleep for the longest sleeps, over twelve seconds for these 200).
TEST_F(RegionWaits, AKilledStationsMarkHoldsNobodyUpOnTwoProcessors) {
    const uint64_t left_by_the_dead = uint64_t{1} << 7;
    for (size_t i = 0; i < ENTRIES; ++i)
        std::memcpy(table_ + i * dos::REGION_WAIT_ENTRY_SIZE + dos::REGION_WAIT_MARKS, &left_by_the_dead, 8);
    const int16_t h = dos::open_file(file_.c_str(), dos::Share::SHARED);
    ASSERT_GE(h, 0);
    dos::RegionWaits mine = waits(PARENT_SLOT);
    mine.processors = 2;
    dos::wait_for_regions_through(h, &mine);
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(dos::lock_region_wait(h, 0, 16), 0);
        ASSERT_EQ(dos::unlock_region(h, 0, 16), 0);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10)) << "the dead station's mark held it up";
}

TEST_F(RegionWaits, WipingTakesAwayOnlyTheStationsOwnMarksAndWatcherPlaces) {
    const uint64_t own = uint64_t{1} << 3, others = (uint64_t{1} << 5) | (uint64_t{1} << 63);
    for (size_t i = 0; i < ENTRIES; i += 2) {
        uint64_t marks = own | others;
        std::memcpy(table_ + i * dos::REGION_WAIT_ENTRY_SIZE + dos::REGION_WAIT_MARKS, &marks, sizeof marks);
    }
    // Slot 3 was watching the turn of entry 1, slot 5 that of entry 2.
    const uint32_t slot_3_watching = 4, slot_5_watching = 6;
    std::memcpy(table_ + 1 * dos::REGION_WAIT_ENTRY_SIZE + dos::REGION_WAIT_WATCHER, &slot_3_watching, 4);
    std::memcpy(table_ + 2 * dos::REGION_WAIT_ENTRY_SIZE + dos::REGION_WAIT_WATCHER, &slot_5_watching, 4);
    dos::wipe_region_wait_marks(waits(3));
    for (size_t i = 0; i < ENTRIES; ++i)
        EXPECT_EQ(marks_at(table_ + i * dos::REGION_WAIT_ENTRY_SIZE), i % 2 == 0 ? others : 0u) << "entry " << i;
    EXPECT_EQ(watcher_at(table_ + 1 * dos::REGION_WAIT_ENTRY_SIZE), 0u);
    EXPECT_EQ(watcher_at(table_ + 2 * dos::REGION_WAIT_ENTRY_SIZE), slot_5_watching);
}

}  // namespace
