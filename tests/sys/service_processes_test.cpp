// Stations sharing files: each test runs a second station in a child process and checks
// what the share modes and region locks of one allow the other.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include "sys/service.h"
#include "sys/service_support.h"

namespace {

using tmar_test::ChildProcess;
using tmar_test::read_file;
using tmar_test::write_file;

constexpr int32_t NO_LOCK = -1;

class Stations : public tmar_test::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        write_file(directory.file("SHARED.DAT"), std::string(100, 'r'));
    }

    // A second station that opens SHARED.DAT in `mode`, locks 10-byte record `record` unless
    // NO_LOCK, tells the test, and holds all of it until the test lets it go (or kills it).
    std::unique_ptr<ChildProcess> other_station(int16_t mode, int32_t record) {
        return std::make_unique<ChildProcess>([this, mode, record](ChildProcess& self) {
            int16_t handle = -1;
            if (open("SHARED.DAT", mode, &handle) != SR_OK) return 1;
            if (record != NO_LOCK && lock(handle, record, 10) != SR_OK) return 1;
            self.tell_parent();
            self.wait_for_parent();
            return 0;
        });
    }
};

TEST_F(Stations, ARegionLockedByOneStationIsLockedForTheOther) {
    const auto other = other_station(0, 3);
    ASSERT_TRUE(other->wait_for_child());

    int16_t handle = -1;
    ASSERT_EQ(open("SHARED.DAT", 0, &handle), SR_OK);
    std::string bytes;
    EXPECT_EQ(lock(handle, 3, 10), SR_LOCKED);
    EXPECT_EQ(read(handle, 3, bytes, 10), SR_LOCKED);
    EXPECT_EQ(write(handle, 3, "0123456789"), SR_LOCKED);
    EXPECT_EQ(read(handle, 0, bytes, 35), SR_LOCKED);  // overlaps the locked record
    // The neighbours are free.
    EXPECT_EQ(read(handle, 2, bytes, 10), SR_OK);
    EXPECT_EQ(lock(handle, 4, 10), SR_OK);
    // A reader that holds a guard over the whole file may skip the check.
    EXPECT_EQ(ut_service(SVC_READ, {.buffer = bytes.data(), .record = 3, .length = 10, .handle = handle, .unchecked = true}),
              SR_OK);

    other->tell_child();
    EXPECT_EQ(other->wait_for_exit(), 0);
    // The other station's end released its lock.
    EXPECT_EQ(lock(handle, 3, 10), SR_OK);
    EXPECT_EQ(read(handle, 3, bytes, 10), SR_OK);
}

TEST_F(Stations, OnTheLockTablePathARefusedLockLeavesNoEntry) {
    const auto other = other_station(0, 3);
    ASSERT_TRUE(other->wait_for_child());
    ::setenv("OSTYPE", "9", 1);
    int16_t handle = -1;
    ASSERT_EQ(open("SHARED.DAT", 0, &handle), SR_OK);
    EXPECT_EQ(lock(handle, 3, 10), SR_LOCKED);
    EXPECT_EQ(ut_svc_lock_count(), 0);
    EXPECT_EQ(lock(handle, 4, 10), SR_OK);
    EXPECT_EQ(ut_svc_lock_count(), 1);
    other->tell_child();
    EXPECT_EQ(other->wait_for_exit(), 0);
    EXPECT_EQ(lock(handle, 3, 10), SR_OK);
    EXPECT_EQ(ut_svc_lock_count(), 2);
}

// Every kind whose network locks by name keeps the lock in the LockTable and also locks the
// region, so that a second station cannot take the record whatever its kind.
TEST_F(Stations, EveryLockTableKindLocksTheRegionForOtherStations) {
    for (const char* kind : {"6", "7", "8", "9", "23"}) {
        ChildProcess other([&](ChildProcess& self) {
            ::setenv("OSTYPE", kind, 1);
            int16_t handle = -1;
            if (open("SHARED.DAT", 0, &handle) != SR_OK || lock(handle, 3, 10) != SR_OK) return 1;
            self.tell_parent();
            self.wait_for_parent();
            return 0;
        });
        ASSERT_TRUE(other.wait_for_child()) << "kind " << kind;
        int16_t handle = -1;
        ASSERT_EQ(open("SHARED.DAT", 0, &handle), SR_OK);
        EXPECT_EQ(lock(handle, 3, 10), SR_LOCKED) << "kind " << kind;
        ut_service(SVC_CLOSE, {.handle = handle});
        other.tell_child();
        EXPECT_EQ(other.wait_for_exit(), 0) << "kind " << kind;
    }
}

