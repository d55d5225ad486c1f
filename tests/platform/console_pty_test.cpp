// The console of a running program, seen through a pseudo-terminal: both kinds of station draw
// and read keys, and the terminal is back in its normal mode however the program ends.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/pty_harness.h"

namespace {

// A fresh directory for one test, removed with its contents by the destructor, so also when a
// failed assertion leaves the test early.
struct TempDirectory {
    TempDirectory() {
        // An array rather than a pointer to a literal, because mkdtemp writes the chosen name over
        // the X's.
        char pattern[] = "/tmp/tmar-console-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDirectory() { std::filesystem::remove_all(path); }
    std::string path;
};

// Options for the demo program, whose argument picks the kind of station. The terminal size is
// left at the harness's default; tests that need another size build the options themselves.
pty::PtyOptions demo(const std::string& kind, const std::string& directory,
                     std::vector<std::string> environment = {}) {
    return {.arguments = {TMAR_PROGRAMS_DIR "/console_demo", kind},
            .environment = std::move(environment),
            .directory = directory};
}

// The directory belongs to the fixture and the sessions are local to the test bodies, so a session
// is gone before its working directory is removed.
class ConsolePtyTest : public ::testing::Test {
protected:
    TempDirectory directory_;
};

TEST_F(ConsolePtyTest, TerminalKindDrawsLineCharactersAsBoxes) {
    pty::PtySession session(demo("terminal", directory_.path));
    ASSERT_TRUE(session.wait_for_text("Ready"));
    EXPECT_EQ(session.row_text(0), "Console demo terminal");
    EXPECT_TRUE(session.screen().cell(0, 0).attributes.bold);
    // The box corners and lines arrive as Unicode characters. Row text comes without trailing
    // blanks, so whole rows can be compared without padding.
    EXPECT_EQ(session.row_text(2), "  \u250C\u2500\u2500\u2500\u2510");
    EXPECT_EQ(session.row_text(3), "  \u2502   \u2502");
    EXPECT_EQ(session.row_text(4), "  \u2514\u2500\u2500\u2500\u2518");
    // Checked while the program runs; otherwise the restored modes at the end would prove nothing,
    // as they might never have changed.
    EXPECT_TRUE(session.terminal_in_raw_mode());
    session.type("q");
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_status(), 0);
    EXPECT_TRUE(session.terminal_modes_restored());
}

TEST_F(ConsolePtyTest, TerminalKindDecodesKeysAsThePcScreenDoes) {
    pty::PtySession session(demo("terminal", directory_.path));
    ASSERT_TRUE(session.wait_for_text("Ready"));
    struct Case {
        const char* key;
        const char* shown;
    };
    // Keys that stand for a character give one byte, such as 0D for Enter; the others give 00 and
    // then the PC scan code, such as 48 for Up.
    const Case cases[] = {{"Ctrl-C", "key 03"},    {"Ctrl-Z", "key 1A"}, {"Up", "key 00 48"},
                          {"Backspace", "key 08"}, {"Enter", "key 0D"},  {"PgDn", "key 00 51"},
                          {"Esc", "key 1B"}};
    for (const Case& c : cases) {
        // Keys go one at a time, each waiting for its line, so a wrong code is reported against
        // the key that caused it.
        session.press(c.key);
        EXPECT_TRUE(session.wait_for_text(c.shown)) << c.key;
    }
    EXPECT_TRUE(session.screen().cell(10, 0).attributes.reverse);
    session.type("q");
    ASSERT_TRUE(session.wait_exit());
    EXPECT_TRUE(session.terminal_modes_restored());
}

TEST_F(ConsolePtyTest, PcScreenShowsColoursFromAttributeBytes) {
    pty::PtySession session(demo("video", directory_.path));
    ASSERT_TRUE(session.wait_for_text("Ready"));
    EXPECT_TRUE(session.screen().alternate_screen());
    EXPECT_EQ(session.row_text(0), "Console demo video");
    // In a PC attribute byte the high digit is the ground and the low digit the character: 1F is
    // bright white on blue, 0E yellow on black.
    EXPECT_EQ(session.screen().cell(0, 0).pc_attribute(), 0x1F);
    EXPECT_EQ(session.screen().cell(2, 2).pc_attribute(), 0x0E);
    EXPECT_EQ(session.screen().cell(6, 0).pc_attribute(), 0x07);
    EXPECT_EQ(session.row_text(2), "  \u250C\u2500\u2500\u2500\u2510");
    EXPECT_EQ(session.row_text(20), "Teletype line");
    // The cursor stands where the BIOS cursor is: after the teletype's CR LF.
    EXPECT_EQ(session.screen().cursor_row(), 21);
    EXPECT_EQ(session.screen().cursor_column(), 0);
    session.type("q");
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_status(), 0);
    EXPECT_FALSE(session.screen().alternate_screen()) << "the terminal's own screen is back";
    // A cursor left hidden would stay so in the shell, so its state belongs to what the program
    // must give back.
    EXPECT_TRUE(session.screen().cursor_visible());
    EXPECT_TRUE(session.terminal_modes_restored());
}

