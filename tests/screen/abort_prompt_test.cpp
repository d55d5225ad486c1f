// The abort prompt, key by key, on the terminal station.
#include <cstring>
#include <string>

#include "host/program.h"
#include "screen/abort_prompt.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "screen_fixture.h"

namespace {

const std::string PROMPT = "Abort exit, Quit, Product menu, Module menu:.\b";
const std::string ROW_23 = "\x1b[24;01H";
const std::string BLANK_ROW_23 = ROW_23 + std::string(79, ' ');

class AbortPrompt : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ut_scr_select_video();
        ut_scr_reset();
        std::strcpy(g_program.application, "TMAR");
        take_output();
    }
    void TearDown() override {
        std::strcpy(g_program.application, "");
        ScreenTest::TearDown();
    }
    // What the program goes to when the prompt leaves with the key.
    std::string leaves_for(const char* application, const char* keys) {
        std::strcpy(g_program.application, application);
        script_.input = keys;
        script_.consumed = 0;
        try {
            ut_abort_prompt(1);
        } catch (const ProgramEnd&) {
            return ut_prog_next();
        }
        ADD_FAILURE() << "the prompt returned";
        return "";
    }
};

TEST_F(AbortPrompt, AReturnsWithTheWindowDepthAsBefore) {
    ASSERT_EQ(ut_win_open(2, 2, 5, 30, 0), 0);
    ASSERT_EQ(ut_win_open(4, 10, 5, 30, 0), 0);
    take_output();
    script_.input = "a";
    ut_abort_prompt(1);
    EXPECT_EQ(ut_win_depth(), 2);
    // Drawn on the whole screen: row 23, not a row of the window.
    EXPECT_EQ(take_output(), BLANK_ROW_23 + ROW_23 + PROMPT + BLANK_ROW_23);
    script_.input = "A";
    script_.consumed = 0;
    ut_abort_prompt(1);
    EXPECT_EQ(ut_win_depth(), 2);
}

TEST_F(AbortPrompt, AnyOtherKeyRingsTheBellAndAsksAgain) {
    script_.input = "x1a";
    ut_abort_prompt(1);
    const std::string once = BLANK_ROW_23 + ROW_23 + PROMPT + BLANK_ROW_23;
    EXPECT_EQ(take_output(), once + "\a" + once + "\a" + once);
    EXPECT_EQ(script_.consumed, 3u);
}

TEST_F(AbortPrompt, WithoutTheFlagItIsWrittenOnANewLineAtTheCursor) {
    script_.input = "a";
    ut_abort_prompt(0);
    EXPECT_EQ(take_output(), "\r\n" + PROMPT + "\r" + std::string(70, ' ') + "\r");
}

TEST_F(AbortPrompt, PAndMLeaveForTheMenus) {
    EXPECT_EQ(leaves_for("TMAR", "p"), "TMARQ.OVR");
    EXPECT_EQ(leaves_for("TMAR", "zP"), "TMARQ.OVR");
    // The module menu is program 00 of the running application...
    EXPECT_EQ(leaves_for("XYZW", "m"), "XYZW0002.OVR");
    // ...and the product menu when the running application is the product menu's own.
    EXPECT_EQ(leaves_for("MARQ", "M"), "TMARQ.OVR");
}

TEST_F(AbortPrompt, QEndsTheExecutableInOrder) {
    script_.input = "q";
    EXPECT_EXIT(ut_abort_prompt(1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
