// Reads through a handle's mapping of its file: they show what the file holds now, written
// through this handle or another process's; the file grown past the mapping is mapped again;
// beyond the end of the file the read call answers, with its short count. A checked read of a
// handle that reads through its mapping still refuses a range another station holds.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/dos_lock.h"
#include "support/scratch.h"

namespace {

using tmar_test::ChildProcess;
using tmar_test::ScratchDirectory;

class MappedReads : public ::testing::Test {
protected:
    void SetUp() override { dos::reset_handles(); }
    void TearDown() override { dos::reset_handles(); }
    std::string name(const std::string& file) const { return directory.file(file); }
    ScratchDirectory directory;

    static std::string read_mapped(int16_t handle, uint16_t length, int64_t position, int32_t* count = nullptr) {
        std::string bytes(length, '\0');
        const int32_t got = dos::read_at(handle, bytes.data(), length, position, dos::LockCheck::UNCHECKED,
                                         dos::ReadFrom::MAPPING);
        if (count != nullptr) *count = got;
        bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
        return bytes;
    }
};

TEST_F(MappedReads, ShowTheFileAsItIsNowAndFollowItWhenItGrows) {
    const int16_t created = dos::create_file(name("MAPPED.DAT").c_str());
    ASSERT_GE(created, 0);
    ASSERT_EQ(dos::close_handle(created), 0);
    const int16_t h = dos::open_file(name("MAPPED.DAT").c_str(), dos::Share::SHARED);
    ASSERT_GE(h, 0);
    ASSERT_EQ(dos::write_at(h, std::string(5000, 'a').data(), 5000, 0), 5000);
    EXPECT_EQ(read_mapped(h, 3, 4000), "aaa");
    EXPECT_EQ(dos::seek(h, 0, dos::Whence::CURRENT), 4003);  // the DOS file pointer moves as for a read

    // Another process writes into the mapped range and past the end of the file.
    ChildProcess other([this](ChildProcess&) {
        const int16_t mine = dos::open_file(name("MAPPED.DAT").c_str(), dos::Share::SHARED);
        if (mine < 0) return 1;
        if (dos::write_at(mine, "bbb", 3, 4000) != 3) return 2;
        return dos::write_at(mine, std::string(9000, 'c').data(), 9000, 5000) == 9000 ? 0 : 3;
    });
    ASSERT_EQ(other.wait_for_exit(), 0);
    EXPECT_EQ(read_mapped(h, 3, 4000), "bbb");
    EXPECT_EQ(read_mapped(h, 4, 13996), "cccc");  // beyond the first mapping

    int32_t count = 0;
    EXPECT_EQ(read_mapped(h, 10, 13995, &count), "ccccc");  // the end of the file: a short read
    EXPECT_EQ(count, 5);
    EXPECT_EQ(read_mapped(h, 10, 20000, &count), "");
    EXPECT_EQ(count, 0);
}

TEST_F(MappedReads, ANewHandleOnTheSameNumberReadsItsOwnFile) {
    int16_t h = dos::create_file(name("FIRST.DAT").c_str());
    ASSERT_GE(h, 0);
    ASSERT_EQ(dos::write_at(h, "first", 5, 0), 5);
    EXPECT_EQ(read_mapped(h, 5, 0), "first");
    ASSERT_EQ(dos::close_handle(h), 0);
    const int16_t again = dos::create_file(name("SECOND.DAT").c_str());
    ASSERT_EQ(again, h);
    ASSERT_EQ(dos::write_at(again, "second", 6, 0), 6);
    EXPECT_EQ(read_mapped(again, 6, 0), "second");
}

TEST_F(MappedReads, ACheckedReadOfARangeAnotherStationHoldsIsRefused) {
    const int16_t created = dos::create_file(name("HELD.DAT").c_str());
    ASSERT_GE(created, 0);
    ASSERT_EQ(dos::close_handle(created), 0);
    const int16_t h = dos::open_file(name("HELD.DAT").c_str(), dos::Share::SHARED);
    ASSERT_GE(h, 0);
    dos::read_through_mapping(h);
    ASSERT_EQ(dos::write_at(h, "record one", 10, 0), 10);
    char bytes[10] = {};
    ASSERT_EQ(dos::read_at(h, bytes, 10, 0), 10);

    ChildProcess other([this](ChildProcess& self) {
        const int16_t mine = dos::open_file(name("HELD.DAT").c_str(), dos::Share::SHARED);
        if (mine < 0 || dos::lock_region(mine, 0, 10) != 0 || dos::write_at(mine, "record two", 10, 0) != 10) return 1;
        self.tell_parent();
        self.wait_for_parent();
        return dos::unlock_region(mine, 0, 10) == 0 ? 0 : 2;
    });
    ASSERT_TRUE(other.wait_for_child());
    EXPECT_EQ(dos::read_at(h, bytes, 10, 0), -1);
    EXPECT_EQ(dos::g_doserrno, dos::DE_LOCK_VIOLATION);
    other.tell_child();
    ASSERT_EQ(other.wait_for_exit(), 0);
    ASSERT_EQ(dos::read_at(h, bytes, 10, 0), 10);
    EXPECT_EQ(std::string(bytes, 10), "record two");
}

}  // namespace