TEST_F(ConsolePtyTest, PcScreenDecodesKeysIntoPcCodes) {
    pty::PtySession session(demo("video", directory_.path));
    ASSERT_TRUE(session.wait_for_text("Ready"));
    struct Case {
        const char* key;
        const char* shown;
    };
    const Case cases[] = {
        {"F1", "key 00 3B"},     {"F6", "key 00 40"},     {"F10", "key 00 44"}, {"Up", "key 00 48"},
        {"Down", "key 00 50"},   {"Left", "key 00 4B"},   {"Right", "key 00 4D"}, {"Insert", "key 00 52"},
        {"Delete", "key 00 53"}, {"Home", "key 00 47"},   {"End", "key 00 4F"}, {"PgUp", "key 00 49"},
        {"PgDn", "key 00 51"},   {"Backspace", "key 08"}, {"Esc", "key 1B"},    {"Ctrl-C", "key 03"},
        {"Ctrl-Z", "key 1A"},    {"Tab", "key 09"},       {"Enter", "key 0D"},
    };
    for (const Case& c : cases) {
        session.press(c.key);
        // Compares the whole row instead of searching it: after "key 00 51" the shorter "key 08"
        // must also have blanked the rest of the longer line.
        EXPECT_TRUE(session.wait_for([&](const pty::TerminalScreen& screen) { return screen.row_text(10) == c.shown; },
                                     c.shown))
            << c.key;
        EXPECT_EQ(session.screen().cell(10, 0).pc_attribute(), 0x70);
    }
    // Escape with a digit in one go (Alt-2 on most terminals) is F2.
    session.type("\x1b" "2");
    // Function keys count up from F1 at 3B, which puts F2 at 3C.
    EXPECT_TRUE(session.wait_for_text("key 00 3C"));
    session.type("q");
    ASSERT_TRUE(session.wait_exit());
}

TEST_F(ConsolePtyTest, EscapeDelayDecidesWhetherEscapeStandsAlone) {
    // With a long delay, Escape and then a digit typed a little later are still a function key;
    // with the default one the same Escape is the Escape key by then.
    pty::PtySession slow(demo("video", directory_.path, {"ESCDELAY=2000"}));
    // ESCDELAY is in milliseconds, so the pause of 150 below falls well inside the 2000 allowed
    // here.
    ASSERT_TRUE(slow.wait_for_text("Ready"));
    slow.send_bytes("\x1b");
    slow.pump(150);
    slow.type("7");
    // The Escape was still open when the digit came, so the two together are F7: 3B + 6 = 41 in
    // hexadecimal.
    EXPECT_TRUE(slow.wait_for_text("key 00 41"));
    slow.type("q");
    ASSERT_TRUE(slow.wait_exit());

    pty::PtySession normal(demo("video", directory_.path));
    ASSERT_TRUE(normal.wait_for_text("Ready"));
    normal.send_bytes("\x1b");
    normal.pump(150);
    // The Escape must be reported before the 7 is typed, which shows that the delay ran out by
    // itself and not because another key arrived.
    EXPECT_TRUE(normal.wait_for_text("key 1B"));
    normal.type("7");
    // 37 is the plain character 7, so the digit was not joined to the Escape before it.
    EXPECT_TRUE(normal.wait_for_text("key 37"));
    normal.type("q");
    ASSERT_TRUE(normal.wait_exit());
}

