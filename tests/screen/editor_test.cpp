// The field editor key by key: what each key does to the text, and the result it ends with.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "key_script.h"
#include "menu/calculator.h"
#include "screen/editor.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "sys/station_record.h"

namespace {

// Feeds scripted keys to ut_edit_field and checks three things: the value it returns, the caller's
// buffer afterwards and, where the display matters, the cells drawn on a scripted terminal. Tables
// of EditCase go through Editor::run, which does one complete edit per case. Tests of what is
// shown during an edit let the KeyScript run out instead, so that ScriptEnded breaks out of the
// editor and the screen stays as the last key left it. A KeyScript has to be alive before each
// call, because the editor takes its keys from there.
constexpr int16_t ROW = 5;
constexpr int16_t COLUMN = 10;

// One edit from call to return. The last three members have defaults, so a case names them only
// when it passes a flag through the row, the column or the attribute.
struct EditCase {
    const char* name;
    const char* given;       // the caller's text
    int16_t length;          // as passed: negative for a blank field
    std::string typed;       // key bytes
    // 0 for an accepted edit, EDIT_UNCHANGED or EDIT_BACK, or the code of the key that ended the
    // call, such as KEY_HELP.
    int16_t result;
    const char* text;        // the caller's text afterwards
    // The sign carries a flag: -ROW edits on the same row but makes Return cut at the cursor in
    // insert mode and at the start too.
    int16_t row = ROW;
    // Adding 80 offers look-up: 90 still places the field at column 10.
    int16_t column = COLUMN;
    int16_t attribute = 0;
};

class Editor : public ::testing::Test {
protected:
    TestScreen station_;

    // The Ctrl-C cases open the calculator from inside the field, so it is installed before each
    // test.
    void SetUp() override { ut_calc_install(); }

