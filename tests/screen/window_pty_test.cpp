// End to end, in a pseudo-terminal, on both kinds of station made from the installation's
// terminal types: three overlapping windows opened and closed leave the screen as it was,
// cell for cell, and the terminal as it was found.
#include <string>
#include <vector>

#include "support/pty_harness.h"
#include "support/scratch.h"

namespace {

// A terminal type file and the entry in it, both handed to the window_demo program as arguments.
struct Station {
    const char* template_file;
    const char* name;
};

class WindowsEndToEnd : public ::testing::TestWithParam<Station> {};

// Takes rows 0 to 23 and leaves out the last row of the screen. The cells lie row after row, so
// index 165 is row 2, column 5.
std::vector<pty::Cell> application_rows(const pty::TerminalScreen& screen) {
    std::vector<pty::Cell> cells;
    for (int row = 0; row < 24; ++row) {
        for (int column = 0; column < 80; ++column) cells.push_back(screen.cell(row, column));
    }
    return cells;
}

// Each key typed moves the program on one step, and the step's text shows that it got there. The
// screen before the windows is kept and compared with the one after they close.
TEST_P(WindowsEndToEnd, ThreeOverlappingWindowsCloseBackToTheScreenBeneath) {
    tmar_test::ScratchDirectory directory;
    const std::string terminal = std::string(TMAR_SOURCE_DIR) + "/install/terminals/" + GetParam().template_file;
    pty::PtySession session({.arguments = {TMAR_PROGRAMS_DIR "/window_demo", terminal, GetParam().name},
                             .environment = {},
                             .directory = directory.path()});

    ASSERT_TRUE(session.wait_for_text("step 1 background"));
    // The step text can arrive before the rest of the output, so more is read before the cells are
    // copied.
    session.pump(100);
    const std::vector<pty::Cell> before = application_rows(session.screen());
    // Makes sure there is a background to restore; two empty screens would compare equal too.
    EXPECT_EQ(session.row_text(0).substr(0, 5), "abcde");

    session.type("x");
    ASSERT_TRUE(session.wait_for_text("step 2 three windows"));
    session.pump(100);
    EXPECT_TRUE(session.screen().contains("First window"));
    EXPECT_TRUE(session.screen().contains("Second window"));
    EXPECT_TRUE(session.screen().contains("Third window over both"));
    // The frames are boxes of line characters.
    EXPECT_EQ(session.screen().cell(2, 4).character, U'\u250C');
    EXPECT_EQ(session.screen().cell(17, 62).character, U'\u2518');
    // Without this the comparison after closing would also pass if the windows had never changed
    // the screen.
    EXPECT_NE(application_rows(session.screen()), before);

    session.type("x");
    ASSERT_TRUE(session.wait_for_text("step 3 closed"));
    session.pump(100);
    const std::vector<pty::Cell> after = application_rows(session.screen());
    // Stops at the first difference, since one dump shows the whole screen.
    for (size_t i = 0; i < before.size(); ++i) {
        if (after[i] != before[i]) {
            ADD_FAILURE() << "cell " << i / 80 << "," << i % 80 << " differs after closing\n"
                          << session.screen().dump();
            break;
        }
    }

    session.type("x");
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_status(), 0);
    EXPECT_TRUE(session.terminal_modes_restored());
}

INSTANTIATE_TEST_SUITE_P(BothStationKinds, WindowsEndToEnd,
                         ::testing::Values(Station{"ansi-terminal.term", "ANSI TERMINAL"},
                                           Station{"pc-console.term", "PC CONSOLE"}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // station names with their spaces cannot be used.
                             return std::string(info.param.name[0] == 'A' ? "AnsiTerminal" : "PcConsole");
                         });

}  // namespace
