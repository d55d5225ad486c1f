// One process a station number: the real executables on a demo installation, a second start
// on a signed-on number refused, the number free again the moment its holder is killed, and
// the administrator's list of who is signed on.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/demo_installation.h"

namespace {

using tmar_test::read_file;

const std::string PRODUCT = TMAR_PRODUCT_DIR;

// Two stations of the demo, and a third for a start outside any installation.
constexpr int STATION = 17;
constexpr int OTHER_STATION = 18;
constexpr int STATION_OUTSIDE = 19;

class StationSignOn : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(demo_.build(), ""); }

    pty::PtyOptions station(int number, const std::string& executable = "TMAR0202") const {
        return demo_.station(number, "01/15/2027", {executable});
    }

    std::string stations() const {
        const tmar_test::ToolRun listed = demo_.run_tool("stations " + demo_.directory());
        EXPECT_TRUE(listed.succeeded);
        return listed.printed;
    }

    tmar_test::DemoInstallation demo_;
};

TEST_F(StationSignOn, ASecondProcessOnASignedOnNumberIsRefusedUntilTheFirstDies) {
    EXPECT_NE(stations().find("No station is signed on"), std::string::npos);

    pty::PtySession first(station(STATION));
    ASSERT_TRUE(first.wait_for_text("Post Service Charges"));  // the module menu, after the hand-over

    pty::PtySession second(station(STATION, "TMAR0302"));
    ASSERT_TRUE(second.wait_exit());  // at once, waiting for no key
    EXPECT_EQ(second.exit_status(), 1);
    // The refusal stands on the shell's own screen, where the operator can still read it.
    EXPECT_FALSE(second.screen().alternate_screen());
    EXPECT_TRUE(second.screen().contains("Station 17 is already signed on at this installation")) << second.screen().dump();
    EXPECT_TRUE(second.terminal_modes_restored());

    // Signed on across the hand-over from TMAR0202 to the module menu's executable: the list
    // names the program it shows now.
    const std::string listed = stations();
    EXPECT_NE(listed.find("     17  "), std::string::npos) << listed;
    EXPECT_NE(listed.find("TMAR00"), std::string::npos) << listed;

    first.send_signal(SIGKILL);
    ASSERT_TRUE(first.wait_exit());
    EXPECT_NE(stations().find("No station is signed on"), std::string::npos);

    pty::PtySession again(station(STATION));
    EXPECT_TRUE(again.wait_for_text("Post Service Charges"));
}

TEST_F(StationSignOn, TheListShowsEachStationWithTheProgramItRuns) {
    pty::PtySession menu(station(STATION));
    ASSERT_TRUE(menu.wait_for_text("Post Service Charges"));
    pty::PtySession posting(station(OTHER_STATION));
    ASSERT_TRUE(posting.wait_for_text("Post Service Charges"));
    posting.type("17\r");
    ASSERT_TRUE(posting.wait_for_text("Invoices"));

    const std::string listed = stations();
    const size_t at_menu = listed.find("     17  "), in_program = listed.find("     18  ");
    ASSERT_NE(at_menu, std::string::npos) << listed;
    ASSERT_NE(in_program, std::string::npos) << listed;
    EXPECT_EQ(listed.substr(at_menu, listed.find('\n', at_menu) - at_menu).find("TMAR00") != std::string::npos, true) << listed;
    EXPECT_EQ(listed.substr(in_program, listed.find('\n', in_program) - in_program).find("TMAR17") != std::string::npos, true)
        << listed;
}

}  // namespace

namespace {

TEST_F(StationSignOn, FatalEndsAndRefusalsAreWrittenToTheErrorLog) {
    pty::PtySession first(station(STATION));
    ASSERT_TRUE(first.wait_for_text("Post Service Charges"));
    pty::PtySession refused(station(STATION));
    ASSERT_TRUE(refused.wait_exit());
    first.send_signal(SIGTERM);
    ASSERT_TRUE(first.wait_exit());
    EXPECT_EQ(first.exit_status(), 255);

    const std::string log = read_file(demo_.file("TMARERR.LOG"));
    const size_t refusal = log.find("station 17 program  process ");
    ASSERT_NE(refusal, std::string::npos) << log;
    EXPECT_NE(log.find("Station 17 is already signed on", refusal), std::string::npos) << log;
    EXPECT_NE(log.find("station 17 program TMAR00 process "), std::string::npos) << log;
    EXPECT_NE(log.find(": signal 15 caught: the station ended\n"), std::string::npos) << log;
}

TEST(Executables, AnswerHelpAndVersionOnStandardOutputBeforeStarting) {
    tmar_test::ScratchDirectory scratch;
    for (const char* executable : {"TMAR0202", "TMAR0302"}) {
        for (const char* question : {"--help", "--version"}) {
            const std::string out = scratch.file("out.txt");
            const int status = std::system(("cd " + scratch.path() + " && env -u APROGS -u TERMNO " + PRODUCT + "/" + executable +
                                            " " + question + " >" + out + " 2>&1 </dev/null").c_str());
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << executable << " " << question;
            const std::string text = read_file(out);
            EXPECT_EQ(text.rfind(std::string(question) == "--help" ? "usage: " : executable, 0), 0u) << text;
            EXPECT_NE(text.find(std::string(question) == "--help" ? "TERMNO" : TMAR_RELEASE), std::string::npos) << text;
        }
    }
}

}  // namespace

namespace {

// The refusals of the start-up checks print their lines and end with status 0, waiting for
// no key; the lines stay on the shell's own screen.
TEST(Executables, ARefusedStartEndsAtOnceAndLeavesItsReasonOnTheShellsScreen) {
    tmar_test::ScratchDirectory empty;
    for (const char* kind : {"0", "16"}) {
        pty::PtySession station({.arguments = {PRODUCT + "/TMAR0202"},
                                 .environment = {"APROGS=" + PRODUCT + "/", std::string("TERMNO=") + kind,
                                                 "AUSER=" + empty.path() + "/missing/"},
                                 .directory = empty.path()});
        ASSERT_TRUE(station.wait_exit()) << kind;
        EXPECT_EQ(station.exit_status(), 0) << kind;
        EXPECT_FALSE(station.screen().alternate_screen()) << kind;
        EXPECT_TRUE(station.screen().contains("Invalid Environment Variable \"AUSER\".")) << station.screen().dump();
        EXPECT_TRUE(station.screen().contains("Exiting to Operating System.")) << station.screen().dump();
        EXPECT_TRUE(station.terminal_modes_restored()) << kind;
    }
}

TEST(Executables, StartedOutsideAnInstallationSayWhereToStartAndFail) {
    tmar_test::ScratchDirectory empty;
    pty::PtySession station({.arguments = {PRODUCT + "/TMAR0202"},
                             .environment = {"APROGS=" + PRODUCT + "/", "TERMNO=" + std::to_string(STATION_OUTSIDE)},
                             .directory = empty.path()});
    ASSERT_TRUE(station.wait_exit());
    EXPECT_EQ(station.exit_status(), 1);
    EXPECT_FALSE(station.screen().alternate_screen());
    EXPECT_TRUE(station.screen().contains("This directory is not an installation")) << station.screen().dump();
    EXPECT_TRUE(station.terminal_modes_restored());
}

}  // namespace