TEST_F(ConsolePtyTest, PcScreenIsDrawnAgainInFullAfterResize) {
    pty::PtySession session(demo("video", directory_.path));
    ASSERT_TRUE(session.wait_for_text("Ready"));
    // Lets the rest of the first drawing arrive, so that it isn't counted as output sent after the
    // resize.
    session.pump(100);
    // The title is already on the screen, so looking there would prove nothing; searching the
    // output from this point finds only what was sent again.
    const size_t before = session.output().size();
    session.resize(43, 132);
    // The sequence that clears the whole display: the repaint starts from nothing and doesn't rely
    // on what the resized terminal still shows.
    EXPECT_TRUE(session.wait_for_output("\x1b[2J", before));
    EXPECT_TRUE(session.wait_for_output("Console demo video", before)) << "the unchanged title was sent again";
    session.press("F1");
    ASSERT_TRUE(session.wait_for_text("key 00 3B"));
    session.type("q");
    ASSERT_TRUE(session.wait_exit());
}

TEST_F(ConsolePtyTest, NoColorShowsAttributesAsBoldAndReverse) {
    pty::PtySession session(demo("video", directory_.path, {"NO_COLOR=1"}));
    ASSERT_TRUE(session.wait_for_text("Ready"));
    const pty::Cell& title = session.screen().cell(0, 0);  // 1Fh: bright white on blue, a region
    EXPECT_EQ(title.attributes.foreground, pty::DEFAULT_COLOUR);
    EXPECT_EQ(title.attributes.background, pty::DEFAULT_COLOUR);
    // Bright letters alone don't make a cell bold here: on the blue ground 1F stays plain, while
    // 0E on black turns bold and the light ground of 70 turns into reverse.
    EXPECT_FALSE(title.attributes.bold);
    EXPECT_FALSE(title.attributes.reverse);
    EXPECT_TRUE(session.screen().cell(2, 2).attributes.bold);  // 0Eh: yellow on black
    const pty::Cell& ready = session.screen().cell(6, 0);  // 07h: normal
    EXPECT_FALSE(ready.attributes.bold);
    EXPECT_FALSE(ready.attributes.reverse);
    session.press("F1");
    ASSERT_TRUE(session.wait_for_text("key 00 3B"));
    EXPECT_TRUE(session.screen().cell(10, 0).attributes.reverse);  // 70h: a light ground
    session.type("q");
    ASSERT_TRUE(session.wait_exit());
}

TEST_F(ConsolePtyTest, NoColorSetButEmptyKeepsTheColours) {
    // By the NO_COLOR convention an empty value counts as not set, so a check for the variable's
    // mere presence would wrongly drop the colours.
    pty::PtySession session(demo("video", directory_.path, {"NO_COLOR="}));
    ASSERT_TRUE(session.wait_for_text("Ready"));
    EXPECT_EQ(session.screen().cell(0, 0).pc_attribute(), 0x1F);
    session.type("q");
    ASSERT_TRUE(session.wait_exit());
}

TEST_F(ConsolePtyTest, BothKindsDrawOnTheAlternateScreenAndGiveTheShellsScreenBack) {
    // Each kind gets a session of its own, and the kind is added to the failure texts because both
    // rounds share the same lines.
    for (const char* kind : {"terminal", "video"}) {
        pty::PtySession session(demo(kind, directory_.path));
        ASSERT_TRUE(session.wait_for_text("Ready")) << kind;
        EXPECT_TRUE(session.screen().alternate_screen()) << kind;
        session.type("q");
        ASSERT_TRUE(session.wait_exit()) << kind;
        EXPECT_FALSE(session.screen().alternate_screen()) << kind;
        EXPECT_FALSE(session.screen().contains("Ready")) << kind << ": the shell's screen as it was";
    }
}

