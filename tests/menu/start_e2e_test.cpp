// A program started on a configured station, as the operator sees it in a terminal: the
// heading, the company line and the menu; a protected program that asks for its code.
#include <gtest/gtest.h>

#include "support/config_fixture.h"
#include "support/pty_harness.h"

namespace {

// The child process reads its set-up from files, so the installation and the company record must
// be written before a session starts.
class StartEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        fixture::write_installation(dir);
        admin::CompanyEntry company{"01", "Harbor Point Distributing Co.", "Receivables 2", {}, {}};
        company.program_paths.fill(1);
        // Entry 3 protects program 03, which is why TMAR0302.OVR asks for this code in the tests
        // below while the module menu opens without one.
        company.codes[3] = 4321;
        admin::write_company_file(dir.file("TMAR01DS.DAT"), company);
    }

    // Station 1 is an ANSI terminal.
    pty::PtyOptions options(const std::string& program_name = "") const {
        // TERMNO must stay the last environment entry: tests that need another station overwrite
        // the back of the list.
        pty::PtyOptions o{.arguments = {TMAR_PROGRAMS_DIR "/start_program"},
                          .environment = {"AUSER=" + dir.prefix(), "AFILES=" + dir.prefix(), "TERMNO=1"},
                          .directory = dir.prefix()};
        // Without a name the program gets no argument and starts at the module menu.
        if (!program_name.empty()) o.arguments.push_back(program_name);
        return o;
    }

    fixture::TempDir dir;
};

TEST_F(StartEndToEnd, ModuleMenuShowsHeadingCompanyAndMenu) {
    pty::PtySession session(options());
    // The child draws in its own time, so a test waits for the prompt, the last thing needed,
    // before it reads any row.
    ASSERT_TRUE(session.wait_for_text("Select- Quit,Post,Reports:"));
    std::string heading = session.row_text(0);
    EXPECT_EQ(heading.substr(0, 13), "Receivables 2");
    // The title is centred: (80 - 16) / 2 = 32. The version text next to it has 25 characters from
    // column 55 and so ends at the last column.
    EXPECT_EQ(heading.substr(32, 16), "Receivables Menu");
    EXPECT_EQ(heading.substr(55, 25), "Ver.TMAR00:02.02 03/15/91");
    EXPECT_NE(session.row_text(1).find(" 01-Harbor Point Distributing Co. "), std::string::npos);
    // The rule of row 21 is drawn with line characters; the hint stands at column 5.
    std::string hint;
    // Read cell by cell, because line characters take several bytes in a row's text and byte
    // offsets would no longer be columns.
    for (int column = 5; column < 12; ++column) hint += static_cast<char>(session.screen().cell(21, column).character);
    EXPECT_EQ(hint, "F1=Help");
    session.type("r\r");
    ASSERT_TRUE(session.wait_for_text("Chosen:2"));
    EXPECT_EQ(session.row_text(22).substr(0, 17), "Reports Selected.");
    // The started program waits for one more key after showing the choice, and then ends.
    session.type("x");
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_status(), 0);
    EXPECT_TRUE(session.terminal_modes_restored());
}

TEST_F(StartEndToEnd, PcConsoleStationShowsTheSameScreen) {
    pty::PtyOptions o = options();
    // Replaces TERMNO=1 at the end of the list; the expectations match those of the ANSI station.
    o.environment.back() = "TERMNO=2";
    pty::PtySession session(o);
    ASSERT_TRUE(session.wait_for_text("Select- Quit,Post,Reports:"));
    EXPECT_EQ(session.row_text(0).substr(32, 16), "Receivables Menu");
    EXPECT_EQ(session.row_text(0).substr(55, 25), "Ver.TMAR00:02.02 03/15/91");
    EXPECT_NE(session.row_text(1).find(" 01-Harbor Point Distributing Co. "), std::string::npos);
    session.type("p\r");
    ASSERT_TRUE(session.wait_for_text("Chosen:1"));
    EXPECT_EQ(session.row_text(22).substr(0, 14), "Post Selected.");
    session.type("x");
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_status(), 0);
    EXPECT_TRUE(session.terminal_modes_restored());
}

