// End to end, in a pseudo-terminal, on both kinds of station made from the installation's
// terminal types: a field edited through the real console, the calculator opened from it,
// the abort prompt, and the terminal left as it was found.
#include <csignal>
#include <string>

#include "support/pty_harness.h"
#include "support/scratch.h"

namespace {

struct Station {
    const char* template_file;
    const char* name;
};

constexpr int FIELD_ROW = 5;

class FieldEndToEnd : public ::testing::TestWithParam<Station> {
protected:
    void SetUp() override {
        const std::string terminal =
            std::string(TMAR_SOURCE_DIR) + "/install/terminals/" + GetParam().template_file;
        session_ = std::make_unique<pty::PtySession>(pty::PtyOptions{
            .arguments = {TMAR_PROGRAMS_DIR "/field_demo", terminal, GetParam().name},
            .environment = {},
            .directory = directory_.path()});
        ASSERT_TRUE(session_->wait_for_text("ready"));
        ASSERT_TRUE(session_->wait_for_text("ABCDE"));
    }

    // Waits for the line the program shows after the edit numbered `edit`.
    ::testing::AssertionResult edit_ends(int edit, int result, const std::string& text) {
        return session_->wait_for_text("edit " + std::to_string(edit) + " result " + std::to_string(result) +
                                       " text [" + text + "]");
    }

    std::string field() const { return session_->row_text(FIELD_ROW).substr(10); }

    // The field shows `text` and fill characters in the rest of its 10 positions.
    void expect_field(const std::string& text) const {
        const pty::TerminalScreen& screen = session_->screen();
        EXPECT_EQ(field().substr(0, text.size()), text) << screen.dump();
        const char32_t fill = screen.cell(FIELD_ROW, 19).character;
        EXPECT_NE(fill, U' ');
        for (int column = 10 + static_cast<int>(text.size()); column < 20; ++column) {
            EXPECT_EQ(screen.cell(FIELD_ROW, column).character, fill) << "column " << column << "\n" << screen.dump();
        }
    }

    void end_program() {
        session_->press("F1");
        ASSERT_TRUE(session_->wait_exit());
        EXPECT_EQ(session_->exit_status(), 0);
        EXPECT_TRUE(session_->terminal_modes_restored());
    }

    tmar_test::ScratchDirectory directory_;
    std::unique_ptr<pty::PtySession> session_;
};

TEST_P(FieldEndToEnd, KeysEditTheFieldAndEndItWithTheirResults) {
    pty::PtySession& s = *session_;
    // Change mode, insert mode, Backspace inside the text, Delete, then Down.
    s.press_all({"Right", "Right"});
    s.type("x");
    s.press("Insert");
    ASSERT_TRUE(s.wait_for_text("Ins"));
    s.type("yz");
    s.press_all({"Backspace", "Delete", "Down"});
    ASSERT_TRUE(edit_ends(1, 0, "ABxyE"));
    expect_field("ABxyE");

    // Restore brings the text back and puts the cursor first; clear-to-end, then Return cuts.
    s.type("QQ");
    ASSERT_TRUE(s.wait_for_text("QQxyE"));
    s.press("F8");
    ASSERT_TRUE(s.wait_for_text("ABxyE"));
    s.type("Z");
    s.press("F7");
    s.pump(50);
    expect_field("Z");
    s.press("Enter");
    ASSERT_TRUE(edit_ends(2, 0, "Z"));

    s.type("W");
    s.press("Up");
    ASSERT_TRUE(edit_ends(3, 45, "W"));

    s.press("Down");
    ASSERT_TRUE(edit_ends(4, -45, "W"));

    s.type("V");
    s.press("Left");
    s.press("Tab");
    ASSERT_TRUE(edit_ends(5, 45, "W"));

    end_program();
}

TEST_P(FieldEndToEnd, CtrlCOpensTheCalculatorAndSPutsTheResultInTheField) {
    pty::PtySession& s = *session_;
    s.press("Ctrl-C");
    ASSERT_TRUE(s.wait_for_text("Calculator-02.09"));
    EXPECT_TRUE(s.screen().contains("Memory"));
    s.type("12*3=");
    ASSERT_TRUE(s.wait_for_text("36.0000"));
    s.type("S");
    ASSERT_TRUE(s.wait_for_text_gone("Calculator-02.09"));
    s.pump(50);
    expect_field("36.0000");
    s.press("Enter");
    ASSERT_TRUE(edit_ends(1, 0, "36.0000"));
    end_program();
}

TEST_P(FieldEndToEnd, CtrlZShowsTheAbortPromptAndAGoesBackToTheField) {
    pty::PtySession& s = *session_;
    s.press("Ctrl-Z");
    ASSERT_TRUE(s.wait_for_text("Abort exit, Quit, Product menu, Module menu:"));
    s.type("a");
    ASSERT_TRUE(s.wait_for_text_gone("Abort exit"));
    s.type("K");
    s.press("Down");
    ASSERT_TRUE(edit_ends(1, 0, "KBCDE"));
    end_program();
}

TEST_P(FieldEndToEnd, TheTerminalIsRestoredAfterSigterm) {
    pty::PtySession& s = *session_;
    EXPECT_TRUE(s.terminal_in_raw_mode());
    s.send_signal(SIGTERM);
    ASSERT_TRUE(s.wait_exit());
    EXPECT_TRUE(s.terminal_modes_restored());
}

INSTANTIATE_TEST_SUITE_P(BothStationKinds, FieldEndToEnd,
                         ::testing::Values(Station{"ansi-terminal.term", "ANSI TERMINAL"},
                                           Station{"pc-console.term", "PC CONSOLE"}),
                         [](const auto& info) {
                             return std::string(info.param.name[0] == 'A' ? "AnsiTerminal" : "PcConsole");
                         });

}  // namespace
