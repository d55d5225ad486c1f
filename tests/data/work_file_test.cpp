/*
 * Checks how a station's work file is named, created, written and deleted. SetUp writes a company
 * with its dictionary and works out the bare file name for this station; the tests then compare
 * the names, file contents and messages that the work file functions produce. The failure cases
 * take away or change what the name and the file depend on: the dictionary, its work directory
 * entry and the directory itself.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include "admin/config_writer.h"
#include "data/work_file.h"
#include "data_fixture.h"
#include "sys/service.h"

namespace data_test {
namespace {

class WorkFileTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        build_company(customer_dictionary(), 2);
        char name[32];
        // The station number is padded to two digits: station 3 would give TMAR03WK.DAT.
        std::snprintf(name, sizeof name, "TMAR%02dWK.DAT", ut_service(SVC_STATION, {}));
        bare_ = name;
    }
    std::string contents(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string bare_;
};

TEST_F(WorkFileTest, TheNameIsTheDictionarysWorkDirectoryAndTheStation) {
    char name[WORK_NAME_SIZE];
    ASSERT_EQ(ut_work_name(name), 0);
    EXPECT_EQ(std::string(name), directory_ + bare_);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(WorkFileTest, CreateWritesTheFirstRecordAndLeavesTheFileOpen) {
    int16_t handle = -1;
    ASSERT_EQ(ut_work_create("FIRST-RECORD", 12, &handle), 0);
    ASSERT_GE(handle, 0);
    char more[] = "SECOND";
    // The text must land right behind the first 12 bytes, which shows that create leaves the file
    // positioned after its first record.
    EXPECT_EQ(ut_service(SVC_WRITE, {.buffer = more, .record = -1, .length = 6, .handle = handle}), SR_OK);
    EXPECT_EQ(ut_service(SVC_CLOSE, {.handle = handle}), SR_OK);
    EXPECT_EQ(contents(path(bare_)), "FIRST-RECORDSECOND");

    // If the old content were kept, the shorter text would leave "AGAIN-RECORDSECOND".
    ASSERT_EQ(ut_work_create("AGAIN", 5, &handle), 0);  // an existing work file is emptied
    ut_service(SVC_CLOSE, {.handle = handle});
    EXPECT_EQ(contents(path(bare_)), "AGAIN");

    EXPECT_EQ(ut_work_delete(), 0);
    EXPECT_FALSE(std::filesystem::exists(path(bare_)));
    EXPECT_EQ(ut_work_delete(), 0);  // nothing to delete is no failure
    EXPECT_TRUE(messages_.empty());
}

TEST_F(WorkFileTest, WithoutADictionaryNoWorkFileCanBeMade) {
    std::filesystem::remove(path("TMAR01FR.DAT"));
    char name[WORK_NAME_SIZE];
    EXPECT_EQ(ut_work_name(name), SR_NOT_FOUND);
    // Even on failure the buffer holds the bare name, without a directory.
    EXPECT_EQ(std::string(name), bare_);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].location, 96);
    EXPECT_EQ(messages_[0].number, SR_NOT_FOUND);
    EXPECT_EQ(messages_[0].text, "TMAR01FR.DAT");
    clear_messages();
    int16_t handle = -1;
    EXPECT_EQ(ut_work_create("X", 1, &handle), SR_NOT_FOUND);
    // A failed create leaves the caller's handle as it was.
    EXPECT_EQ(handle, -1);
}

TEST_F(WorkFileTest, AFailedCreateIsReportedAndLeavesNoFile) {
    // The path table now points to a directory that does not exist, so the name can be formed but
    // the file cannot be made.
    admin::write_path_table(path("UTPATHTB.DAT"), {directory_ + "missing/"});
    int16_t handle = -1;
    EXPECT_NE(ut_work_create("X", 1, &handle), 0);
    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(messages_.back().location, 96);
    EXPECT_EQ(messages_.back().text, bare_);
    EXPECT_FALSE(std::filesystem::exists(directory_ + "missing/" + bare_));
}

TEST_F(WorkFileTest, ADictionaryWithoutAWorkDirectoryGivesNoName) {
    data_files::DictionarySpec dictionary = customer_dictionary();
    dictionary.work_file_path = 0;
    ASSERT_TRUE(data_files::write_dictionary(path("TMAR01FR.DAT"), dictionary));
    char name[WORK_NAME_SIZE];
    // A dictionary that was read but names no work directory gives -1, unlike the SR_NOT_FOUND of
    // a missing dictionary.
    EXPECT_EQ(ut_work_name(name), -1);
}

}  // namespace
}  // namespace data_test