TEST_F(Stations, ALockThroughAnotherHandleOfTheSameStationAlsoBlocks) {
    int16_t first = -1;
    int16_t second = -1;
    ASSERT_EQ(open("SHARED.DAT", 0, &first), SR_OK);
    ASSERT_EQ(open("SHARED.DAT", 0, &second), SR_OK);
    ASSERT_EQ(lock(first, 1, 10), SR_OK);
    std::string bytes;
    EXPECT_EQ(lock(second, 1, 10), SR_LOCKED);
    EXPECT_EQ(read(second, 1, bytes, 10), SR_LOCKED);
    // Closing the second handle leaves the first handle's lock in place.
    EXPECT_EQ(ut_service(SVC_CLOSE, {.handle = second}), SR_OK);
    ASSERT_EQ(open("SHARED.DAT", 0, &second), SR_OK);
    EXPECT_EQ(lock(second, 1, 10), SR_LOCKED);
}

TEST_F(Stations, AnExclusiveOpenRefusesEveryOtherOpen) {
    const auto other = other_station(1, NO_LOCK);
    ASSERT_TRUE(other->wait_for_child());
    int16_t handle = 55;
    EXPECT_EQ(open("SHARED.DAT", 0, &handle), SR_DENIED);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(open("SHARED.DAT", 1, &handle), SR_DENIED);
    other->tell_child();
    EXPECT_EQ(other->wait_for_exit(), 0);
    EXPECT_EQ(open("SHARED.DAT", 0, &handle), SR_OK);
}

TEST_F(Stations, AnExclusiveOpenRefusesASecondHandleOfTheSameStation) {
    int16_t first = -1;
    int16_t second = -1;
    ASSERT_EQ(open("SHARED.DAT", 1, &first), SR_OK);
    EXPECT_EQ(open("SHARED.DAT", 0, &second), SR_DENIED);
    EXPECT_EQ(open("SHARED.DAT", 1, &second), SR_DENIED);
    EXPECT_EQ(ut_service(SVC_CLOSE, {.handle = first}), SR_OK);
    EXPECT_EQ(open("SHARED.DAT", 1, &second), SR_OK);
}

TEST_F(Stations, SharedOpensCoexistAndRefuseAnExclusiveOne) {
    const auto other = other_station(0, NO_LOCK);
    ASSERT_TRUE(other->wait_for_child());
    int16_t handle = -1;
    EXPECT_EQ(open("SHARED.DAT", 0, &handle), SR_OK);
    int16_t exclusive = -1;
    EXPECT_EQ(open("SHARED.DAT", 1, &exclusive), SR_DENIED);
    other->tell_child();
    EXPECT_EQ(other->wait_for_exit(), 0);
    // This station's own shared open still refuses it.
    EXPECT_EQ(open("SHARED.DAT", 1, &exclusive), SR_DENIED);
}

TEST_F(Stations, AFileOpenElsewhereIsNeitherTruncatedNorDeleted) {
    const auto other = other_station(0, NO_LOCK);
    ASSERT_TRUE(other->wait_for_child());
    int16_t handle = 55;
    EXPECT_EQ(create("SHARED.DAT", 1, &handle), SR_DENIED);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(create("SHARED.DAT", 0, &handle), SR_DENIED);
    EXPECT_EQ(read_file(directory.file("SHARED.DAT")), std::string(100, 'r'));
    EXPECT_EQ(ut_service(SVC_DELETE, {.name = name("SHARED.DAT")}), SR_NOT_FOUND);
    EXPECT_TRUE(tmar_test::file_exists(directory.file("SHARED.DAT")));
    other->tell_child();
    EXPECT_EQ(other->wait_for_exit(), 0);
    EXPECT_EQ(create("SHARED.DAT", 1, &handle), SR_OK);
    EXPECT_EQ(read_file(directory.file("SHARED.DAT")), "");
}

TEST_F(Stations, AKilledStationLeavesNoLockBehind) {
    const auto other = other_station(1, 0);
    ASSERT_TRUE(other->wait_for_child());
    int16_t handle = -1;
    EXPECT_EQ(open("SHARED.DAT", 0, &handle), SR_DENIED);
    ::kill(other->pid(), SIGKILL);
    EXPECT_EQ(other->wait_for_exit(), 128 + SIGKILL);
    ASSERT_EQ(open("SHARED.DAT", 0, &handle), SR_OK);
    EXPECT_EQ(lock(handle, 0, 10), SR_OK);
}

}  // namespace
