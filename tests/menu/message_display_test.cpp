// Messages on a station whose screen is set up: the message line on row 23.
#include <gtest/gtest.h>

#include "menu/heading.h"
#include "menu/message.h"
#include "menu/pc_screen.h"
#include "screen/window.h"
#include "support/config_fixture.h"
#include "sys/memory.h"

namespace {

// Members are built before SetUp runs, so the emulated screen and its station record are in place
// when the heading is drawn.
class MessageDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture::write_installation(dir);
        fixture::be_program(17);
        ut_scr_heading(HEADING_DRAW);
        // While the message line is taken, a further message is held back. The flag isn't part of
        // the fixture, so it is cleared here to keep one test from silencing the next.
        ut_scr_set_message_line(false);
    }
    fixture::TempDir dir;
    fixture::PcScreen screen;
};

TEST_F(MessageDisplayTest, MessageLineOnRow23InTheErrorAttribute) {
    EXPECT_EQ(ut_msg_show(102, 34, "TMAR0106.DAT"), 34);
    std::string text = "Invalid record number TMAR0106.DAT";
    // The prefix is 21 characters and the text field 58, which makes 79 of the row's 80 columns.
    // The text here has 34 characters, so 24 blanks follow it.
    EXPECT_EQ(screen.row(23).substr(0, 79), "TMAR17:02.02:102/34E-" + text + std::string(58 - text.size(), ' '));
    EXPECT_EQ(screen.attribute(23, 0), 0x4f);
}

TEST_F(MessageDisplayTest, ALineLongerThanTheRowIsCutAndTheScreenStays) {
    ut_scr_printf_at(22, 0, 0, "row twenty-two");
    ut_msg_show(12345, 34, "");  // a long location code: 81 characters
    // The prefix grows to 23 characters, and 23 + 58 = 81, so one padding blank is lost: 23 + 22
    // characters of text + 35 blanks = 80.
    EXPECT_EQ(screen.row(23), "TMAR17:02.02:12345/34E-Invalid record number " + std::string(35, ' '));
    EXPECT_EQ(screen.row(22).substr(0, 14), "row twenty-two");
    // Had the 81st character scrolled the screen, this rule would have moved up to row 0 and the
    // text of row 22 to row 21.
    EXPECT_EQ(screen.row(1).substr(0, 10), std::string(10, '\xc4'));
}

TEST_F(MessageDisplayTest, AConversionWithoutItsTextIsLeftOut) {
    ut_msg_show(5, 1);  // "File or directory not found %s", no text
    // The three blanks after "found" show that padding follows directly where the argument would
    // have stood.
    EXPECT_EQ(screen.row(23).substr(0, 48), "TMAR17:02.02:5/1E-File or directory not found   ");
}

TEST_F(MessageDisplayTest, SecondMessageLeavesTheFirstOnTheScreen) {
    ut_msg_show(102, 34, "");
    ut_msg_show(9, 5, "");
    EXPECT_EQ(screen.row(23).substr(0, 21), "TMAR17:02.02:102/34E-");
}

}  // namespace

