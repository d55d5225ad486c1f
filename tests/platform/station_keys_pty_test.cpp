// What an operator types is what the program gets, on both kinds of station of the demo
// installation, with the real program: program 17's customer field and its look-up list get
// Home, End, PgUp, PgDn and keys no terminal table knows refused with the bell, never typed;
// ^H rubs out; a lone Escape leaves the list; a resize and Ctrl-L draw the screen again; a
// terminal too small says so; NO_COLOR keeps the list's selection apart; without UTF-8 every
// line is ASCII.
#include <gtest/gtest.h>

#include <string>

#include "support/demo_installation.h"

namespace {


// Each test takes a station of the kind: 4, 7, 8, 11 (PC CONSOLE) and 17, 18, 19, 28 (ANSI
// TERMINAL) in the demo's station set-up.
struct Kind {
    const char* name;
    int stations[4];
};
const Kind PC_CONSOLE{"PcConsole", {4, 7, 8, 11}};
const Kind ANSI_TERMINAL{"AnsiTerminal", {17, 18, 19, 28}};

class StationKeys : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override { ASSERT_EQ(demo_.build(), ""); }

    // The station of the test `which` (0-3) of this kind.
    pty::PtyOptions station(int which, std::vector<std::string> extra = {}) const {
        pty::PtyOptions options = demo_.station(GetParam().stations[which], "01/15/2027");
        options.environment.insert(options.environment.end(), extra.begin(), extra.end());
        return options;
    }

    // From the module menu to the customer field of Post Invoices.
    static void to_customer_field(pty::PtySession& session) {
        ASSERT_NO_FATAL_FAILURE(tmar_test::choose_program(session, "17  Post Charges"));
        ASSERT_TRUE(session.wait_for_text("Post Invoices"));
        session.type("P\r");
        ASSERT_TRUE(session.wait_for_text("Post Invoices Selected"));
        session.pump(200);
    }

    // The row of the list window that shows this customer, -1 when none does.
    static int row_of(const pty::PtySession& session, const std::string& text) {
        for (int row = 0; row < 24; ++row)
            if (session.row_text(row).find(text) != std::string::npos) return row;
        return -1;
    }

    static void leave(pty::PtySession& session) {
        session.press("Up");  // out of the customer field
        ASSERT_TRUE(session.wait_for_text("Post Invoices"));
        session.type("Q\r");
        ASSERT_TRUE(session.wait_for_text("17  Post Charges"));
        ASSERT_NO_FATAL_FAILURE(tmar_test::leave_module_menu(session));
        EXPECT_TRUE(session.terminal_modes_restored());
        EXPECT_FALSE(session.screen().alternate_screen()) << "the shell's own screen is back";
    }

    tmar_test::DemoInstallation demo_;
};

TEST_P(StationKeys, KeysWithoutAMeaningAreRefusedInTheFieldAndInTheList) {
    pty::PtySession session(station(0));
    to_customer_field(session);
    const std::string field_row = session.row_text(3);
    int bells = session.screen().bells();
    for (const char* key : {"Home", "End", "PgUp", "PgDn"}) session.press(key);
    session.send_bytes("\x1b[1;5D");  // Ctrl-Left
    session.send_bytes("\x1b" "f");   // Alt-F
    session.send_bytes("\x1b[1~");    // Home as the Linux console and tmux send it
    session.pump(200);
    EXPECT_EQ(session.row_text(3), field_row) << "nothing typed into the field";
    EXPECT_EQ(session.screen().bells(), bells + 7);
    // ^H rubs out as DEL does.
    session.type("0010");
    ASSERT_TRUE(session.wait_for([](const pty::TerminalScreen& s) { return s.row_text(3).find("0010") != std::string::npos; },
                                 "0010 typed"));
    session.send_bytes("\x08");
    session.press("Backspace");
    ASSERT_TRUE(session.wait_for([](const pty::TerminalScreen& s) {
        return s.row_text(3).find("00") != std::string::npos && s.row_text(3).find("001") == std::string::npos;
    }, "two characters rubbed out"));

    session.press("F6");
    ASSERT_TRUE(session.wait_for_text("Crandall Auto Parts"));
    const int select_row = row_of(session, "Select:");
    ASSERT_GE(select_row, 0);
    const std::string select = session.row_text(select_row);
    bells = session.screen().bells();
    for (const char* key : {"PgDn", "PgUp", "Home", "End"}) session.press(key);
    session.pump(200);
    EXPECT_EQ(session.row_text(select_row), select) << "nothing typed into the list's Select field";
    EXPECT_EQ(session.screen().bells(), bells + 4);
    // One Escape, on both kinds, leaves the list at once.
    session.press("Esc");
    ASSERT_TRUE(session.wait_for_text_gone("Crandall Auto Parts"));
    leave(session);
}