TEST_F(ConsolePtyTest, TerminalKindIsToldToRedrawOnResizeAndCtrlL) {
    pty::PtySession session(demo("terminal", directory_.path));
    ASSERT_TRUE(session.wait_for_text("Ready"));
    session.resize(30, 100);
    // The demo counts its redraws, so 1 after the resize and 2 after Ctrl-L show that each event
    // asked for exactly one.
    EXPECT_TRUE(session.wait_for_text("redrawn 1"));
    session.press("Ctrl-L");
    EXPECT_TRUE(session.wait_for_text("redrawn 2"));
    session.type("q");
    ASSERT_TRUE(session.wait_exit());
}

TEST_F(ConsolePtyTest, PcScreenIsDrawnAgainOnCtrlL) {
    pty::PtySession session(demo("video", directory_.path));
    ASSERT_TRUE(session.wait_for_text("Ready"));
    session.pump(100);
    // Marks the end of the first drawing, as in the resize test, so that the title can be found
    // only if it is sent again.
    const size_t before = session.output().size();
    session.press("Ctrl-L");
    EXPECT_TRUE(session.wait_for_output("Console demo video", before)) << "drawn again in full";
    // A key after the repaint shows that the program still reads input.
    session.press("F1");
    ASSERT_TRUE(session.wait_for_text("key 00 3B")) << "Ctrl-L is no key";
    session.type("q");
    ASSERT_TRUE(session.wait_exit());
}

TEST_F(ConsolePtyTest, ATerminalTooSmallSaysSoAndWaitsForAResize) {
    for (const char* kind : {"terminal", "video"}) {
        // The options are written out because the size has to be given: 20 rows by 60 columns, too
        // small both ways. The notice names the columns first, hence 60x20.
        pty::PtySession session({.arguments = {TMAR_PROGRAMS_DIR "/console_demo", kind},
                                 .environment = {},
                                 .directory = directory_.path,
                                 .rows = 20,
                                 .columns = 60});
        ASSERT_TRUE(session.wait_for_text("the terminal is 60x20; this program needs 80x24")) << kind;
        EXPECT_FALSE(session.screen().contains("Ready")) << kind << ": nothing drawn off the screen";
        session.type("a");  // not taken: the operator cannot see what it would act on
        // Leaves time for the key to be handled wrongly; an immediate check would pass whatever
        // the program did.
        session.pump(100);
        // 61 is the code of the "a" typed above.
        EXPECT_FALSE(session.screen().contains("key 61")) << kind;
        // Rows come first in this call. 25 by 80 meets the required 80x24, and the program goes on
        // without being started again.
        session.resize(25, 80);
        ASSERT_TRUE(session.wait_for_text("Ready")) << kind;
        EXPECT_FALSE(session.screen().contains("this program needs")) << kind;
        session.press("F1");
        EXPECT_TRUE(session.wait_for_text("key 00 3B")) << kind;
        session.type("q");
        ASSERT_TRUE(session.wait_exit()) << kind;
    }
}

TEST_F(ConsolePtyTest, MonochromeAdapterShowsBrightUnderlineAndReverse) {
    // Only a monochrome adapter: the program's colour request falls back to it.
    pty::PtySession session(demo("video", directory_.path, {"TMAR_VIDEO_ADAPTERS=mono"}));
    ASSERT_TRUE(session.wait_for_text("Ready"));
    // The same 1F that stays plain under NO_COLOR is bold on this adapter, where the blue ground
    // has no meaning and only the brightness is shown.
    const pty::Cell& title = session.screen().cell(0, 0);  // 1Fh: bright
    EXPECT_EQ(title.attributes.foreground, pty::DEFAULT_COLOUR);
    EXPECT_TRUE(title.attributes.bold);
    EXPECT_FALSE(title.attributes.reverse);
    session.press("F1");
    ASSERT_TRUE(session.wait_for_text("key 00 3B"));
    EXPECT_TRUE(session.screen().cell(10, 0).attributes.reverse);  // 70h
    session.type("q");
    ASSERT_TRUE(session.wait_exit());
}

