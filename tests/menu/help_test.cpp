// Help texts from the help files, shown in the paged text box on an emulated PC console.
#include "window/help.h"

#include <gtest/gtest.h>

#include "menu/heading.h"
#include "menu/menu.h"
#include "menu/pc_screen.h"
#include "screen/window.h"
#include "support/config_fixture.h"
#include "sys/memory.h"

namespace {

using fixture::MessageLog;
using fixture::PcScreen;

const std::string F1("\0\x3b", 2);  // the PC's F1: NUL and its scan code
const std::string DOWN("\0\x50", 2);

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture::write_installation(dir);
        fixture::be_program(17);
        std::vector<std::string> long_text;
        for (int i = 1; i <= 20; ++i) long_text.push_back("Line " + std::to_string(i));
        admin::write_help_file(dir.file("TMARHELP.DAT"), {{0, 17, 'X', 0, {"Choose what to post.", "Q leaves the program."}},
                                                          {17, 2, 'D', 45, long_text},
                                                          {17, 2, 'D', 44, {"Another field"}}});
        admin::write_help_file(dir.file("UTILHELP.DAT"), {{0, 0, 'X', 0, {"F1 Help", "Esc Quit"}}, {0, 0, 'R', 0, {"Press Return."}}});
        ut_scr_heading(HEADING_DRAW);
    }

    // The first screen seen at a key read that shows `text`, joined row by row.
    static std::string screen_showing(const std::string& text) {
        for (const std::vector<std::string>& rows : PcScreen::seen()) {
            std::string all;
            for (const std::string& row : rows) all += row + "\n";
            if (all.find(text) != std::string::npos) return all;
        }
        return "";
    }

    fixture::TempDir dir;
    PcScreen screen;
};

TEST_F(HelpTest, HelpKeyInAMenuShowsTheProgramsMenuText) {
    const char* const items[] = {nullptr, "Post Invoices", "Returned Check"};
    screen.type_when_asked(F1 + "\r" + "r\r");
    EXPECT_EQ(ut_menu_select(items, 2, MENU_QUIT_RETURNS), 2);
    std::string box = screen_showing("Choose what to post.");
    ASSERT_NE(box, "");
    EXPECT_NE(box.find("Q leaves the program."), std::string::npos);
    EXPECT_NE(box.find("F1=Standard Keys"), std::string::npos);
    EXPECT_NE(box.find("Touch any key to continue:"), std::string::npos);
    EXPECT_EQ(ut_win_depth(), 0);
}

TEST_F(HelpTest, LongTextIsPaged) {
    screen.type_when_asked(DOWN + DOWN + "\r");
    EXPECT_EQ(ut_help_show(17, 2, 'D', 45), 0);
    std::string first = screen_showing("Line 18");
    EXPECT_NE(first.find("Up/Dn Arrows to see more."), std::string::npos);
    EXPECT_EQ(first.find("Line 19"), std::string::npos);
    std::string second = screen_showing("Line 20");
    EXPECT_NE(second.find("Line 19"), std::string::npos);
    EXPECT_EQ(second.find("Line 3 "), std::string::npos);
}

TEST_F(HelpTest, StandardKeysComeFromTheLibraryFileWithoutFurtherHelp) {
    screen.type_when_asked("\r");
    EXPECT_EQ(ut_help_show(0, 0, 'X', 0), 0);
    std::string box = screen_showing("Esc Quit");
    ASSERT_NE(box, "");
    EXPECT_EQ(box.find("F1=Standard Keys"), std::string::npos);
}

TEST_F(HelpTest, KeyWithoutTextShowsNothing) {
    screen.type_when_asked("");
    MessageLog log;
    EXPECT_EQ(ut_help_show(17, 2, 'D', 46), -1);
    EXPECT_EQ(ut_help_show(0, 0, 'Z', 0), -1);
    EXPECT_TRUE(PcScreen::seen().empty());
    EXPECT_TRUE(log.shown.empty());
}

TEST_F(HelpTest, MissingHelpFileIsReportedWithItsPath) {
    std::filesystem::remove(dir.file("TMARHELP.DAT"));
    MessageLog log;
    EXPECT_EQ(ut_help_show(17, 2, 'D', 45), 1);
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].location, 0);
    EXPECT_EQ(log.shown[0].number, 1);
    // The name as the service opened it: made upper case.
    std::string path = dir.file("TMARHELP.DAT");
    for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(log.texts[0], path);
}

TEST_F(HelpTest, WithAhelpTheKeyIsShownInstead) {
    setenv("AHELP", "1", 1);
    screen.type_when_asked("x\x1b");
    EXPECT_EQ(ut_help_show(17, 2, 'D', 45), 0);
    unsetenv("AHELP");
    ASSERT_EQ(PcScreen::seen().size(), 2u);  // "x" is ignored; Escape ends it
    const std::vector<std::string>& rows = PcScreen::seen()[0];
    EXPECT_EQ(rows[9].substr(11, 25), "Help for application:TMAR");
    EXPECT_EQ(rows[10].substr(11, 20), "         Program:17:");
    EXPECT_EQ(rows[11].substr(11, 20), "         Section:2: ");
    EXPECT_EQ(rows[12].substr(11, 19), "   Data or Value:D:");
    EXPECT_EQ(rows[13].substr(11, 20), "     Data Number:45:");
    EXPECT_EQ(rows[14].substr(11, 10), "<ESC>=Quit");
    EXPECT_EQ(ut_win_depth(), 0);
}

// A first record whose line count is 0 (a damaged file) still has its own line: it is shown
// as a text of one line, and nothing is written past the lines taken for it.
TEST_F(HelpTest, ATextClaimingNoLinesShowsItsFirstLine) {
    {
        std::fstream file(dir.file("TMARHELP.DAT"), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(3 * 70 + 7);  // record 3, (17, 2, "D", 44) after the two lines of (0, 17, "X"): its line count
        file.put('\0');
    }
    screen.type_when_asked("\r");
    EXPECT_EQ(ut_help_show(17, 2, 'D', 44), 0);
    EXPECT_NE(screen_showing("Another field"), "");
    EXPECT_EQ(ut_win_depth(), 0);
    void* block = ut_mem_alloc(600);
    ASSERT_NE(block, nullptr);
    ut_mem_free(block);
}

}  // namespace
