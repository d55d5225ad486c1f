// Ctrl-\ and Ctrl-Z typed while a station hands over to the other executable (TMAR0202 to
// TMAR0302 through the loader) are keys of the program started, never SIGQUIT or a stop: the
// terminal stays raw between the two programs, and the shell gets its modes back at the end,
// also when the loader cannot start the executable. The station's directory holds a
// TMARQC.EXE that notes it was started, waits a moment (the hand-over made long enough to type
// into) and then runs the real loader, which the host looks for there first.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/demo_installation.h"
#include "support/scratch.h"

namespace {

using tmar_test::file_exists;
using tmar_test::write_file;

const std::string PRODUCT = TMAR_PRODUCT_DIR;

// Stations 13 (PC CONSOLE) and 30 (ANSI TERMINAL) are used by no other test: a station's
// start-up writes a test file named by its number into the product's directory.
class HandOverKeys : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_EQ(demo_.build(), "");
        started_ = demo_.file("loader-started");
    }

    // TMAR0202 started on `program` with APROGS naming `programs`, a directory without the
    // loader.
    pty::PtyOptions without_loader(const std::string& programs, const std::string& program) const {
        pty::PtyOptions options = demo_.station(GetParam(), "01/15/2027");
        for (std::string& entry : options.environment)
            if (entry.rfind("APROGS=", 0) == 0) entry = "APROGS=" + programs + "/";
        options.arguments = {PRODUCT + "/TMAR0202", program};
        return options;
    }

    // The slow loader; `executable` replaces the executable's name it was given when not "".
    void write_slow_loader(const std::string& executable = "") const {
        const std::string loader = demo_.file("TMARQC.EXE");
        write_file(loader, "#!/bin/sh\n: > '" + started_ + "'\nsleep 0.4\nexec '" + PRODUCT + "/TMARQC' " +
                               (executable.empty() ? "\"$1\"" : executable) + " \"$2\"\n");
        ASSERT_EQ(chmod(loader.c_str(), 0755), 0);
    }

    // Waits (up to 10 s) until the station runs the loader.
    ::testing::AssertionResult wait_for_loader() const {
        for (int tries = 0; tries < 1000; ++tries) {
            if (file_exists(started_)) return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return ::testing::AssertionFailure() << "the station never started the loader";
    }

    tmar_test::DemoInstallation demo_;
    std::string started_;
};

TEST_P(HandOverKeys, QuitAndStopKeysTypedDuringTheHandOverAreKeysOfTheProgramStarted) {
    ASSERT_NO_FATAL_FAILURE(write_slow_loader());
    pty::PtySession session(demo_.station(GetParam(), "01/15/2027"));
    // The station came to the module menu through the loader too.
    ASSERT_TRUE(session.wait_for_text("21  Quick Edit Values"));
    std::remove(started_.c_str());
    ASSERT_NO_FATAL_FAILURE(tmar_test::choose_program(session, "21  Quick Edit Values"));
    ASSERT_TRUE(wait_for_loader());
    EXPECT_TRUE(session.terminal_in_raw_mode()) << "the terminal went back to its normal mode for the hand-over";
    session.send_bytes("\x1c\x1a");
    // Ctrl-\ is a key the prompt refuses; Ctrl-Z brings up the abort prompt.
    ASSERT_TRUE(session.wait_for_text("Abort exit, Quit, Product menu, Module menu:"));
    session.type("A");
    ASSERT_TRUE(session.wait_for_text("Turn Sure Off"));
    EXPECT_FALSE(session.exited());
    std::remove(started_.c_str());
    session.type("Q\r");
    ASSERT_TRUE(session.wait_for_text("21  Quick Edit Values"));
    ASSERT_NO_FATAL_FAILURE(tmar_test::leave_module_menu(session));
    EXPECT_EQ(session.exit_status(), 0) << session.output();
    EXPECT_TRUE(session.terminal_modes_restored());
    EXPECT_FALSE(session.screen().alternate_screen()) << "the shell's own screen is back";
}

TEST_P(HandOverKeys, ALoaderThatCannotStartTheExecutableGivesTheShellItsTerminalBack) {
    // The station's first hand-over, to the module menu, is the one that fails.
    ASSERT_NO_FATAL_FAILURE(write_slow_loader("TMAR0902.EXE"));
    pty::PtySession session(demo_.station(GetParam(), "01/15/2027"));
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_status(), 1);
    EXPECT_NE(session.output().find("TMARQC: cannot start TMAR0902.EXE"), std::string::npos) << session.output();
    EXPECT_TRUE(session.terminal_modes_restored());
    EXPECT_FALSE(session.screen().alternate_screen()) << "the shell's own screen is back";
}

TEST_P(HandOverKeys, NoLoaderAnywhereGivesTheShellItsTerminalBack) {
    // The station's own starts of the loader fail: it says so, goes to the product menu, whose
    // hand-over fails too, and ends.
    pty::PtySession session(without_loader(demo_.directory(), "TMAR2102.OVR"));
    ASSERT_TRUE(session.wait_for_text("Touch any key to continue:"));
    session.type("x");
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_status(), 0) << session.output();
    EXPECT_TRUE(session.terminal_modes_restored());
    EXPECT_FALSE(session.screen().alternate_screen()) << "the shell's own screen is back";
    // The reason stands there: the product menu could not be started.
    EXPECT_TRUE(session.screen().contains("Error in loading overlay -TMARQ.OVR")) << session.screen().dump();
    EXPECT_TRUE(session.screen().contains(" status -1.")) << session.screen().dump();
}

// Two failed hand-overs in a row: each error line stands above its own wait for a key, on
// the PC screen as on a terminal (a key read once took the cursor back to where the screen's
// writer had last written, and the second error line overwrote the first wait).
TEST_P(HandOverKeys, EachFailedHandOverKeepsItsLinesInTurn) {
    tmar_test::ScratchDirectory no_programs;
    pty::PtySession session(without_loader(no_programs.path(), "TMAR1702.OVR"));
    ASSERT_TRUE(session.wait_for_text("Post Invoices"));
    session.type("Q\r");
    ASSERT_TRUE(session.wait_for_text("Touch any key to continue:"));
    session.type("x");
    const auto two_waits = [](const pty::TerminalScreen& screen) {
        int waits = 0;
        for (const std::string& row : screen.text()) waits += row.rfind("Touch any key to continue:", 0) == 0 ? 1 : 0;
        return waits == 2;
    };
    ASSERT_TRUE(session.wait_for(two_waits, "two waits for a key")) << session.screen().dump();
    std::vector<std::string> lines;
    for (const std::string& row : session.screen().text())
        if (row.rfind("Error in loading overlay", 0) == 0 || row.rfind("Touch any key", 0) == 0) lines.push_back(row.substr(0, 5));
    EXPECT_EQ(lines, (std::vector<std::string>{"Error", "Touch", "Error", "Touch"})) << session.screen().dump();
    session.type("x");
    ASSERT_TRUE(session.wait_exit());
}

INSTANTIATE_TEST_SUITE_P(BothKinds, HandOverKeys, ::testing::Values(13, 30));

}  // namespace
