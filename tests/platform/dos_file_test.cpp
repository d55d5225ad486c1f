#include "platform/dos_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_lock.h"
#include "platform/dos_name.h"
#include "support/scratch.h"

namespace {

using tmar_test::ChildProcess;
using tmar_test::read_file;
using tmar_test::ScratchDirectory;
using tmar_test::write_file;

class DosFiles : public ::testing::Test {
protected:
    void SetUp() override { dos::reset_handles(); }
    void TearDown() override { dos::reset_handles(); }
    std::string name(const std::string& file) const { return directory.file(file); }
    ScratchDirectory directory;
};

TEST_F(DosFiles, TheStandardDevicesTakeTheFirstFiveHandles) {
    for (int16_t h = 0; h <= 4; ++h) EXPECT_TRUE(dos::is_open(h)) << h;
    EXPECT_FALSE(dos::is_open(5));
    write_file(name("A.DAT"), "a");
    EXPECT_EQ(dos::open_file(name("A.DAT").c_str(), dos::Share::SHARED), 5);
    EXPECT_EQ(dos::close_handle(dos::AUX_HANDLE), 0);
    EXPECT_EQ(dos::open_file(name("A.DAT").c_str(), dos::Share::SHARED), 3);
    // Transfers on the printer port fail: it has no host device.
    EXPECT_EQ(dos::write_at(dos::PRINTER_HANDLE, "x", 1, dos::AT_CURRENT_POSITION), -1);
    EXPECT_EQ(dos::g_errno, dos::E_BADF);
}

TEST_F(DosFiles, ErrorsAreInTheDosNumbering) {
    struct Case {
        const char* file;
        int errno_value;
        int doserrno_value;
    };
    ASSERT_EQ(::mkdir(name("dir").c_str(), 0700), 0);
    write_file(name("plain"), "p");
    const Case cases[] = {
        {"missing.dat", dos::E_NOENT, dos::DE_FILE_NOT_FOUND},
        {"nodir/missing.dat", dos::E_NOENT, dos::DE_PATH_NOT_FOUND},
        {"dir", dos::E_ACCES, dos::DE_ACCESS_DENIED},
        {"plain/below", dos::E_NOTDIR, dos::DE_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        dos::clear_error();
        EXPECT_EQ(dos::open_file(name(c.file).c_str(), dos::Share::SHARED), -1) << c.file;
        EXPECT_EQ(dos::g_errno, c.errno_value) << c.file;
        EXPECT_EQ(dos::g_doserrno, c.doserrno_value) << c.file;
    }
    EXPECT_EQ(dos::close_handle(12), -1);
    EXPECT_EQ(dos::g_errno, dos::E_BADF);
    EXPECT_EQ(dos::g_doserrno, dos::DE_INVALID_HANDLE);
}

TEST_F(DosFiles, NamesAreMatchedIgnoringCaseExactNameFirst) {
    ASSERT_EQ(::mkdir(name("Company").c_str(), 0700), 0);
    write_file(name("Company/TmAr01.dat"), "one");
    std::string path;
    ASSERT_TRUE(dos::host_path((directory.path() + "COMPANY\\TMAR01.DAT").c_str(), dos::NameUse::EXISTING, path));
    EXPECT_EQ(path, name("Company/TmAr01.dat"));
    // A new file in an existing directory keeps the name given.
    ASSERT_TRUE(dos::host_path((directory.path() + "company/NEW.DAT").c_str(), dos::NameUse::CREATE, path));
    EXPECT_EQ(path, name("Company/NEW.DAT"));
    // Where the host has both spellings, the exact one wins.
    write_file(name("Company/TMAR01.DAT"), "upper");
    ASSERT_TRUE(dos::host_path(name("Company/TMAR01.DAT").c_str(), dos::NameUse::EXISTING, path));
    EXPECT_EQ(path, name("Company/TMAR01.DAT"));
}

TEST_F(DosFiles, DriveLettersMapThroughTheirSettings) {
    write_file(name("ONC.DAT"), "c");
    std::string path;
    ::unsetenv("TMAR_DRIVE_C");
    EXPECT_FALSE(dos::host_path("C:\\ONC.DAT", dos::NameUse::EXISTING, path));
    EXPECT_EQ(dos::g_doserrno, dos::DE_INVALID_DRIVE);
    ::setenv("TMAR_DRIVE_C", directory.path().c_str(), 1);
    ASSERT_TRUE(dos::host_path("c:\\onc.dat", dos::NameUse::EXISTING, path));
    EXPECT_EQ(path, name("ONC.DAT"));
    ASSERT_TRUE(dos::host_path("C:ONC.DAT", dos::NameUse::EXISTING, path));
    EXPECT_EQ(path, name("ONC.DAT"));
    ::unsetenv("TMAR_DRIVE_C");
}

TEST_F(DosFiles, TheFilePointerMovesAsUnderDos) {
    const int16_t h = dos::create_file(name("POS.DAT").c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos::write_at(h, "abcdef", 6, 0), 6);
    EXPECT_EQ(dos::seek(h, 0, dos::Whence::CURRENT), 6);
    char buffer[4] = {};
    EXPECT_EQ(dos::read_at(h, buffer, 2, 1), 2);
    EXPECT_EQ(dos::seek(h, 0, dos::Whence::CURRENT), 3);
    EXPECT_EQ(dos::read_at(h, buffer, 4, dos::AT_CURRENT_POSITION), 3);  // "def", then the end
    EXPECT_EQ(std::string(buffer, 3), "def");
    EXPECT_EQ(dos::seek(h, -2, dos::Whence::END), 4);
    EXPECT_EQ(dos::seek(h, -10, dos::Whence::CURRENT), -1);
}

TEST_F(DosFiles, CreateTakesTheFileExclusivelyBeforeTruncating) {
    write_file(name("HELD.DAT"), "held");
    const int16_t shared = dos::open_file(name("HELD.DAT").c_str(), dos::Share::SHARED);
    ASSERT_GE(shared, 0);
    EXPECT_EQ(dos::create_file(name("HELD.DAT").c_str()), -1);
    EXPECT_EQ(dos::g_errno, dos::E_ACCES);
    EXPECT_EQ(dos::g_doserrno, dos::DE_SHARING_VIOLATION);
    EXPECT_EQ(dos::delete_file(name("HELD.DAT").c_str()), -1);
    EXPECT_EQ(read_file(name("HELD.DAT")), "held");
    dos::close_handle(shared);
    const int16_t created = dos::create_file(name("HELD.DAT").c_str());
    ASSERT_GE(created, 0);
    EXPECT_EQ(read_file(name("HELD.DAT")), "");
    // What create returns is held exclusively.
    EXPECT_EQ(dos::open_file(name("HELD.DAT").c_str(), dos::Share::SHARED), -1);
}

// The descriptors of this process through which a lock at `start` of the file is held, as the
// kernel lists them in /proc/self/fdinfo ("lock: 1: OFDLCK ADVISORY READ -1 MAJ:MIN:INODE START END").
std::vector<int> descriptors_locking(const std::string& path, long long start) {
    struct stat file;
    if (::stat(path.c_str(), &file) != 0) return {};
    const std::string inode = ":" + std::to_string(file.st_ino) + " " + std::to_string(start) + " ";
    std::vector<int> found;
    DIR* listing = ::opendir("/proc/self/fdinfo");
    while (const dirent* entry = listing == nullptr ? nullptr : ::readdir(listing)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream info(std::string("/proc/self/fdinfo/") + entry->d_name);
        for (std::string line; std::getline(info, line);)
            if (line.compare(0, 5, "lock:") == 0 && line.find(inode) != std::string::npos) found.push_back(std::atoi(entry->d_name));
    }
    if (listing != nullptr) ::closedir(listing);
    return found;
}

int open_descriptors() {
    int count = 0;
    DIR* listing = ::opendir("/proc/self/fd");
    while (const dirent* entry = listing == nullptr ? nullptr : ::readdir(listing))
        if (entry->d_name[0] != '.') ++count;
    if (listing != nullptr) ::closedir(listing);
    return count;
}

// Region locks are held through the handle's own descriptor and its share lock through a
// second open of the file, so that the kernel's list of the file's locks does not write the
// share lock's place at every region lock; a close gives both back.
TEST_F(DosFiles, TheShareLockIsHeldApartFromTheHandlesRegionLocksAndGoesWithTheClose) {
    write_file(name("APART.DAT"), std::string(64, 'x'));
    const long long share_byte = dos::SHARE_LOCK_OFFSET;
    const int descriptors_before = open_descriptors();
    const int16_t opened = dos::open_file(name("APART.DAT").c_str(), dos::Share::SHARED);
    ASSERT_GE(opened, 0);
    ASSERT_EQ(dos::lock_region(opened, 0, 16), 0);
    const std::vector<int> share_holders = descriptors_locking(name("APART.DAT"), share_byte);
    ASSERT_EQ(share_holders.size(), 1u);
    EXPECT_NE(share_holders[0], dos::host_descriptor(opened));
    EXPECT_EQ(descriptors_locking(name("APART.DAT"), 0), std::vector<int>{dos::host_descriptor(opened)});
    dos::close_handle(opened);
    EXPECT_EQ(descriptors_locking(name("APART.DAT"), share_byte), std::vector<int>{});
    EXPECT_EQ(open_descriptors(), descriptors_before);

    // A created file is held the same way, exclusively.
    const int16_t created = dos::create_file(name("APART.DAT").c_str());
    ASSERT_GE(created, 0);
    const std::vector<int> exclusive_holders = descriptors_locking(name("APART.DAT"), share_byte);
    ASSERT_EQ(exclusive_holders.size(), 1u);
    EXPECT_NE(exclusive_holders[0], dos::host_descriptor(created));
    EXPECT_EQ(dos::open_file(name("APART.DAT").c_str(), dos::Share::SHARED), -1);
    dos::reset_handles();
    EXPECT_EQ(open_descriptors(), descriptors_before);
}

TEST_F(DosFiles, RegionLockConflictsAreLockViolations) {
    write_file(name("REGION.DAT"), std::string(64, 'x'));
    const int16_t a = dos::open_file(name("REGION.DAT").c_str(), dos::Share::SHARED);
    const int16_t b = dos::open_file(name("REGION.DAT").c_str(), dos::Share::SHARED);
    ASSERT_EQ(dos::lock_region(a, 10, 5), 0);
    EXPECT_EQ(dos::lock_region(b, 14, 5), -1);
    EXPECT_EQ(dos::g_errno, dos::E_ACCES);
    EXPECT_EQ(dos::g_doserrno, dos::DE_LOCK_VIOLATION);
    char buffer[8];
    EXPECT_EQ(dos::read_at(b, buffer, 8, 8), -1);
    EXPECT_EQ(dos::g_doserrno, dos::DE_LOCK_VIOLATION);
    EXPECT_EQ(dos::read_at(b, buffer, 8, 8, dos::LockCheck::UNCHECKED), 8);
    EXPECT_EQ(dos::read_at(b, buffer, 8, 15), 8);
    // A length of 0 locks nothing: it never reaches the kernel as "to the end of the file".
    EXPECT_EQ(dos::lock_region(b, 30, 0), 0);
    EXPECT_EQ(dos::lock_region(a, 40, 4), 0);
    EXPECT_EQ(dos::unlock_region(a, 10, 5), 0);
    EXPECT_EQ(dos::lock_region(b, 14, 5), 0);
}

TEST_F(DosFiles, AHandleKnowsTheRegionsItHolds) {
    write_file(name("HOLD.DAT"), std::string(64, 'x'));
    const int16_t a = dos::open_file(name("HOLD.DAT").c_str(), dos::Share::SHARED);
    const int16_t b = dos::open_file(name("HOLD.DAT").c_str(), dos::Share::SHARED);
    ASSERT_EQ(dos::lock_region(a, 10, 8), 0);
    EXPECT_TRUE(dos::holds_region(a, 10, 8));
    EXPECT_TRUE(dos::holds_region(a, 12, 2));
    EXPECT_FALSE(dos::holds_region(a, 16, 4));  // runs past the held range
    EXPECT_FALSE(dos::holds_region(b, 10, 8));  // another handle's lock
    // A re-lock succeeds, and the one unlock releases it.
    EXPECT_EQ(dos::lock_region(a, 10, 8), 0);
    EXPECT_EQ(dos::unlock_region(a, 12, 1), 0);
    EXPECT_FALSE(dos::holds_region(a, 10, 8));
    ASSERT_EQ(dos::lock_region_wait(a, 30, 4), 0);
    EXPECT_TRUE(dos::holds_region(a, 30, 4));
    EXPECT_EQ(dos::close_handle(a), 0);
    EXPECT_FALSE(dos::holds_region(a, 30, 4));
    EXPECT_EQ(dos::close_handle(b), 0);
}

// An unlock gives back its range and nothing else: not another region of the handle, and not
// the share lock, wherever that is held.
TEST_F(DosFiles, AnUnlockGivesBackOnlyItsRange) {
    write_file(name("UNLOCK.DAT"), std::string(256, 'u'));
    const int16_t a = dos::open_file(name("UNLOCK.DAT").c_str(), dos::Share::SHARED);
    const int16_t b = dos::open_file(name("UNLOCK.DAT").c_str(), dos::Share::SHARED);
    ASSERT_GE(b, 0);
    ASSERT_EQ(dos::lock_region(a, 0, 16), 0);
    ASSERT_EQ(dos::lock_region(a, 128, 16), 0);
    ASSERT_EQ(dos::unlock_region(a, 0, 16), 0);
    EXPECT_EQ(dos::lock_region(b, 128, 16), -1) << "the other region went with the unlock";
    EXPECT_EQ(dos::lock_region(b, 0, 16), 0);
    ASSERT_EQ(dos::unlock_region(a, 128, 16), 0);
    EXPECT_EQ(dos::lock_region(b, 128, 16), 0);
    ASSERT_EQ(dos::unlock_region(b, 0, 16), 0);
    ASSERT_EQ(dos::unlock_region(b, 128, 16), 0);
    dos::close_handle(b);
    EXPECT_EQ(dos::open_file(name("UNLOCK.DAT").c_str(), dos::Share::EXCLUSIVE), -1) << "a's share lock went";
    EXPECT_EQ(dos::g_doserrno, dos::DE_SHARING_VIOLATION);
}

// Two regions unlocked together give back both and nothing else: the handle's third region
// and its share lock stay, and with the two alone both go at once.
TEST_F(DosFiles, TwoRegionsUnlockedTogetherGoBothAndNothingElse) {
    write_file(name("PAIR.DAT"), std::string(512, 'p'));
    const int16_t a = dos::open_file(name("PAIR.DAT").c_str(), dos::Share::SHARED);
    const int16_t b = dos::open_file(name("PAIR.DAT").c_str(), dos::Share::SHARED);
    ASSERT_GE(b, 0);
    for (int64_t offset : {0, 128, 256}) ASSERT_EQ(dos::lock_region(a, offset, 16), 0);
    ASSERT_EQ(dos::unlock_regions(a, 0, 128, 16), 0);
    EXPECT_FALSE(dos::holds_region(a, 0, 16));
    EXPECT_FALSE(dos::holds_region(a, 128, 16));
    EXPECT_TRUE(dos::holds_region(a, 256, 16));
    EXPECT_EQ(dos::lock_region(b, 256, 16), -1) << "the third region went with the pair";
    EXPECT_EQ(dos::lock_region(b, 0, 16), 0);
    EXPECT_EQ(dos::lock_region(b, 128, 16), 0);
    ASSERT_EQ(dos::unlock_regions(b, 0, 128, 16), 0);
    // The two alone: one unlock of the whole file gives back both, and the share lock stays.
    ASSERT_EQ(dos::unlock_region(a, 256, 16), 0);
    ASSERT_EQ(dos::lock_region(a, 0, 16), 0);
    ASSERT_EQ(dos::lock_region(a, 384, 16), 0);
    ASSERT_EQ(dos::unlock_regions(a, 384, 0, 16), 0);
    EXPECT_TRUE(descriptors_locking(name("PAIR.DAT"), 0).empty());
    EXPECT_TRUE(descriptors_locking(name("PAIR.DAT"), 384).empty());
    EXPECT_EQ(dos::lock_region(b, 384, 16), 0);
    ASSERT_EQ(dos::unlock_region(b, 384, 16), 0);
    dos::close_handle(b);
    EXPECT_EQ(dos::open_file(name("PAIR.DAT").c_str(), dos::Share::EXCLUSIVE), -1) << "a's share lock went";
    dos::close_handle(a);
}

// No other handle can open a file held exclusively, so its region locks are kept in the
// handle's own note: the kernel holds none, and they still answer for the handle as locks.
TEST_F(DosFiles, AFileHeldExclusivelyLocksItsRegionsWithoutTheKernel) {
    write_file(name("ALONE.DAT"), std::string(64, 'a'));
    const int16_t alone = dos::open_file(name("ALONE.DAT").c_str(), dos::Share::EXCLUSIVE);
    ASSERT_GE(alone, 0);
    EXPECT_TRUE(dos::holds_file_exclusively(alone));
    ASSERT_EQ(dos::lock_region(alone, 0, 16), 0);
    EXPECT_TRUE(dos::holds_region(alone, 0, 16));
    EXPECT_EQ(descriptors_locking(name("ALONE.DAT"), 0), std::vector<int>{});
    char buffer[16];
    EXPECT_EQ(dos::read_at(alone, buffer, 16, 0), 16);
    EXPECT_EQ(dos::write_at(alone, "held by its only", 16, 0), 16);
    ASSERT_EQ(dos::unlock_region(alone, 0, 16), 0);
    EXPECT_FALSE(dos::holds_region(alone, 0, 16));
    EXPECT_EQ(dos::open_file(name("ALONE.DAT").c_str(), dos::Share::SHARED), -1) << "the unlock let the file go";
    ASSERT_EQ(dos::lock_region(alone, 32, 8), 0);
    dos::close_handle(alone);

    // Shared, the same file's regions are kernel locks between its handles again.
    const int16_t a = dos::open_file(name("ALONE.DAT").c_str(), dos::Share::SHARED);
    const int16_t b = dos::open_file(name("ALONE.DAT").c_str(), dos::Share::SHARED);
    ASSERT_GE(b, 0);
    EXPECT_FALSE(dos::holds_file_exclusively(a));
    EXPECT_FALSE(dos::holds_region(a, 32, 8)) << "the note outlived the close";
    ASSERT_EQ(dos::lock_region(a, 32, 8), 0);
    EXPECT_EQ(descriptors_locking(name("ALONE.DAT"), 32), std::vector<int>{dos::host_descriptor(a)});
    EXPECT_EQ(dos::lock_region(b, 32, 8), -1);
    EXPECT_EQ(dos::g_doserrno, dos::DE_LOCK_VIOLATION);
    EXPECT_EQ(dos::read_at(b, buffer, 8, 32), -1);

    // A created file is held exclusively too.
    const int16_t created = dos::create_file(name("MADE.DAT").c_str());
    ASSERT_GE(created, 0);
    EXPECT_TRUE(dos::holds_file_exclusively(created));
}

// With no descriptor to spare for a second open, the share lock is held through the handle's
// own, and an unlock of the handle's only region must leave it there.
TEST_F(DosFiles, WithNoDescriptorToSpareTheShareLockSharesTheHandlesAndOutlastsItsUnlocks) {
    write_file(name("SPARE.DAT"), std::string(64, 's'));
    ChildProcess station([&](ChildProcess& self) {
        struct rlimit limit;
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1;
        // Descriptors are numbered lowest free first: below this limit, one more can be had.
        const int next = ::dup(0);
        ::close(next);
        const struct rlimit tight = {static_cast<rlim_t>(next + 1), limit.rlim_max};
        if (::setrlimit(RLIMIT_NOFILE, &tight) != 0) return 2;
        const int16_t h = dos::open_file(name("SPARE.DAT").c_str(), dos::Share::SHARED);
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 3;
        if (h < 0) return 4;
        if (dos::holds_share_lock_apart(h)) return 5;  // the second open was had after all
        if (dos::lock_region(h, 0, 16) != 0 || dos::unlock_region(h, 0, 16) != 0) return 6;
        self.tell_parent();
        self.wait_for_parent();
        return 0;
    });
    ASSERT_TRUE(station.wait_for_child());
    EXPECT_EQ(dos::open_file(name("SPARE.DAT").c_str(), dos::Share::EXCLUSIVE), -1) << "the station's share lock went";
    EXPECT_EQ(dos::g_doserrno, dos::DE_SHARING_VIOLATION);
    station.tell_child();
    EXPECT_EQ(station.wait_for_exit(), 0);
}

TEST_F(DosFiles, AWaitingLockIsGrantedWhenTheHolderLetsGo) {
    write_file(name("WAIT.DAT"), std::string(64, 'w'));
    ChildProcess holder([&](ChildProcess& self) {
        const int16_t h = dos::open_file(name("WAIT.DAT").c_str(), dos::Share::SHARED);
        if (h < 0 || dos::lock_region(h, 0, 16) != 0) return 1;
        self.tell_parent();
        self.wait_for_parent();
        // Holds on for a moment after the parent started waiting, then ends.
        ::usleep(100 * 1000);
        return 0;
    });
    ASSERT_TRUE(holder.wait_for_child());
    const int16_t h = dos::open_file(name("WAIT.DAT").c_str(), dos::Share::SHARED);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos::lock_region(h, 0, 16), -1);
    holder.tell_child();
    EXPECT_EQ(dos::lock_region_wait(h, 0, 16), 0);
    EXPECT_EQ(holder.wait_for_exit(), 0);
    EXPECT_EQ(dos::lock_region_wait(h, 100, 0), 0);
    EXPECT_EQ(dos::lock_region_wait(17, 0, 16), -1);
    EXPECT_EQ(dos::g_errno, dos::E_BADF);
}

}  // namespace
