// Finding and composing numbered messages, seen through the observer that takes the place of
// the screen in tests; the cache and fatal records in child processes, since the cache is
// loaded once per executable run.
#include "menu/message.h"

#include <gtest/gtest.h>

#include "support/config_fixture.h"
#include "sys/station_record.h"

namespace {

using fixture::MessageLog;

class MessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture::write_installation(dir);
        fixture::be_program(17);
    }
    fixture::TempDir dir;
};

TEST_F(MessageTest, MessageLineNamesProgramVersionLocationNumberAndType) {
    MessageLog log;
    EXPECT_EQ(ut_msg_show(102, 34, "TMAR0106.DAT"), 34);
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].location, 102);
    EXPECT_EQ(log.shown[0].number, 34);
    EXPECT_EQ(log.texts[0], "TMAR0106.DAT");
    // The record text is shown with its argument, padded to 58 characters.
    std::string text = "Invalid record number TMAR0106.DAT";
    EXPECT_EQ(log.shown[0].line, "TMAR17:02.02:102/34E-" + text + std::string(58 - text.size(), ' '));
}

TEST_F(MessageTest, ShortVersionTextIsRightJustifiedInFiveColumns) {
    std::strcpy(g_program.version, "2.2");
    g_program.program = 5;
    MessageLog log;
    ut_msg_show(7, 5);
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].line.substr(0, 18), "TMAR05:  2.2:7/5E-");
}

TEST_F(MessageTest, SecondMessageBeforeTheOperatorAnswersIsHeldBack) {
    MessageLog log;
    EXPECT_EQ(ut_msg_show(1, 34, ""), 34);
    EXPECT_EQ(ut_msg_show(2, 5, ""), 5);
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].number, 34);
    // The wait for Return clears the message line; the next message is shown again.
    ut_msg_wait();
    ut_msg_show(3, 5, "");
    ASSERT_EQ(log.shown.size(), 2u);
    EXPECT_EQ(log.shown[1].number, 5);
}

TEST_F(MessageTest, NumberZeroShowsNothing) {
    MessageLog log;
    EXPECT_EQ(ut_msg_show(1, 0, "x"), 0);
    EXPECT_TRUE(log.shown.empty());
}

std::string fallback_line(const std::string& prefix) {
    std::string text = "Please refer to manual for error description.";
    return prefix + text + std::string(58 - text.size(), ' ');
}

TEST_F(MessageTest, MissingMessageFileShowsTheManualText) {
    std::filesystem::remove(dir.file("UTMESSAG.DAT"));
    MessageLog log;
    EXPECT_EQ(ut_msg_show(65, 1, "TMAR01DS.DAT"), 1);
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].line, fallback_line("TMAR17:02.02:65/1-"));
    // The fallback waits for Return, which clears the message line.
    ut_msg_show(65, 2, "");
    EXPECT_EQ(log.shown.size(), 2u);
}

TEST_F(MessageTest, NumbersTheFileDoesNotHoldShowTheManualText) {
    MessageLog log;
    struct Case {
        int16_t number;
        const char* why;
    };
    // 414 lies beyond the last message (413); a negative number is never a record.
    for (Case c : {Case{414, "beyond the last"}, Case{-3, "negative"}}) {
        ut_msg_show(9, c.number, "");
        ASSERT_FALSE(log.shown.empty()) << c.why;
        EXPECT_NE(log.shown.back().line.find("Please refer to manual"), std::string::npos) << c.why;
    }
    EXPECT_EQ(log.shown.size(), 2u);
}

TEST_F(MessageTest, FileShorterThanItsHeaderSaysShowsTheManualText) {
    std::vector<uint8_t> file = fixture::read_file(dir.file("UTMESSAG.DAT"));
    file.resize(100 * MESSAGE_RECORD_SIZE);  // cut before message 413
    std::ofstream(dir.file("UTMESSAG.DAT"), std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    MessageLog log;
    ut_msg_show(21, 413, "");
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_NE(log.shown[0].line.find("Please refer to manual"), std::string::npos);
}

TEST_F(MessageTest, TruncatedHeaderShowsTheManualText) {
    fixture::write_file(dir.file("UTMESSAG.DAT"), "short");
    MessageLog log;
    ut_msg_show(21, 5, "");
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_NE(log.shown[0].line.find("Please refer to manual"), std::string::npos);
}

TEST_F(MessageTest, FatalRecordEndsTheExecutableWithStatusZeroAfterShowingIt) {
    std::string marker = dir.file("shown");
    int status = fixture::run_in_child([&] {
        ut_msg_set_observer([&](const ShownMessage& message) { fixture::write_file(marker, message.line); });
        ut_msg_show(4, 90, "");
        return 3;  // not reached: the fatal record ends the executable
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fixture::read_text(marker).substr(0, 30), "TMAR17:02.02:4/90F-Installatio");
}

TEST_F(MessageTest, CachedMessageIsShownWhenTheFileIsGone) {
    int status = fixture::run_in_child([&] {
        ut_msg_load_cache();
        std::filesystem::remove(dir.file("UTMESSAG.DAT"));
        MessageLog log;
        ut_msg_show(44, 62, "");
        if (log.shown.size() != 1) return 1;
        if (log.shown[0].line.find("Invalid entry, please try again") == std::string::npos) return 2;
        // Only the preloaded message comes from the cache.
        ut_msg_wait();
        ut_msg_show(44, 34, "");
        if (log.shown.size() != 2 || log.shown[1].line.find("Please refer to manual") == std::string::npos) return 3;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(MessageTest, CacheStaysEmptyWhenTheFileCannotBeOpenedAtStart) {
    int status = fixture::run_in_child([&] {
        std::filesystem::rename(dir.file("UTMESSAG.DAT"), dir.file("SAVED.DAT"));
        ut_msg_load_cache();
        MessageLog log;
        ut_msg_show(44, 62, "");
        if (log.shown.size() != 1 || log.shown[0].line.find("Please refer to manual") == std::string::npos) return 1;
        // Loaded once per run: the empty cache is kept, and messages come from the file.
        std::filesystem::rename(dir.file("SAVED.DAT"), dir.file("UTMESSAG.DAT"));
        ut_msg_load_cache();
        std::filesystem::remove(dir.file("UTMESSAG.DAT"));
        ut_msg_show(44, 62, "");
        if (log.shown.size() != 2 || log.shown[1].line.find("Please refer to manual") == std::string::npos) return 2;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