TEST_P(StationKeys, AResizeAndCtrlLDrawTheScreenAgainAndATooSmallTerminalWaits) {
    pty::PtySession session(station(1));
    to_customer_field(session);
    session.press("F6");
    ASSERT_TRUE(session.wait_for_text("Crandall Auto Parts"));
    session.pump(100);
    size_t before = session.output().size();
    session.resize(30, 100);
    ASSERT_TRUE(session.wait_for_output("Crandall Auto Parts", before)) << "the list drawn again";
    EXPECT_TRUE(session.screen().contains("Post Charges"));
    EXPECT_TRUE(session.screen().contains("Customer"));
    before = session.output().size();
    session.press("Ctrl-L");
    ASSERT_TRUE(session.wait_for_output("Crandall Auto Parts", before)) << "Ctrl-L draws it again";

    session.resize(20, 60);
    ASSERT_TRUE(session.wait_for_text("the terminal is 60x20; this program needs 80x24"));
    EXPECT_FALSE(session.screen().contains("Crandall")) << "nothing drawn off the screen";
    session.resize(25, 80);
    ASSERT_TRUE(session.wait_for_text("Crandall Auto Parts"));
    EXPECT_FALSE(session.screen().contains("this program needs"));
    EXPECT_TRUE(session.screen().contains("F1=Help")) << "rows 21-23 are there again";
    session.press("Esc");
    ASSERT_TRUE(session.wait_for_text_gone("Crandall Auto Parts"));
    leave(session);
}

TEST_P(StationKeys, NoColorKeepsTheSelectedLineOfTheListApart) {
    pty::PtySession session(station(2, {"NO_COLOR=1"}));
    to_customer_field(session);
    session.press("F6");
    ASSERT_TRUE(session.wait_for_text("Crandall Auto Parts"));
    session.press("Down");
    session.pump(300);
    const int first = row_of(session, "Crandall Auto Parts");
    const int second = row_of(session, "Pemberton Hardware");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    const int column = static_cast<int>(session.row_text(second).find("Pemberton"));
    const pty::Cell& selected = session.screen().cell(second, column);
    const pty::Cell& other = session.screen().cell(first, column);
    EXPECT_TRUE(selected.attributes.reverse) << session.screen().dump();
    EXPECT_FALSE(other.attributes.reverse);
    EXPECT_FALSE(other.attributes.bold) << "the rest of the window is plain";
    EXPECT_EQ(selected.attributes.background, pty::DEFAULT_COLOUR);
    EXPECT_EQ(other.attributes.foreground, pty::DEFAULT_COLOUR);
    session.press("Esc");
    ASSERT_TRUE(session.wait_for_text_gone("Crandall Auto Parts"));
    leave(session);
}

TEST_P(StationKeys, WithoutUtf8LinesFillsAndFramesAreAscii) {
    pty::PtySession session(station(3, {"LANG=C"}));
    to_customer_field(session);
    session.press("F6");
    ASSERT_TRUE(session.wait_for_text("Crandall Auto Parts"));
    session.pump(200);
    EXPECT_EQ(session.row_text(1).substr(0, 10), "----------");
    EXPECT_NE(session.row_text(3).find("......"), std::string::npos) << "the customer field's fill";
    for (int row = 0; row < 24; ++row) {
        for (unsigned char c : session.row_text(row)) {
            EXPECT_LT(c, 0x80) << "row " << row << ": " << session.row_text(row);
            EXPECT_NE(c, '?') << "row " << row << ": " << session.row_text(row);
        }
    }
    session.press("Esc");
    ASSERT_TRUE(session.wait_for_text_gone("Crandall Auto Parts"));
    leave(session);
}

INSTANTIATE_TEST_SUITE_P(BothStationKinds, StationKeys, ::testing::Values(PC_CONSOLE, ANSI_TERMINAL),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