TEST_F(ConsolePtyTest, TerminalIsRestoredAfterSigterm) {
    for (const char* kind : {"terminal", "video"}) {
        pty::PtySession session(demo(kind, directory_.path));
        ASSERT_TRUE(session.wait_for_text("Ready")) << kind;
        // Makes sure there is something to restore before the signal is sent.
        EXPECT_TRUE(session.terminal_in_raw_mode()) << kind;
        session.send_signal(SIGTERM);
        ASSERT_TRUE(session.wait_exit()) << kind;
        // An ordinary exit status rather than death by the signal: the program catches SIGTERM and
        // so can put the terminal back first.
        EXPECT_EQ(session.exit_status(), 255) << kind;
        EXPECT_TRUE(session.terminal_modes_restored()) << kind;
        EXPECT_FALSE(session.screen().alternate_screen()) << kind;
    }
}

TEST_F(ConsolePtyTest, ExecKeepsThePcScreenUpAndTheNextProgramSetsTheTerminalUpAgain) {
    pty::PtySession session(demo("video", directory_.path));
    ASSERT_TRUE(session.wait_for_text("Console demo video"));
    ASSERT_TRUE(session.screen().alternate_screen());
    // In the demo "x" starts the terminal kind in place of the running program, within the same
    // session and terminal.
    session.type("x");
    ASSERT_TRUE(session.wait_for_text("Console demo terminal"));
    EXPECT_TRUE(session.terminal_in_raw_mode()) << "the started program has the terminal in raw mode";
    // No flash of the shell's screen between the two programs: the PC screen stayed up.
    EXPECT_TRUE(session.screen().alternate_screen());
    // The sequence that leaves the alternate screen. Searching all the output finds even a brief
    // switch there and back, which the screen's present state would hide.
    EXPECT_EQ(session.output().find("\x1b[?1049l"), std::string::npos);
    session.press("Ctrl-C");
    EXPECT_TRUE(session.wait_for_text("key 03"));
    session.type("q");
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_status(), 0);
    // The modes must be those from before the first program; had the second one saved the raw
    // modes it found as normal, the terminal would be left raw.
    EXPECT_TRUE(session.terminal_modes_restored());
    EXPECT_FALSE(session.screen().alternate_screen()) << "the program started left it at its end";
}

TEST_F(ConsolePtyTest, ProgramStartedOnAKeptPcScreenLeavesItAfterSigterm) {
    pty::PtySession session(demo("video", directory_.path));
    ASSERT_TRUE(session.wait_for_text("Console demo video"));
    session.type("x");
    ASSERT_TRUE(session.wait_for_text("Console demo terminal"));
    // The signal reaches the second program, which found the alternate screen already up. It must
    // still leave it, since the first program is no longer there to do so.
    session.send_signal(SIGTERM);
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_status(), 255);
    EXPECT_FALSE(session.screen().alternate_screen());
    EXPECT_TRUE(session.terminal_modes_restored());
}

TEST_F(ConsolePtyTest, KeysTypedAheadOfAnExecReachTheProgramStarted) {
    pty::PtySession session(demo("video", directory_.path));
    ASSERT_TRUE(session.wait_for_text("Console demo video"));
    session.type("x");
    // This text marks the gap in which the first program has stopped reading and the second isn't
    // up yet.
    ASSERT_TRUE(session.wait_for_text("Starting"));
    session.type("Z");  // typed while the program prepares the start: not read by it
    ASSERT_TRUE(session.wait_for_text("Console demo terminal"));
    // 5A is "Z". The key waits in the terminal's input queue across the start, so a mode change
    // that discards pending input would lose it.
    EXPECT_TRUE(session.wait_for_text("key 5A"));
    session.type("q");
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_status(), 0);
    EXPECT_TRUE(session.terminal_modes_restored());
}