TEST_F(StartEndToEnd, ProtectedProgramAsksForTheCodeBlind) {
    pty::PtySession session(options("TMAR0302.OVR"));
    ASSERT_TRUE(session.wait_for_text("Enter Company 01's Authorization For Program TMAR03:"));
    session.type("4321");
    // Waiting for all four X's ensures that the whole code has been echoed before the row is
    // searched for its digits.
    ASSERT_TRUE(session.wait_for_text("XXXX"));
    EXPECT_EQ(session.screen().row_text(22).find("4321"), std::string::npos);
    session.type("\r");
    ASSERT_TRUE(session.wait_for_text("Select- Quit,Post Invoices,Returned Check:"));
    // Centred like the module menu's title: (80 - 12) / 2 = 34.
    EXPECT_EQ(session.row_text(0).substr(34, 12), "Post Charges");
    // In this menu Quit returns 0 to the program instead of jumping to another one.
    session.type("q\r");
    ASSERT_TRUE(session.wait_for_text("Chosen:0"));
    session.type("x");
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_status(), 0);
}

TEST_F(StartEndToEnd, WrongCodeGoesToTheModuleMenu) {
    pty::PtySession session(options("TMAR0302.OVR"));
    ASSERT_TRUE(session.wait_for_text("Authorization For Program TMAR03:"));
    // Has the right length but differs from the stored 4321, so the refusal comes from the
    // comparison and not from the form of the entry.
    session.type("1234\r");
    // The refusal stays until the operator has read it; then the module menu draws.
    ASSERT_TRUE(session.wait_for_text("Please Enter RTN To Continue:"));
    // Checked before Return is typed, since the module menu then takes the screen.
    EXPECT_TRUE(session.screen().contains("Authorization refused"));
    session.type("\r");
    ASSERT_TRUE(session.wait_for_text("Select- Quit,Post,Reports:"));
    EXPECT_EQ(session.row_text(0).substr(32, 16), "Receivables Menu");
    session.type("r\r");
    ASSERT_TRUE(session.wait_for_text("Chosen:2"));
    session.type("x");
    ASSERT_TRUE(session.wait_exit());
}

TEST_F(StartEndToEnd, UndefinedStationIsSentToTheStationSetUp) {
    pty::PtyOptions o = options();
    o.environment.back() = "TERMNO=31";
    pty::PtySession session(o);
    // The station set-up program lives in another executable; with no loader here the
    // hand-over fails and says which program it was, without any message before it.
    ASSERT_TRUE(session.wait_for_text("Error in loading overlay -UTIL0202.OVR"));
    // Searches everything the program has sent, not just the present screen, so a message already
    // overwritten would be found as well.
    EXPECT_EQ(session.output().find("Press Press RTN"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(StartEndToEnd, LockedConfigurationWaitsUntilQuit) {
    // Takes the lock before the program starts and keeps it to the end of the test, so the program
    // can leave only because of the Q, not because the file came free.
    fixture::ExclusiveHolder holder(dir.file("UTCONFIG.DAT"));
    pty::PtySession session(options());
    ASSERT_TRUE(session.wait_for_text("file is locked. Another station may be"));
    EXPECT_TRUE(session.wait_for_text("Press 'Q' to Quit"));
    session.type("x");
    // Gives the program time to act on the "x"; without the pause the next check could pass before
    // the key was even read.
    session.pump(200);
    EXPECT_FALSE(session.exited());
    // The capital letter is what the prompt names, and it ends the program normally with status 0.
    session.type("Q");
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_status(), 0);
    EXPECT_TRUE(session.terminal_modes_restored());
}

}  // namespace
