// The writability test of a directory, on real directories.
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/scratch.h"
#include "sys/path.h"

namespace {

std::string test_file_in(const std::string& directory) {
    // Station 0 (no TERMNO in the tests): the number is blank-padded to two characters.
    return directory + "Q2YXTF 0.TMP";
}

TEST(PathWritable, ADirectoryThatTakesFilesAndLeavesNoTestFileBehind) {
    tmar_test::ScratchDirectory directory;
    EXPECT_EQ(ut_path_writable(directory.path().c_str()), 0);
    EXPECT_FALSE(tmar_test::file_exists(test_file_in(directory.path())));
}

TEST(PathWritable, AMissingDirectoryIsNotWritable) {
    tmar_test::ScratchDirectory directory;
    EXPECT_EQ(ut_path_writable((directory.path() + "missing/").c_str()), -1);
}

TEST(PathWritable, AFileWhereTheDirectoryShouldBeIsNotWritable) {
    tmar_test::ScratchDirectory directory;
    tmar_test::write_file(directory.file("plain"), "not a directory");
    EXPECT_EQ(ut_path_writable((directory.path() + "plain/").c_str()), -1);
}

TEST(PathWritable, AReadOnlyDirectoryIsNotWritable) {
    if (geteuid() == 0) GTEST_SKIP() << "the superuser writes anywhere";
    tmar_test::ScratchDirectory directory;
    const std::string locked = directory.path() + "locked/";
    ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
    EXPECT_EQ(ut_path_writable(locked.c_str()), -1);
    chmod(locked.c_str(), 0755);
}

// A directory text too long for the test file's name must not leave a cut name that names a
// file of its own: that file would be truncated and deleted.
TEST(PathWritable, ADirectoryTooLongForTheTestNameTouchesNoFile) {
    tmar_test::ScratchDirectory directory;
    tmar_test::write_file(directory.file("KEEP.DAT"), "kept");
    std::string text = directory.path();
    while (text.size() + 2 + 8 < 255) text += "./";
    text += std::string(255 - 8 - text.size(), '/') + "KEEP.DAT";
    ASSERT_EQ(text.size(), 255u);
    EXPECT_EQ(ut_path_writable(text.c_str()), -1);
    EXPECT_EQ(tmar_test::read_file(directory.file("KEEP.DAT")), "kept");
}

}  // namespace