namespace {

// The rows of the screen seen at the first key read, joined.
std::string first_screen() {
    // Fails with an exception if no key was read. The line break between rows keeps a search from
    // matching across two of them.
    std::string all;
    for (const std::string& row : fixture::PcScreen::seen().at(0)) all += row + "\n";
    return all;
}

TEST_F(MessageDisplayTest, WindowMessageWithContinuationLinesAndFooter) {
    screen.type_when_asked("\r");
    ut_msg_show(60, 31, "TMAR0106.DAT");
    // One key read means one kept screen: the window as it stood while waiting for the operator.
    ASSERT_EQ(fixture::PcScreen::seen().size(), 1u);
    const std::vector<std::string>& box = fixture::PcScreen::seen()[0];
    // Three text lines, the rule and the footer, then the prompt row, framed from row 7
    // (10 - 6 / 2) at column 9.
    EXPECT_EQ(box[7].substr(9, 62), "\xda" + std::string(60, '\xc4') + "\xbf");
    EXPECT_EQ(box[8].substr(10, 26), "File is full: TMAR0106.DAT");
    EXPECT_EQ(box[9].substr(10, 23), "No record can be added.");
    EXPECT_EQ(box[10].substr(10, 28), "Make room in the file first.");
    EXPECT_EQ(box[11].substr(10, 60), std::string(60, '\xc4'));
    // Both numbers are set right in three columns, which gives " 60/ 31E"; the footer fills the
    // inner width of 60 exactly.
    EXPECT_EQ(box[12].substr(10, 60), "Message Number: 60/ 31E:   Program:TMAR17:    Version:02.02:");
    EXPECT_EQ(box[13].substr(43, 26), "Touch any key to continue:");
    EXPECT_EQ(box[14].substr(14, 16), "F1=Standard Keys");
    // The key closed the window: what lay beneath is back, and the message line is taken.
    EXPECT_EQ(screen.row(10), std::string(80, ' '));
    // The flag stays set although the window is gone, so a following message would still be held
    // back until it is cleared.
    EXPECT_TRUE(ut_scr_message_line());
    EXPECT_EQ(ut_win_depth(), 0);
}

TEST_F(MessageDisplayTest, WindowMessageFallsBackToRow23WithoutMemory) {
    // Uses up the memory in large pieces, then in small ones, so that no remnant is left from
    // which the window could be made.
    while (ut_mem_alloc(1000) != nullptr) {
    }
    while (ut_mem_alloc(6) != nullptr) {
    }
    ut_msg_show(60, 31, "TMAR0106.DAT");
    EXPECT_EQ(screen.row(23).substr(0, 47), "TMAR17:02.02:60/31E-File is full: TMAR0106.DAT ");
    EXPECT_TRUE(ut_scr_message_line());
    // The pieces taken above were not kept, so they can't be freed one by one; the reset gives the
    // memory back for later tests.
    ut_mem_reset();
}

TEST_F(MessageDisplayTest, OpenWindowTakesEveryMessageIntoAWindow) {
    // Message 34 goes to row 23 in the tests above; an open window alone is what sends it into a
    // window here.
    ut_win_open(5, 5, 6, 30, 0);
    screen.type_when_asked("\r");
    ut_msg_show(102, 34, "TMAR0106.DAT");
    EXPECT_NE(first_screen().find("Invalid record number TMAR0106.DAT"), std::string::npos) << first_screen();
    EXPECT_NE(first_screen().find("Message Number:102/ 34E:"), std::string::npos) << first_screen();
    // The message closed its own window and left the one opened by the test.
    EXPECT_EQ(ut_win_depth(), 1);
    ut_win_close();
    EXPECT_EQ(screen.row(23), std::string(80, ' '));
}

TEST_F(MessageDisplayTest, WaitForReturnClearsTheMessageLine) {
    ut_msg_show(102, 34, "");
    // Set up only now, because showing this message reads no key. The "x" shows that a key other
    // than Return ends the wait too.
    screen.type_when_asked("x");
    EXPECT_EQ(ut_msg_wait(), 0);
    EXPECT_EQ(fixture::PcScreen::seen().at(0)[22].substr(0, 29), "Please Enter RTN To Continue:");
    EXPECT_EQ(fixture::PcScreen::seen().at(0)[23].substr(0, 21), "TMAR17:02.02:102/34E-");
    EXPECT_EQ(screen.row(22), std::string(80, ' '));
    EXPECT_EQ(screen.row(23), std::string(80, ' '));
    EXPECT_FALSE(ut_scr_message_line());
}

TEST_F(MessageDisplayTest, Confirmation) {
    struct Case {
        const char* keys;
        int16_t expected;
    };
    // Upper and lower case both answer. An "x" brings message 62 and the question again, and the
    // "y" after it gives 1.
    for (Case c : {Case{"y\r", 1}, Case{"N\r", 0}, Case{"x\ry\r", 1}}) {
        // Cleared in every round, so that a message from an earlier one can't hold back the one
        // expected here.
        ut_scr_set_message_line(false);
        screen.type(c.keys);
        fixture::MessageLog log;
        EXPECT_EQ(ut_msg_confirm(), c.expected) << c.keys;
        EXPECT_EQ(log.shown.size(), c.keys[0] == 'x' ? 1u : 0u) << c.keys;
        if (!log.shown.empty()) {
            EXPECT_EQ(log.shown[0].location, 44);
            EXPECT_EQ(log.shown[0].number, 62);
        }
        // The question is blanked once answered.
        EXPECT_EQ(screen.row(22).substr(60, 20), std::string(20, ' ')) << c.keys;
    }
}

}  // namespace