    // Checks both directions of a key mismatch: an editor that returns too early leaves bytes in
    // the script, and one that wants more keys runs into ScriptEnded. The given text is copied
    // without a length check, so it must fit in EDIT_FIELD_MAX characters.
    static void run(const EditCase& c) {
        char text[EDIT_FIELD_MAX + 1] = {};
        std::strcpy(text, c.given);
        KeyScript script(c.typed);
        EXPECT_EQ(ut_edit_field(c.row, c.column, c.attribute, c.length, text), c.result) << c.name;
        EXPECT_STREQ(text, c.text) << c.name;
        EXPECT_EQ(script.remaining(), 0u) << c.name << ": keys left unread";
    }
};

// Return gives 0 even when the text is the same, while Down compares the final text with the
// caller's: typing "A" over the "A" of "ABCDE" still counts as unchanged. In change mode Return
// cuts at the cursor, so two Rights leave "AB", but at position 0 it keeps everything unless the
// row is negative. A text starting with ";" is cut at the cursor by Down as well: ";12" and one
// Left put the cursor at 2, which leaves ";1".
TEST_F(Editor, ReturnAndDown) {
    const EditCase cases[] = {
        {"Return in change mode cuts at the cursor", "ABCDE", 5, keys({KEY_RIGHT, KEY_RIGHT, "\r"}), 0, "AB"},
        {"Return at the start keeps the text", "ABCDE", 5, "\r", 0, "ABCDE"},
        {"Down without typing", "ABCDE", 5, keys({KEY_DOWN}), EDIT_UNCHANGED, "ABCDE"},
        {"Down after typing", "ABCDE", 5, keys({"X", KEY_DOWN}), 0, "XBCDE"},
        {"Down after typing the same character", "ABCDE", 5, keys({"A", KEY_DOWN}), EDIT_UNCHANGED, "ABCDE"},
        {"Return with the text unchanged", "ABCDE", 5, keys({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, "\r"}), 0, "ABCDE"},
        {"insert mode Return does not cut", "ABCDE", 5, keys({KEY_INSERT, KEY_RIGHT, KEY_RIGHT, "\r"}), 0, "ABCDE"},
        {"cut-on-Return cuts in insert mode too", "ABCDE", 5, keys({KEY_INSERT, KEY_RIGHT, KEY_RIGHT, "\r"}), 0, "AB", -ROW},
        {"cut-on-Return at the start empties the text", "ABCDE", 5, "\r", 0, "", -ROW},
        {"Down does not cut", "ABCDE", 5, keys({KEY_RIGHT, "x", KEY_DOWN}), 0, "AxCDE"},
        {"a note text ends at the cursor on Down", "", -8, keys({";12", KEY_LEFT, KEY_DOWN}), 0, ";1"},
        {"a blank field compares with the caller's text", "AB", -5, keys({"AB", KEY_DOWN}), EDIT_UNCHANGED, "AB"},
        {"a blank field replaces the caller's text", "ABCDE", -5, keys({"Z", KEY_DOWN}), 0, "Z"},
        {"a longer caller's text is cut to the field", "ABCDEFG", 5, "\r", 0, "ABCDE"},
    };
    for (const auto& c : cases) run(c);
}

// Tab goes back only from position 0 and drops the typing, whereas Up goes back from anywhere in
// these cases and stores it, except for texts starting with ";" or "@". In the first case the
// ignored Tab is followed by Return at position 3, and the cut to "ABC" shows that the edit was
// still going on.
TEST_F(Editor, GoingBack) {
    const EditCase cases[] = {
        {"Tab at position 3 is ignored", "ABCDE", 5, keys({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, "\t\r"}), 0, "ABC"},
        {"Tab at position 0 discards the edit", "ABCDE", 5, keys({"X", KEY_LEFT, "\t"}), EDIT_BACK, "ABCDE"},
        {"Up keeps the edit", "ABCDE", 5, keys({"X", KEY_UP}), EDIT_BACK, "XBCDE"},
        {"Up with a note text keeps the caller's text", "ABCDE", -5, keys({";12", KEY_UP}), EDIT_BACK, "ABCDE"},
        {"Up with an @ text keeps the caller's text", "ABCDE", -5, keys({"@7", KEY_UP}), EDIT_BACK, "ABCDE"},
    };
    for (const auto& c : cases) run(c);
}

// Both keys end the call with their own code. Whether the typing survives F1 depends on look-up
// being offered through the column: "XBCDE" with it, the old "ABCDE" without it.
TEST_F(Editor, HelpAndLookUp) {
    const EditCase cases[] = {
        {"F1 without look-up loses the typing", "ABCDE", 5, keys({"X", KEY_HELP}), KEY_HELP, "ABCDE"},
        {"F1 with look-up keeps the typing", "ABCDE", 5, keys({"X", KEY_HELP}), KEY_HELP, "XBCDE", ROW, COLUMN + 80},
        {"look-up key with look-up offered", "ABCDE", 5, keys({"Y", KEY_LOOKUP}), KEY_LOOKUP, "YBCDE", ROW, COLUMN + 80},
        {"look-up key without look-up is ignored", "ABCDE", 5, keys({KEY_LOOKUP, "\r"}), 0, "ABCDE"},
        {"F2 to F5 are ignored", "ABCDE", 5, keys({KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_DOWN}), EDIT_UNCHANGED, "ABCDE"},
    };
    for (const auto& c : cases) run(c);
}

// A field of 5 has positions 0 to 4: four Rights reach the last one, "Z" replaces the "E" there
// and "Y" finds no room. Control bytes are written as separate literals where a hex digit follows,
// since "\x81a" would be read as one escape.
TEST_F(Editor, Typing) {
    const EditCase cases[] = {
        {"change mode overwrites", "ABCDE", 5, keys({KEY_RIGHT, "xy", KEY_DOWN}), 0, "AxyDE"},
        {"change mode extends the text", "AB", 5, keys({KEY_RIGHT, KEY_RIGHT, "CD", KEY_DOWN}), 0, "ABCD"},
        {"the last position is replaced, a further key is refused", "ABCDE", 5,
         keys({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, "ZY", KEY_DOWN}), 0, "ABCDZ"},
        {"insert mode inserts", "ABC", 5, keys({KEY_RIGHT, KEY_INSERT, "XY", KEY_DOWN}), 0, "AXYBC"},
        {"insert mode in a full field is refused", "ABCDE", 5, keys({KEY_INSERT, "Z", KEY_DOWN}), EDIT_UNCHANGED, "ABCDE"},
        {"insert toggles back to change", "ABC", 5, keys({KEY_INSERT, KEY_INSERT, "X", KEY_DOWN}), 0, "XBC"},
        {"upper-case flag", "", -5, keys({"ab1", KEY_DOWN}), 0, "AB1", ROW, COLUMN, ATTR_UPCASE},
        {"without the flag case stays", "", -5, keys({"ab", KEY_DOWN}), 0, "ab"},
        {"a high byte stores nothing", "", -5, keys({"\x81" "a\x01\x1a" "b", KEY_DOWN}), 0, "ab"},
        {"Ctrl-C and Ctrl-Z after the first position are ignored", "", -5, keys({"a\x03\x1a", KEY_DOWN}), 0, "a"},
        {"Escape then Z types Z", "", -5, keys({"\x1bZ", KEY_DOWN}), 0, "Z"},
    };
    for (const auto& c : cases) run(c);
}

// Clear to end blanks the field up to its full length, not just the old text: "AB" in a field of 5
// becomes "A" and four blanks on Down, so the caller's buffer must hold the field length and not
// only its text. Return drops those blanks by cutting at the cursor. Deleting makes room in a full
// field: "ABCDE" loses its "A", and inserting "Z" then fits as "ZBCDE".
TEST_F(Editor, CursorAndDeleting) {
    const EditCase cases[] = {
        {"Left stops at the start", "ABC", 5, keys({KEY_LEFT, "x", KEY_DOWN}), 0, "xBC"},
        {"Right stops at the end of the text", "AB", 5, keys({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, "C", KEY_DOWN}), 0, "ABC"},
        {"Backspace at the start does nothing", "ABC", 5, keys({KEY_BACKSPACE, KEY_DOWN}), EDIT_UNCHANGED, "ABC"},
        {"Backspace at the end", "", -5, keys({"ABC", KEY_BACKSPACE, KEY_DOWN}), 0, "AB"},
        {"Backspace inside", "ABCDE", 5, keys({KEY_RIGHT, KEY_RIGHT, KEY_BACKSPACE, KEY_DOWN}), 0, "ACDE"},
        {"Backspace inside then typing", "ABCDE", 5, keys({KEY_RIGHT, KEY_RIGHT, KEY_BACKSPACE, "x", KEY_DOWN}), 0, "AxDE"},
        {"Delete under the cursor", "ABCDE", 5, keys({KEY_RIGHT, KEY_DELETE, KEY_DELETE, KEY_DOWN}), 0, "ADE"},
        {"Delete past the end does nothing", "AB", 5, keys({KEY_RIGHT, KEY_RIGHT, KEY_DELETE, KEY_DOWN}), EDIT_UNCHANGED, "AB"},
        {"Delete then insert", "ABCDE", 5, keys({KEY_DELETE, KEY_INSERT, "Z", KEY_DOWN}), 0, "ZBCDE"},
        {"restore brings the given text back", "ABCDE", 5, keys({"XY", KEY_DELETE, KEY_RESTORE, KEY_DOWN}), EDIT_UNCHANGED, "ABCDE"},
        {"restore puts the cursor at the start", "ABCDE", 5, keys({"XY", KEY_RESTORE, "Q", KEY_DOWN}), 0, "QBCDE"},
        {"restore of a blank field empties it", "ABCDE", -5, keys({"XY", KEY_RESTORE, "Q", KEY_DOWN}), 0, "Q"},
        {"clear to end, Return cuts", "ABCDE", 5, keys({KEY_RIGHT, KEY_RIGHT, KEY_CLEAR_END, "\r"}), 0, "AB"},
        {"clear to end leaves blanks to the field length", "ABCDE", 5, keys({KEY_RIGHT, KEY_RIGHT, KEY_CLEAR_END, KEY_DOWN}), 0, "AB   "},
        {"clear to end of a short text", "AB", 5, keys({KEY_RIGHT, KEY_CLEAR_END, KEY_DOWN}), 0, "A    "},
    };
    for (const auto& c : cases) run(c);
}

// With length 0 there is no field: the first key comes back as its code, and the caller's text is
// not touched, not even by Return.
TEST_F(Editor, LengthZeroReturnsTheTranslatedKey) {
    const EditCase cases[] = {
        {"Escape", "keep", 0, keys({KEY_ESCAPE}), KEY_ESCAPE, "keep"},
        {"a character", "keep", 0, "y", 'y', "keep"},
        {"Up", "keep", 0, keys({KEY_UP}), KEY_UP, "keep"},
        {"Return", "keep", 0, "\r", KEY_RETURN, "keep"},
        {"Help with look-up offered", "keep", 0, keys({KEY_HELP}), KEY_HELP, "keep", ROW, COLUMN + 80},
    };
    for (const auto& c : cases) run(c);
}

TEST_F(Editor, TheFieldIsShownWithFillCharactersAndTheModeHint) {
    char text[6] = "ABC";
    KeyScript script(keys({KEY_RIGHT}));
    // The script holds a single Right, so the editor is interrupted while asking for its second
    // key and the checks below see the field still in editing state.
    EXPECT_THROW(ut_edit_field(ROW, COLUMN, ATTR_MESSAGE, 5, text), ScriptEnded);
    const pty::TerminalScreen& shown = station_.screen();
    EXPECT_EQ(station_.text(ROW, COLUMN, 5), "ABC__");
    EXPECT_TRUE(shown.cell(ROW, COLUMN).attributes.reverse) << "the field is being edited";
    EXPECT_TRUE(shown.cell(ROW, COLUMN + 4).attributes.reverse);
    EXPECT_EQ(station_.text(21, 72, 3), "Chg");
    EXPECT_EQ(shown.cursor_row(), ROW);
    EXPECT_EQ(shown.cursor_column(), COLUMN + 1) << "the cursor follows Right";
}

// Counterpart of the test above: once the edit ends, reverse video is gone and the fill characters
// have turned into blanks.
TEST_F(Editor, LeavingShowsTheTextInTheFieldsOwnAttribute) {
    char text[6] = "ABC";
    KeyScript script(keys({"x", KEY_DOWN}));
    EXPECT_EQ(ut_edit_field(ROW, COLUMN, ATTR_MESSAGE, 5, text), 0);
    const pty::TerminalScreen& shown = station_.screen();
    EXPECT_EQ(station_.text(ROW, COLUMN, 5), "xBC  ");
    EXPECT_FALSE(shown.cell(ROW, COLUMN).attributes.reverse);
    EXPECT_TRUE(shown.cell(ROW, COLUMN).attributes.bold) << "the message attribute";
}

TEST_F(Editor, WhatEachKeyShows) {
    struct ShownCase {
        const char* name;
        const char* given;
        std::string typed;
        const char* field;  // the 5 positions while still editing
    };
    const ShownCase cases[] = {
        {"typing in change mode", "ABC", keys({KEY_RIGHT, "xy"}), "Axy__"},
        {"typing in insert mode", "ABC", keys({KEY_RIGHT, KEY_INSERT, "x"}), "AxBC_"},
        {"Backspace at the end", "ABC", keys({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_BACKSPACE}), "AB___"},
        {"Backspace inside", "ABCDE", keys({KEY_RIGHT, KEY_RIGHT, KEY_BACKSPACE}), "ACDE_"},
        {"Delete", "ABCDE", keys({KEY_RIGHT, KEY_DELETE}), "ACDE_"},
        {"clear to end", "ABCDE", keys({KEY_RIGHT, KEY_RIGHT, KEY_CLEAR_END}), "AB___"},
        {"restore", "ABC", keys({"xyz", KEY_RESTORE}), "ABC__"},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh screen, so cells left by the case before cannot pass for its own
        // output.
        TestScreen station;
        char text[6] = {};
        std::strcpy(text, c.given);
        KeyScript script(c.typed);
        EXPECT_THROW(ut_edit_field(ROW, COLUMN, 0, 5, text), ScriptEnded) << c.name;
        EXPECT_EQ(station.text(ROW, COLUMN, 5), c.field) << c.name;
        EXPECT_STREQ(text, c.given) << c.name << ": the caller's text waits for the end of the edit";
    }
}

// The first edit is broken off in insert mode, and the second starts with an empty script: it
// throws at its first read, after the field and the hint have been drawn.
TEST_F(Editor, InsertShowsInsAndChg) {
    char text[6] = "ABC";
    {
        KeyScript script(keys({KEY_INSERT}));
        EXPECT_THROW(ut_edit_field(ROW, COLUMN, 0, 5, text), ScriptEnded);
    }
    EXPECT_EQ(station_.text(21, 72, 3), "Ins");
    KeyScript script("");
    EXPECT_THROW(ut_edit_field(ROW, COLUMN, 0, 5, text), ScriptEnded);
    EXPECT_EQ(station_.text(21, 72, 3), "Chg") << "a new field starts in change mode";
}

TEST_F(Editor, AFullFieldRingsTheBell) {
    char text[6] = "ABCDE";
    const int before = station_.screen().bells();
    // In insert mode "Z" is refused because the field is full, the first ring. Back in change mode
    // four Rights reach position 4, "Y" replaces "E", and "X" has no position left, the second
    // ring.
    KeyScript script(keys({KEY_INSERT, "Z", KEY_INSERT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, "YX", KEY_DOWN}));
    EXPECT_EQ(ut_edit_field(ROW, COLUMN, 0, 5, text), 0);
    EXPECT_STREQ(text, "ABCDY");
    EXPECT_EQ(station_.screen().bells() - before, 2);
}

// The first call is interrupted, which leaves the hint standing and the caller's "ABC" as it was.
// The second returns normally, and the ten cells of the hint are line characters again.
TEST_F(Editor, TheLookUpHintIsShownAndErased) {
    char text[6] = "ABC";
    {
        KeyScript script("x");
        EXPECT_THROW(ut_edit_field(ROW, COLUMN + EDIT_LOOKUP_COLUMN, 0, 5, text), ScriptEnded);
    }
    EXPECT_EQ(station_.text(21, 17, 10), "F6=Look-Up");
    EXPECT_EQ(station_.text(ROW, COLUMN, 5), "xBC__") << "80 is taken off the column";
    KeyScript script(keys({KEY_LOOKUP}));
    EXPECT_EQ(ut_edit_field(ROW, COLUMN + EDIT_LOOKUP_COLUMN, 0, 5, text), KEY_LOOKUP);
    EXPECT_EQ(station_.text(21, 17, 10), "──────────");
}

// The message is drawn and the message line is marked as in use by separate calls; the edit then
// has to leave row 23 blank.
TEST_F(Editor, LeavingClearsAMessageOnRow23) {
    ut_scr_printf_at(23, 0, ATTR_ERROR, "Record In Use");
    ut_scr_set_message_line(true);
    char text[6] = "ABC";
    KeyScript script(keys({KEY_DOWN}));
    EXPECT_EQ(ut_edit_field(ROW, COLUMN, 0, 5, text), EDIT_UNCHANGED);
    EXPECT_EQ(station_.screen().row_text(23), "");
}

// The window starts at row 2, column 4, so field position 3, 5 lands on screen row 5, column 9.
// Its bottom frame is row 2 + 10 = 12, and the hint begins 7 columns before column 44.
TEST_F(Editor, InsideAWindowTheHintIsOnTheBottomFrame) {
    ASSERT_EQ(ut_win_open(2, 4, 10, 40, ATTR_WINDOW), 0);
    char text[6] = "ABC";
    KeyScript script(keys({KEY_INSERT}));
    EXPECT_THROW(ut_edit_field(3, 5, 0, 5, text), ScriptEnded);
    EXPECT_EQ(station_.text(12, 4 + 40 - 7, 3), "Ins");
    EXPECT_EQ(station_.text(2 + 3, 4 + 5, 5), "ABC__") << "the field's place is window-relative";
    ut_win_close();
}

// The result arrives with four decimals and is cut to the field: 36.0000 becomes "36.00" in 5
// positions. The cursor is left behind it, which is why Return cuts nothing and why a "1" typed
// after 7.0000 gives "7.00001".
TEST_F(Editor, CtrlCInTheFirstPositionPutsTheCalculatorsResultInTheField) {
    const EditCase cases[] = {
        {"the result replaces the text", "ABCDE", 10, keys({"\x03" "12*3=S\r"}), 0, "36.0000"},
        {"cut to the field", "ABCDE", 5, keys({"\x03" "12*3=S\r"}), 0, "36.00"},
        {"the cursor stands after it", "ABCDE", 10, keys({"\x03" "7S", "1", KEY_DOWN}), 0, "7.00001"},
        {"Q hands nothing back", "ABCDE", 10, keys({"\x03" "12Q", KEY_DOWN}), EDIT_UNCHANGED, "ABCDE"},
    };
    for (const auto& c : cases) run(c);
}

// The letter after "a" must land in the field at position 0, which shows that the prompt took its
// own keys and left the cursor where it was. "k" is no choice, so the prompt waits for the "a"
// behind it.
TEST_F(Editor, CtrlZInTheFirstPositionAsksAndAGoesOn) {
    run({"a returns to the field", "ABCDE", 5, keys({"\x1a" "a" "x", KEY_DOWN}), 0, "xBCDE"});
    run({"another key rings and asks again", "ABCDE", 5, keys({"\x1a" "ka" "y", KEY_DOWN}), 0, "yBCDE"});
}

// 90 characters in a field asked to be 100 long come back as 80. Down reports 0 here although
// nothing was typed, since the cut text differs from the caller's.
TEST_F(Editor, NoFieldIsLongerThanEighty) {
    char text[101];
    std::memset(text, 'a', 90);
    text[90] = '\0';
    KeyScript script(keys({KEY_DOWN}));
    EXPECT_EQ(ut_edit_field(ROW, 0, 0, 100, text), 0);
    EXPECT_EQ(std::string(text), std::string(80, 'a'));
}

TEST_F(Editor, PcKeysEditTheSameWay) {
    // Switches the key sequences before the script is built and read. Right and Delete remove the
    // "B", Left returns to the "A", and "z" overwrites it.
    use_pc_keys();
    run({"arrows and Delete", "ABCDE", 5, keys({KEY_RIGHT, KEY_DELETE, KEY_LEFT, "z", KEY_DOWN}), 0, "zCDE"});
}

TEST_F(Editor, LeavingTheFieldClearsTheMessageLine) {
    // Tab belongs in this list only because the cursor is still at position 0; further right it
    // would be ignored and the script would run out.
    for (const std::string& leave : {keys({KEY_DOWN}), std::string("\r"), keys({KEY_UP}), std::string("\t")}) {
        ut_scr_set_message_line(true);
        char text[6] = "ABCDE";
        KeyScript script(leave);
        ut_edit_field(ROW, COLUMN, 0, 5, text);
        EXPECT_FALSE(ut_scr_message_line());
    }
    ut_scr_set_message_line(true);
    char text[6] = "ABCDE";
    KeyScript script(keys({KEY_HELP}));
    ut_edit_field(ROW, COLUMN, 0, 5, text);
    EXPECT_TRUE(ut_scr_message_line()) << "help does not leave the field";
    // Help left the mark set, so the test takes it back itself.
    ut_scr_set_message_line(false);
}

// Here the first edit ends normally in insert mode. If the mode carried over, "X" would be
// inserted and give "XABC" instead of "XBC".
TEST_F(Editor, EveryCallStartsInChangeMode) {
    char text[6] = "ABC";
    {
        KeyScript script(keys({KEY_INSERT, KEY_DOWN}));
        ut_edit_field(ROW, COLUMN, 0, 5, text);
    }
    run({"second call", "ABC", 5, keys({"X", KEY_DOWN}), 0, "XBC"});
}

}  // namespace
