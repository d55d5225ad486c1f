// The one-line menu on an emulated PC console, keys from a script: choices by their
// beginning, numbers, Quit by menu type and program jumps.
#include "menu/menu.h"

#include <gtest/gtest.h>

#include "menu/heading.h"
#include "menu/pc_screen.h"
#include "support/config_fixture.h"

namespace {

using fixture::MessageLog;

// Slot 0 is null and belongs to Quit, which answers 0; the items start at 1, so the count passed
// beside the list is 2, not 3.
const char* const TWO_ITEMS[] = {nullptr, "Post Invoices", "Returned Check"};
// With "#" as the last item the menu also takes numbers, returned as the item count plus the
// number, so 7 gives 3 + 7 = 10.
const char* const NUMBERED[] = {nullptr, "Change", "Delete", "#"};

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture::write_installation(dir);
        fixture::be_program(17);
        ut_scr_heading(HEADING_DRAW);
    }

    // The menu's result, or the ProgramName it jumped to (with any directory before it).
    struct Outcome {
        // Stays -1 when the menu jumps away instead of returning, so a jump can't pass for a
        // choice or for Quit's 0.
        int16_t result = -1;
        std::string next;
    };
    // Loads a fresh script, dropping keys left from an earlier call, and runs the menu. A jump
    // shows up as a thrown ProgramEnd, and only then is the next program's name fetched; an empty
    // name therefore means that the menu returned.
    Outcome select(const char* const* items, int16_t count, int16_t type, const std::string& keys) {
        screen.type(keys);
        Outcome outcome;
        try {
            outcome.result = ut_menu_select(items, count, type);
        } catch (const ProgramEnd&) {
            outcome.next = ut_prog_next();
        }
        return outcome;
    }

    fixture::TempDir dir;
    fixture::PcScreen screen;
};

bool ends_with(const std::string& text, const std::string& end) { return text.size() >= end.size() && text.ends_with(end); }

TEST_F(MenuTest, PromptListsTheChoices) {
    select(TWO_ITEMS, 2, MENU_QUIT_RETURNS, "Q\r");
    // The prompt stays until the answer replaces it with "Quit Selected.".
    EXPECT_EQ(screen.row(22).substr(0, 14), "Quit Selected.");
    select(TWO_ITEMS, 2, MENU_QUIT_RETURNS, "r\r");
    EXPECT_EQ(screen.row(22).substr(0, 24), "Returned Check Selected.");
}

TEST_F(MenuTest, PromptAndTheTypedEntry) {
    // A number in a numbered menu returns without a "Selected" line: the prompt stays.
    EXPECT_EQ(select(NUMBERED, 3, MENU_QUIT_RETURNS, "7\r").result, 10);
    EXPECT_EQ(screen.row(22).substr(0, 30), "Select- Quit,Change,Delete,#:7");
    const char* const items[] = {nullptr, "Post Invoices", "Returned Check", "#"};
    EXPECT_EQ(select(items, 3, MENU_QUIT_RETURNS, "12\r").result, 15);
    EXPECT_EQ(screen.row(22).substr(0, 46), "Select- Quit,Post Invoices,Returned Check,#:12");
}

TEST_F(MenuTest, Choices) {
    struct Case {
        const char* keys;
        int16_t expected;
    };
    // Case doesn't matter. "P" alone picks item 1, but "post" and "PO" are not taken as beginnings
    // of Post Invoices, since P with more after it is the form of a program jump. After a refused
    // entry, an empty one or a number in a list without "#", the menu reads on, and the trailing
    // "r" gives 2.
    for (Case c : {Case{"r\r", 2}, Case{"RET\r", 2}, Case{"P\r", 1}, Case{"post\rr\r", 2}, Case{"Q\r", 0},
                   Case{"PO\rr\r", 2}, Case{"X\rr\r", 2}, Case{"\rr\r", 2}, Case{"7\rr\r", 2}}) {
        Outcome outcome = select(TWO_ITEMS, 2, MENU_QUIT_RETURNS, c.keys);
        EXPECT_EQ(outcome.result, c.expected) << c.keys;
        EXPECT_EQ(outcome.next, "") << c.keys;
    }
}

TEST_F(MenuTest, NumberedMenu) {
    struct Case {
        const char* keys;
        int16_t expected;
    };
    // 99 is still taken, as 3 + 99 = 102, while 100 is refused and the "c" after it picks Change.
    // Entering 0 gives 3, the same value as the index of "#" itself.
    for (Case c : {Case{"7\r", 10}, Case{"0\r", 3}, Case{"99\r", 102}, Case{"100\rc\r", 1}, Case{"d\r", 2}}) {
        EXPECT_EQ(select(NUMBERED, 3, MENU_QUIT_RETURNS, c.keys).result, c.expected) << c.keys;
    }
}

TEST_F(MenuTest, HashAsksForANumber) {
    // "#" alone isn't an answer: the menu asks again, and the 1 then gives 3 + 1 = 4.
    EXPECT_EQ(select(NUMBERED, 3, MENU_QUIT_RETURNS, "#\r1\r").result, 4);
    // The notice stood on row 23 until the operator left the next entry.
    EXPECT_NE(screen.script.output.find("Please Enter A Number From The Above Menu"), std::string::npos);
    EXPECT_EQ(screen.row(23), std::string(80, ' '));
}

TEST_F(MenuTest, ProgramJumps) {
    struct Case {
        const char* keys;
        const char* next;
    };
    // A bare number stays in the current module and is padded to two digits, so P5 becomes TMAR05;
    // a module name without a number means program 00. In the last case three malformed entries
    // are passed over before P17 jumps.
    for (Case c : {Case{"P17\r", "TMAR1702.OVR"}, Case{"PTMAR\r", "TMAR0002.OVR"}, Case{"PTMAR18\r", "TMAR1802.OVR"},
                   Case{"P5\r", "TMAR0502.OVR"}, Case{"PUTIL02\r", "UTIL0202.OVR"}, Case{"PT4AR17\r", "T4AR1702.OVR"},
                   Case{"P1234\rPTMA917\rPTMAR17X\rP17\r", "TMAR1702.OVR"}}) {
        Outcome outcome = select(TWO_ITEMS, 2, MENU_QUIT_RETURNS, c.keys);
        EXPECT_TRUE(ends_with(outcome.next, c.next)) << c.keys << " went to " << outcome.next;
    }
}

TEST_F(MenuTest, QuitByType) {
    EXPECT_TRUE(ends_with(select(TWO_ITEMS, 2, MENU_QUIT_TO_MODULE_MENU, "Q\r").next, "TMAR0002.OVR"));
    // Compared as a whole, since this name comes without a directory before it.
    EXPECT_EQ(select(TWO_ITEMS, 2, MENU_QUIT_TO_PRODUCT_MENU, "q\r").next, "TMARQ.OVR");
    EXPECT_EQ(select(TWO_ITEMS, 2, MENU_NO_JUMPS, "Q\r").result, 0);
    // A type outside 0-3 has no Quit.
    EXPECT_EQ(select(TWO_ITEMS, 2, 7, "Q\rr\r").result, 2);
}

TEST_F(MenuTest, JumpsAreRefusedInTypeThree) {
    // The log must stand before the menu runs, or the refusal would be missed. After the refusal
    // the menu goes on, and "r" answers it.
    MessageLog log;
    Outcome outcome = select(TWO_ITEMS, 2, MENU_NO_JUMPS, "P17\rr\r");
    EXPECT_EQ(outcome.result, 2);
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].location, 21);
    EXPECT_EQ(log.shown[0].number, 413);
}

}  // namespace
