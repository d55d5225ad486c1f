// The road an operator takes on the demo installation: TMAR0202 started on a station hands
// over through the loader to the module menu; Quit leaves through the product menu to the
// shell; an undefined station is set up first. The installation is built by tmar-admin from
// the demo sources, as the demo command builds it.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/demo_installation.h"

namespace {

namespace fs = std::filesystem;


class Demo : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(demo_.build(), ""); }

    pty::PtyOptions station(int number) const { return demo_.station(number, "12/22/2026"); }

    tmar_test::DemoInstallation demo_;
};

TEST_F(Demo, TheModuleMenuListsItsProgramsAndQuitLeavesThroughTheProductMenu) {
    pty::PtySession session(station(0));
    ASSERT_TRUE(session.wait_for_text("17  Post Charges"));
    for (const char* program : {"18  Post Payments", "19  Post Service Charges", "20  Post/Clear Budgets",
                                "21  Quick Edit Values", "22  Change Values", "23  Charge Summary"})
        EXPECT_TRUE(session.wait_for_text(program)) << program;
    EXPECT_TRUE(session.wait_for_text("Accounts Receivable"));
    EXPECT_TRUE(session.wait_for_text("Harbor Point Distributing Co."));
    EXPECT_TRUE(session.wait_for_text("Select- Quit,#:"));

    session.type("Q\r");
    ASSERT_TRUE(session.wait_for_text("Product Menu"));
    ASSERT_TRUE(session.wait_for_text("Select- Quit,Receivables,Exit:"));
    session.type("E\r");
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_status(), 0);
    EXPECT_TRUE(session.terminal_modes_restored());
}

TEST_F(Demo, AnUndefinedStationIsSetUpAndThenGoesOn) {
    pty::PtySession session(station(31));
    ASSERT_TRUE(session.wait_for_text("station 31 has no terminal type yet"));
    ASSERT_TRUE(session.wait_for_text("2  ANSI TERMINAL"));
    session.type("2\r");
    ASSERT_TRUE(session.wait_for_text("17  Post Charges"));
    ASSERT_NO_FATAL_FAILURE(tmar_test::leave_module_menu(session));

    // The station keeps its terminal type and the working date set from the clock.
    std::string config = tmar_test::read_file(demo_.file("UTCONFIG.DAT"));
    ASSERT_GE(config.size(), 33u * 810);
    std::string record = config.substr(32 * 810, 810);
    EXPECT_EQ(std::string(record.c_str()), "ANSI TERMINAL");
    EXPECT_EQ(std::string(record.c_str() + 786), "12.22.26");
}

}  // namespace