TEST_F(ConsolePtyTest, AfterStopAndContinueTheTerminalIsRawAgainAndThePcScreenRedrawn) {
    pty::PtySession session(demo("video", directory_.path));
    ASSERT_TRUE(session.wait_for_text("Ready"));
    // SIGSTOP can't be caught, so the program gets no chance to give the terminal back; it can put
    // things right only once it continues.
    session.send_signal(SIGSTOP);
    session.pump(50);
    session.reset_terminal_modes();  // the shell takes the terminal back meanwhile
    // Taken while the program is stopped, so a title found after this point was drawn after
    // SIGCONT.
    const size_t before = session.output().size();
    session.send_signal(SIGCONT);
    ASSERT_TRUE(session.wait_for_output("Console demo video", before)) << "drawn again in full";
    EXPECT_TRUE(session.terminal_in_raw_mode());
    // If the terminal still had its normal modes, this key would stop the program again instead of
    // arriving as 1A.
    session.press("Ctrl-Z");
    EXPECT_TRUE(session.wait_for_text("key 1A")) << "Ctrl-Z is still a key, not a stop";
    session.type("q");
    ASSERT_TRUE(session.wait_exit());
    EXPECT_TRUE(session.terminal_modes_restored());
}

TEST_F(ConsolePtyTest, StopFromOutsideGivesTheTerminalBackUntilContinued) {
    pty::PtySession session(demo("video", directory_.path));
    ASSERT_TRUE(session.wait_for_text("Ready"));
    // Unlike SIGSTOP, SIGTSTP can be caught, so here the program restores the terminal before it
    // stops.
    session.send_signal(SIGTSTP);
    // The signal is handled in the program's own time; leaving the alternate screen is the visible
    // sign that it has given the terminal back.
    ASSERT_TRUE(session.wait_for([](const pty::TerminalScreen& screen) { return !screen.alternate_screen(); },
                                 "the terminal's own screen"));
    EXPECT_TRUE(session.terminal_modes_restored());
    const size_t before = session.output().size();
    session.send_signal(SIGCONT);
    ASSERT_TRUE(session.wait_for_output("Console demo video", before));
    // Continuing must undo both halves of the stop: the alternate screen is entered again and raw
    // mode is set again.
    EXPECT_TRUE(session.screen().alternate_screen());
    EXPECT_TRUE(session.terminal_in_raw_mode());
    session.press("F1");
    EXPECT_TRUE(session.wait_for_text("key 00 3B"));
    session.type("q");
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_status(), 0);
    EXPECT_TRUE(session.terminal_modes_restored());
}

TEST_F(ConsolePtyTest, LargerTerminalShowsThePcScreenAtItsTopLeft) {
    pty::PtySession session({.arguments = {TMAR_PROGRAMS_DIR "/console_demo", "video"},
                             .environment = {},
                             .directory = directory_.path,
                             .rows = 43,
                             .columns = 132});
    ASSERT_TRUE(session.wait_for_text("Ready"));
    EXPECT_EQ(session.row_text(0), "Console demo video");
    EXPECT_EQ(session.row_text(20), "Teletype line");
    EXPECT_EQ(session.screen().cell(0, 0).pc_attribute(), 0x1F);
    // The PC screen fills rows 0 to 24, so the 18 rows from 25 to 42 must stay empty.
    for (int row = 25; row < 43; ++row) EXPECT_EQ(session.row_text(row), "") << row;
    session.press("F6");
    EXPECT_TRUE(session.wait_for_text("key 00 40"));
    session.type("q");
    ASSERT_TRUE(session.wait_exit());
    EXPECT_TRUE(session.terminal_modes_restored());
}

TEST_F(ConsolePtyTest, KeysTypedButNotReadAreDrainedAtExit) {
    pty::PtySession session(demo("terminal", directory_.path));
    ASSERT_TRUE(session.wait_for_text("Ready"));
    // Makes the demo leave with a pause after "Leaving", during which it reads no more keys.
    session.type("d");
    ASSERT_TRUE(session.wait_for_text("Leaving"));
    // Typed into that pause. Left in the queue, these keys would go to the shell, which would run
    // them as a command.
    session.type("ls -l\r");
    ASSERT_TRUE(session.wait_exit());
    // Nothing is left for the next reader of the terminal: the exit discarded the six characters
    // typed above.
    EXPECT_EQ(session.unread_input_bytes(), 0);
    EXPECT_TRUE(session.terminal_modes_restored());
}

}  // namespace
