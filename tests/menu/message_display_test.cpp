// Messages on a station whose screen is set up: the message line on row 23.
#include <gtest/gtest.h>

#include "config/fixture.h"
#include "menu/heading.h"
#include "menu/message.h"
#include "menu/pc_screen.h"

namespace {

class MessageDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture::write_installation(dir);
        fixture::be_program(17);
        ut_scr_heading(HEADING_DRAW);
        ut_msg_wait();
    }
    fixture::TempDir dir;
    fixture::PcScreen screen;
};

TEST_F(MessageDisplayTest, MessageLineOnRow23InTheErrorAttribute) {
    EXPECT_EQ(ut_msg_show(102, 34, "TMAR0106.DAT"), 34);
    std::string text = "Invalid record number %s";
    EXPECT_EQ(screen.row(23).substr(0, 79), "TMAR17:02.02:102/34E-" + text + std::string(58 - text.size(), ' '));
    EXPECT_EQ(screen.attribute(23, 0), 0x4f);
}

TEST_F(MessageDisplayTest, SecondMessageLeavesTheFirstOnTheScreen) {
    ut_msg_show(102, 34, "");
    ut_msg_show(9, 5, "");
    EXPECT_EQ(screen.row(23).substr(0, 21), "TMAR17:02.02:102/34E-");
}

}  // namespace
