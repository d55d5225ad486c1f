/*
 * Checks the file, lock, date and station services of ut_service, and the translation of system
 * errors into SR_ results. The tests send requests through the fixture's wrappers, then compare
 * the result with the host file's bytes or with the lock table's count. Handles, file positions
 * and locks persist between calls, so the order of calls within a test matters. Tests that need
 * the lock table set OSTYPE before their first service call, because the system kind is taken from
 * it and then kept.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/dos_lock.h"
#include "platform/region_waits.h"
#include "sys/service.h"
#include "sys/service_support.h"
#include "sys/system.h"

namespace {

using tmar_test::file_exists;
using tmar_test::read_file;
using tmar_test::write_file;

class Service : public tmar_test::ServiceTest {};

TEST_F(Service, CreateMode0LeavesAnExistingFileAloneAndMode1TruncatesIt) {
    write_file(directory.file("DATA.DAT"), "precious");
    // Starts at a value no open returns here, so the -1 below proves that a failed create writes
    // the handle too.
    int16_t handle = 99;
    EXPECT_EQ(create("DATA.DAT", 0, &handle), SR_EXISTS);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(read_file(directory.file("DATA.DAT")), "precious");

    EXPECT_EQ(create("DATA.DAT", 1, &handle), SR_OK);
    EXPECT_GE(handle, 0);
    EXPECT_EQ(read_file(directory.file("DATA.DAT")), "");
}

TEST_F(Service, ANewFileGetsTheUpperCaseName) {
    int16_t handle = -1;
    ASSERT_EQ(create("new.dat", 0, &handle), SR_OK);
    EXPECT_EQ(write(handle, 0, "abc"), SR_OK);
    EXPECT_EQ(ut_service(SVC_CLOSE, {.handle = handle}), SR_OK);
    EXPECT_EQ(read_file(directory.file("NEW.DAT")), "abc");
    EXPECT_FALSE(file_exists(directory.file("new.dat")));
}

TEST_F(Service, NamesFindHostFilesWhateverTheirCase) {
    write_file(directory.file("Mixed.Dat"), "0123456789");
    int16_t handle = -1;
    ASSERT_EQ(open("MIXED.DAT", 0, &handle), SR_OK);
    std::string bytes;
    // Record 1 of length 5 starts at byte 1 * 5 = 5, which gives "56789".
    EXPECT_EQ(read(handle, 1, bytes, 5), SR_OK);
    EXPECT_EQ(bytes, "56789");
    // The backslash separates directories as "/" does.
    ASSERT_EQ(::mkdir(directory.file("sub").c_str(), 0700), 0);
    write_file(directory.file("sub/Inner.dat"), "x");
    // Directory and file name are both matched without regard to case.
    EXPECT_EQ(open("Sub\\INNER.DAT", 0, &handle), SR_OK);
}

TEST_F(Service, ReadsAndWritesAtRecordsAndAtTheCurrentPosition) {
    int16_t handle = -1;
    ASSERT_EQ(create("REC.DAT", 0, &handle), SR_OK);
    // Record 2 of length 4 starts at byte 8 of an empty file; the next two writes fill the gap
    // before it.
    EXPECT_EQ(write(handle, 2, "CCCC"), SR_OK);
    EXPECT_EQ(write(handle, 0, "AAAA"), SR_OK);
    EXPECT_EQ(write(handle, -1, "BBBB"), SR_OK);  // after record 0: record 1
    EXPECT_EQ(read_file(directory.file("REC.DAT")), "AAAABBBBCCCC");
    std::string bytes;
    EXPECT_EQ(read(handle, 0, bytes, 4), SR_OK);
    // Record -1 means the current position: reading record 0 left it at byte 4.
    EXPECT_EQ(read(handle, -1, bytes, 4), SR_OK);
    EXPECT_EQ(bytes, "BBBB");
    // The seek offset counts bytes, not records, so 8 is the start of "CCCC".
    EXPECT_EQ(ut_service(SVC_SEEK, {.handle = handle, .offset = 8}), SR_OK);
    EXPECT_EQ(read(handle, -1, bytes, 4), SR_OK);
    EXPECT_EQ(bytes, "CCCC");
}

TEST_F(Service, ShortReadsAndReadsBeyondTheEndAreShort) {
    write_file(directory.file("SHORT.DAT"), "0123456789");
    int16_t handle = -1;
    ASSERT_EQ(open("SHORT.DAT", 0, &handle), SR_OK);
    std::string bytes;
    EXPECT_EQ(read(handle, 1, bytes, 4), SR_OK);
    EXPECT_EQ(read(handle, 2, bytes, 4), SR_SHORT);  // two bytes left
    // Record 5 would start at byte 20 of a 10-byte file.
    EXPECT_EQ(read(handle, 5, bytes, 4), SR_SHORT);  // nothing there
    char buffer[4];
    // A negative length comes back as a short read, not as an error of its own.
    EXPECT_EQ(ut_service(SVC_READ, {.buffer = buffer, .record = 0, .length = -4, .handle = handle}), SR_SHORT);
}

TEST_F(Service, OpenWithModeBitTwoPositionsAtTheEnd) {
    write_file(directory.file("LOG.DAT"), "line1");
    int16_t handle = -1;
    ASSERT_EQ(open("LOG.DAT", 2, &handle), SR_OK);
    // The open left the position at byte 5, the end of "line1", and record -1 writes there.
    EXPECT_EQ(write(handle, -1, "line2"), SR_OK);
    EXPECT_EQ(read_file(directory.file("LOG.DAT")), "line1line2");
}

TEST_F(Service, TheFirstDataFileGetsHandleThreeWhichCloseReallyCloses) {
    write_file(directory.file("A.DAT"), "a");
    int16_t handle = -1;
    ASSERT_EQ(open("A.DAT", 0, &handle), SR_OK);
    // Start-up frees the auxiliary device's handle 3, while 0 to 2 and 4 stay taken.
    EXPECT_EQ(handle, 3);
    EXPECT_EQ(ut_service(SVC_CLOSE, {.handle = 3}), SR_OK);
    // The second close really reaches the handle and finds it closed.
    EXPECT_EQ(ut_service(SVC_CLOSE, {.handle = 3}), SR_BAD_HANDLE);
    // Closing the printer's handle 4 or the "no file" value -1 reports success and does nothing;
    // handle 4 is still open afterwards.
    EXPECT_EQ(ut_service(SVC_CLOSE, {.handle = 4}), SR_OK);
    EXPECT_EQ(ut_service(SVC_CLOSE, {.handle = -1}), SR_OK);
    EXPECT_TRUE(dos::is_open(4));
}

TEST_F(Service, TheTwentyFirstHandleIsTooManyFiles) {
    write_file(directory.file("MANY.DAT"), "m");
    // Handles 0-2 and 4 are the standard devices: 16 remain for files.
    for (int i = 0; i < 16; ++i) {
        int16_t handle = -1;
        ASSERT_EQ(open("MANY.DAT", 0, &handle), SR_OK) << i;
    }
    int16_t handle = 77;
    EXPECT_EQ(open("MANY.DAT", 0, &handle), SR_TOO_MANY_FILES);
    EXPECT_EQ(handle, -1);
}

TEST_F(Service, MissingFilesAndDirectories) {
    int16_t handle = -1;
    EXPECT_EQ(open("NONE.DAT", 0, &handle), SR_NOT_FOUND);
    EXPECT_EQ(open("NODIR\\NONE.DAT", 0, &handle), SR_NOT_FOUND);
    // A missing directory gives the same result as a missing file, even when the call would create
    // the file.
    EXPECT_EQ(create("NODIR\\NONE.DAT", 1, &handle), SR_NOT_FOUND);
    EXPECT_EQ(ut_service(SVC_DELETE, {.name = name("NONE.DAT")}), SR_NOT_FOUND);
}

TEST_F(Service, DeleteRemovesAFileNobodyHoldsOpen) {
    write_file(directory.file("GONE.DAT"), "g");
    EXPECT_EQ(ut_service(SVC_DELETE, {.name = name("gone.dat")}), SR_OK);
    EXPECT_FALSE(file_exists(directory.file("GONE.DAT")));
}

TEST_F(Service, DriveLettersNeedTheirSetting) {
    write_file(directory.file("ONDRIVE.DAT"), "d");
    int16_t handle = -1;
    // An array rather than a literal, since the service may upper-case the name in place.
    char unmapped[] = "Q:\\ONDRIVE.DAT";
    EXPECT_EQ(ut_service(SVC_OPEN, {.name = unmapped, .handle_out = &handle}), SR_BAD_DEVICE);
    ::setenv("TMAR_DRIVE_Q", directory.path().c_str(), 1);
    // The directory in TMAR_DRIVE_Q stands for the root of Q:, so the same name now leads to the
    // file written above.
    EXPECT_EQ(ut_service(SVC_OPEN, {.name = unmapped, .handle_out = &handle}), SR_OK);
    ::unsetenv("TMAR_DRIVE_Q");
}

TEST_F(Service, CodesOutsideTheTableGiveMinusOne) {
    EXPECT_EQ(ut_service(15, {}), -1);
    EXPECT_EQ(ut_service(-1, {}), -1);
    // The reserved code lies inside the table and gives 0, unlike the codes on either side of it.
    EXPECT_EQ(ut_service(SVC_RESERVED, {}), 0);
}

TEST_F(Service, SeekFailuresAreUnknownWithoutAReport) {
    // Nothing has been opened on handle 17; the second failure below uses an open file and an
    // offset before its start.
    EXPECT_EQ(ut_service(SVC_SEEK, {.handle = 17, .offset = 0}), SR_UNKNOWN);
    write_file(directory.file("SEEK.DAT"), "s");
    int16_t handle = -1;
    ASSERT_EQ(open("SEEK.DAT", 0, &handle), SR_OK);
    EXPECT_EQ(ut_service(SVC_SEEK, {.handle = handle, .offset = -5}), SR_UNKNOWN);
}

// The date set in TMAR_TODAY, and the eight characters the service should make of it.
struct DateCase {
    const char* today;
    const char* date;
};

TEST_F(Service, DateAndTimeTexts) {
    // The divider carries the century, as in every date text of the system.
    const DateCase cases[] = {
        {"03/05/1991", "03/05/91"}, {"12/31/1999", "12/31/99"}, {"01/01/2000", "01.01.00"}, {"12/22/2026", "12.22.26"}};
    for (const auto& c : cases) {
        ::setenv("TMAR_TODAY", c.today, 1);
        // Eight characters and the terminator; the time needs five and one. The fill with 'x'
        // leaves no zero byte behind, so the comparison sees the date's end only if the service
        // writes it.
        char date[9];
        char time[6];
        std::memset(date, 'x', sizeof date);
        EXPECT_EQ(ut_service(SVC_DATE_TIME, {.date_out = date, .time_out = time}), 0);
        EXPECT_STREQ(date, c.date) << c.today;
        EXPECT_EQ(std::strlen(time), 5u);
        EXPECT_EQ(time[2], ':');
    }
}

TEST_F(Service, LockingARecordTwiceFromOneStationSucceeds) {
    write_file(directory.file("LOCK.DAT"), std::string(100, 'r'));
    int16_t handle = -1;
    ASSERT_EQ(open("LOCK.DAT", 0, &handle), SR_OK);
    EXPECT_EQ(lock(handle, 2, 10), SR_OK);
    EXPECT_EQ(lock(handle, 2, 10), SR_OK);
    // The station's own lock does not stand in its way.
    std::string bytes;
    EXPECT_EQ(read(handle, 2, bytes, 10), SR_OK);
    EXPECT_EQ(write(handle, 2, "0123456789"), SR_OK);
    EXPECT_EQ(unlock(handle, 2, 10), SR_OK);
    // Unlocking a region that is no longer locked succeeds.
    EXPECT_EQ(unlock(handle, 2, 10), SR_OK);
    // A lock of length zero is accepted as well.
    EXPECT_EQ(lock(handle, 0, 0), SR_OK);
}

TEST_F(Service, TheLockTableHoldsOneHundredLocks) {
    ::setenv("OSTYPE", "9", 1);
    // Room for 200 records of 10 bytes, so record 100 lies inside the file.
    write_file(directory.file("TABLE.DAT"), std::string(2000, 'r'));
    int16_t handle = -1;
    ASSERT_EQ(open("TABLE.DAT", 0, &handle), SR_OK);
    EXPECT_EQ(g_system_kind, 9);
    for (int32_t record = 0; record < 100; ++record) ASSERT_EQ(lock(handle, record, 10), SR_OK) << record;
    EXPECT_EQ(lock(handle, 5, 10), SR_OK);  // already held: no new entry
    EXPECT_EQ(ut_svc_lock_count(), 100);
    // Nobody holds bytes 1000 to 1009: this refusal comes from the full table, not from a
    // conflicting region.
    EXPECT_EQ(lock(handle, 100, 10), SR_LOCKED);
    EXPECT_EQ(ut_svc_lock_count(), 100);
    EXPECT_EQ(ut_svc_lock_wait(100, 10, handle), SR_LOCKED);  // nothing to wait for
    // Removing one entry is enough to let record 100 in.
    EXPECT_EQ(unlock(handle, 7, 10), SR_OK);
    EXPECT_EQ(ut_svc_lock_count(), 99);
    EXPECT_EQ(lock(handle, 100, 10), SR_OK);
    ut_svc_release_locks();
    EXPECT_EQ(ut_svc_lock_count(), 0);
}

// A station that finds others waiting for a region joins them before it asks the service for
// the lock. When the service then refuses it (a full LockTable), the region is not kept.
TEST_F(Service, AWaitBehindOthersKeepsNoRegionTheFullLockTableRefused) {
    ::setenv("OSTYPE", "9", 1);
    write_file(directory.file("TABLE.DAT"), std::string(2000, 'r'));
    int16_t handle = -1;
    ASSERT_EQ(open("TABLE.DAT", 0, &handle), SR_OK);
    // Fills the table with records 0 to 99, leaving the region of record 100 free but without room
    // for an entry.
    for (int32_t record = 0; record < 100; ++record) ASSERT_EQ(lock(handle, record, 10), SR_OK) << record;
    constexpr size_t entries = 4;
    std::vector<uint8_t> table(entries * dos::REGION_WAIT_ENTRY_SIZE + 8);
    // Rounds the address up to a multiple of 8, for which the vector has 8 spare bytes. An address
    // ending in 5 becomes 5 + 7 = 12, and clearing the low three bits gives 8.
    auto* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(table.data()) + 7) & ~uintptr_t{7});
    for (size_t i = 0; i < entries; ++i) {
        // Every entry gets the mark of another station, so the test need not know which entry
        // serves byte 1000.
        const uint64_t another_station = uint64_t{1} << 9;
        std::memcpy(aligned + i * dos::REGION_WAIT_ENTRY_SIZE + dos::REGION_WAIT_MARKS, &another_station, 8);
    }
    const dos::RegionWaits waits = {aligned, entries, 2};
    dos::wait_for_regions_through(handle, &waits);
    // Record 100 of length 10 starts at byte 1000. Without a waiter there, the wait below would
    // not take the path under test.
    ASSERT_TRUE(dos::region_has_waiters(handle, 1000));

    EXPECT_EQ(ut_svc_lock_wait(100, 10, handle), SR_LOCKED);
    // A region kept here would shut out other stations with no table entry to release it by.
    EXPECT_FALSE(dos::holds_region(handle, 1000, 10));
    EXPECT_EQ(ut_svc_lock_count(), 100);
    ut_svc_release_locks();
    // With the table empty the same wait succeeds, though the other station's marks are still set,
    // so the refusal above was due to the table alone.
    EXPECT_EQ(ut_svc_lock_wait(100, 10, handle), SR_OK);
    EXPECT_TRUE(dos::holds_region(handle, 1000, 10));
    ut_svc_release_locks();
}

// Closing a file drops the region locks taken through its handle, so the LockTable forgets
// them too: a lock taken again after the file is reopened on the same handle is a real lock.
TEST_F(Service, ClosingAFileEndsItsLocksInTheLockTable) {
    ::setenv("OSTYPE", "9", 1);
    write_file(directory.file("REOPEN.DAT"), std::string(100, 'r'));
    int16_t handle = -1;
    ASSERT_EQ(open("REOPEN.DAT", 0, &handle), SR_OK);
    ASSERT_EQ(lock(handle, 3, 10), SR_OK);
    EXPECT_EQ(ut_svc_lock_count(), 1);
    const int16_t first = handle;
    EXPECT_EQ(ut_service(SVC_CLOSE, {.handle = handle}), SR_OK);
    EXPECT_EQ(ut_svc_lock_count(), 0);

    ASSERT_EQ(open("REOPEN.DAT", 0, &handle), SR_OK);
    // The same number is essential: a stale entry would match handle, record and length, and the
    // new lock would pass as already held.
    ASSERT_EQ(handle, first);
    EXPECT_EQ(lock(handle, 3, 10), SR_OK);
    int16_t other = -1;
    ASSERT_EQ(open("REOPEN.DAT", 0, &other), SR_OK);
    // A refusal through a second handle shows that the region itself is locked, not merely listed.
    EXPECT_EQ(lock(other, 3, 10), SR_LOCKED);
}

TEST_F(Service, KindEightRecordsLocksAndAppliesThem) {
    ::setenv("OSTYPE", "8", 1);
    write_file(directory.file("EIGHT.DAT"), std::string(100, 'r'));
    int16_t first = -1;
    int16_t second = -1;
    ASSERT_EQ(open("EIGHT.DAT", 0, &first), SR_OK);
    ASSERT_EQ(open("EIGHT.DAT", 0, &second), SR_OK);
    EXPECT_EQ(lock(first, 1, 10), SR_OK);
    EXPECT_EQ(ut_svc_lock_count(), 1);
    // Another handle is another lock: the region held through the first refuses it, and the
    // refused lock leaves no entry.
    EXPECT_EQ(lock(second, 1, 10), SR_LOCKED);
    EXPECT_EQ(ut_svc_lock_count(), 1);
    // Record 2 covers bytes 20 to 29 and does not touch the held bytes 10 to 19.
    EXPECT_EQ(lock(second, 2, 10), SR_OK);
    EXPECT_EQ(ut_svc_lock_count(), 2);
}

// A null pointer means that the variable is unset.
struct StationCase {
    const char* ostype;
    const char* termno;
    int16_t station;
};

TEST_F(Service, StationNumberFromTermno) {
    // The station is TERMNO modulo 32, brought into 0 to 31: 35 gives 3, and -3 gives 32 - 3 = 29.
    // Text that is no number gives 0. With kind 9, a TERMNO that is set is used.
    const StationCase cases[] = {{nullptr, nullptr, 0}, {nullptr, "35", 3}, {nullptr, "7", 7}, {"9", "12", 12},
                                 {nullptr, "-3", 29}, {nullptr, "-32", 0}, {nullptr, "x", 0}};
    for (const auto& c : cases) {
        // The station is established once and kept, so without a reset each case would see the
        // first one's number.
        ut_sys_reset_for_test();
        c.ostype ? ::setenv("OSTYPE", c.ostype, 1) : ::unsetenv("OSTYPE");
        c.termno ? ::setenv("TERMNO", c.termno, 1) : ::unsetenv("TERMNO");
        EXPECT_EQ(ut_service(SVC_STATION, {}), c.station) << (c.termno ? c.termno : "unset");
    }
}

// A service code with the two error numbers a failed call leaves, and the result they should
// translate to.
struct TranslationCase {
    int16_t code;
    int errno_value;
    int doserrno_value;
    int16_t result;
};

// The service code matters as well as the errors: 13 with 32 is SR_DENIED for a create but
// SR_NOT_FOUND for a delete. For errno 22 the second number decides, so an open gives
// SR_TOO_MANY_FILES with 129 and SR_DENIED with 5. The last three cases are codes without rows,
// which give SR_UNKNOWN whatever the errors.
TEST(ServiceTranslation, BothTablesInOrder) {
    const TranslationCase cases[] = {
        {SVC_CREATE, 2, 0, SR_NOT_FOUND},     {SVC_CREATE, 17, 0, SR_EXISTS},     {SVC_CREATE, 13, 32, SR_DENIED},
        {SVC_CREATE, 24, 0, SR_TOO_MANY_FILES}, {SVC_CREATE, 28, 0, SR_DISK_FULL}, {SVC_CREATE, 18, 0, SR_BAD_DEVICE},
        {SVC_CREATE, 22, 15, SR_BAD_DEVICE},  {SVC_CREATE, -1, 156, SR_NOT_FOUND}, {SVC_DELETE, 13, 32, SR_NOT_FOUND},
        {SVC_DELETE, -1, 128, SR_DENIED},     {SVC_OPEN, 9, 0, SR_DENIED},        {SVC_OPEN, 22, 129, SR_TOO_MANY_FILES},
        {SVC_OPEN, 22, 5, SR_DENIED},         {SVC_CLOSE, 9, 6, SR_BAD_HANDLE},   {SVC_READ, 13, 33, SR_LOCKED},
        {SVC_READ, 11, 0, SR_LOCKED},         {SVC_READ, 22, 162, SR_LOCKED},     {SVC_WRITE, 27, 0, SR_DISK_FULL},
        {SVC_LOCK, 36, 0, SR_LOCKED},         {SVC_LOCK, 22, 1, SR_OK},           {SVC_LOCK, 22, 253, SR_OK},
        {SVC_UNLOCK, 13, 33, SR_LOCKED},      {SVC_PRINTER_OPEN, 2, 2, SR_UNKNOWN}, {SVC_SEEK, 9, 6, SR_UNKNOWN},
        {SVC_DATE_TIME, 0, 0, SR_UNKNOWN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ut_svc_translate(c.code, c.errno_value, c.doserrno_value), c.result)
            << "code " << c.code << " errno " << c.errno_value << " doserrno " << c.doserrno_value;
    }
}

}  // namespace
