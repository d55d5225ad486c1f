// A menu jump to a program whose executable is not installed: the loader cannot start it, so
// the station comes back to the menu it jumped from, says which file is missing, waits for
// Return, and goes on working from there. Programs 30 and 50 belong to executables 05 and
// 06, which the demo installation lacks.
#include <gtest/gtest.h>

#include <string>

#include "support/demo_installation.h"

namespace {

constexpr char MODULE_MENU_PROMPT[] = "Select- Quit,#:";
constexpr char WAIT_FOR_RETURN[] = "Please Enter RTN To Continue:";

struct Jump {
    const char* keys;
    const char* missing;
};
const Jump JUMPS[] = {{"P30", "TMAR0502.EXE"}, {"P50", "TMAR0602.EXE"}};

// Stations 5 (PC CONSOLE) and 22 (ANSI TERMINAL).
class MissingProgram : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ASSERT_EQ(demo_.build(), ""); }

    // Types the jump and waits for the station to be back at a screen showing `screen_line`,
    // with the message on its message row and the wait for Return; Return then gives the
    // menu's prompt back without the message.
    void jump_and_come_back(pty::PtySession& session, const Jump& jump, const std::string& screen_line,
                            const std::string& prompt) {
        session.type(std::string(jump.keys) + "\r");
        const std::string message = std::string("That program is not installed: ") + jump.missing;
        ASSERT_TRUE(session.wait_for_text(message)) << jump.keys;
        ASSERT_TRUE(session.wait_for_text(WAIT_FOR_RETURN)) << jump.keys;
        EXPECT_NE(session.row_text(23).find(message), std::string::npos) << session.row_text(23);
        EXPECT_TRUE(session.screen().contains(screen_line)) << jump.keys << "\n" << session.screen().dump();
        session.type("\r");
        ASSERT_TRUE(session.wait_for_text(prompt)) << jump.keys;
        ASSERT_TRUE(session.wait_for_text_gone(message)) << jump.keys;
        EXPECT_FALSE(session.exited());
    }

    tmar_test::DemoInstallation demo_;
};

TEST_P(MissingProgram, TheModuleMenuSaysSoAndGoesOn) {
    pty::PtySession session(demo_.station(GetParam(), "01/15/2027"));
    ASSERT_TRUE(session.wait_for_text(MODULE_MENU_PROMPT));
    for (const Jump& jump : JUMPS)
        ASSERT_NO_FATAL_FAILURE(jump_and_come_back(session, jump, "17  Post Charges", MODULE_MENU_PROMPT));
    // A following choice works, in another executable through the loader too.
    ASSERT_NO_FATAL_FAILURE(tmar_test::choose_program(session, "21  Quick Edit Values"));
    ASSERT_TRUE(session.wait_for_text("Ver.TMAR21"));
    ASSERT_TRUE(session.wait_for_text("Turn Sure Off"));
    session.type("Q\r");
    ASSERT_TRUE(session.wait_for_text(MODULE_MENU_PROMPT));
    ASSERT_NO_FATAL_FAILURE(tmar_test::leave_module_menu(session));
    EXPECT_EQ(session.exit_status(), 0) << session.output();
    EXPECT_TRUE(session.terminal_modes_restored());
    EXPECT_EQ(session.output().find("TMARQC"), std::string::npos) << "the loader ended to the shell";
}

TEST_P(MissingProgram, AProgramsOwnMenuComesBackToThatProgram) {
    pty::PtySession session(demo_.station(GetParam(), "01/15/2027"));
    ASSERT_NO_FATAL_FAILURE(tmar_test::choose_program(session, "17  Post Charges"));
    ASSERT_TRUE(session.wait_for_text("Post Invoices"));
    ASSERT_NO_FATAL_FAILURE(jump_and_come_back(session, JUMPS[0], "Ver.TMAR17", "Post Invoices"));
    // Program 17 goes on: Quit leads to the module menu as ever.
    session.type("Q\r");
    ASSERT_TRUE(session.wait_for_text(MODULE_MENU_PROMPT));
    ASSERT_NO_FATAL_FAILURE(tmar_test::leave_module_menu(session));
    EXPECT_EQ(session.exit_status(), 0) << session.output();
    EXPECT_TRUE(session.terminal_modes_restored());
}

INSTANTIATE_TEST_SUITE_P(BothKinds, MissingProgram, ::testing::Values(5, 22));

}  // namespace
