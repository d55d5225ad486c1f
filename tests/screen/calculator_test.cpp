// The calculator driven by its keys: what "S" hands back to the field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "key_script.h"
#include "menu/calculator.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "sys/memory.h"
#include "sys/station_record.h"

namespace {

struct CalcCase {
    const char* typed;
    const char* result;
    int16_t field_length = 15;
};

class Calculator : public ::testing::Test {
protected:
    TestScreen station_;

    static void run(const CalcCase& c) {
        KeyScript script(c.typed);
        EXPECT_EQ(ut_calc_open(c.field_length), 0) << c.typed;
        EXPECT_STREQ(g_calc_result, c.result) << c.typed;
        EXPECT_EQ(script.remaining(), 0u) << c.typed << ": keys left unread";
        EXPECT_EQ(ut_win_depth(), 0) << c.typed << ": the window is closed";
    }
};

TEST_F(Calculator, Arithmetic) {
    const CalcCase cases[] = {
        {"12*3=S", "36.0000"},
        {"12*3=S", "36.00", 5},
        {"12*3\rS", "36.0000"},         // Return is "="
        {"1.5+2.25=S", "3.7500"},
        {"7/2=S", "3.5000"},
        {"10-12=S", "-2.0000"},
        {"2+3+4=S", "9.0000"},          // an operator completes the pending one
        {"2+3*4=S", "20.0000"},
        {"12*+3=S", "15.0000"},         // a second operator replaces the first
        {"5N+3=S", "-2.0000"},
        {"5+3C4=S", "4.0000"},          // C forgets the pending operation
        {"200+10%=S", "220.0000"},      // ten percent of the accumulator
        {"12*3=+4=S", "40.0000"},       // the result goes on
        {"007S", "7.0000"},
        {"S", "0.0000"},
    };
    for (const auto& c : cases) run(c);
}

TEST_F(Calculator, Entry) {
    const CalcCase cases[] = {
        {"1.23456S", "1.2345"},         // a fifth decimal is refused
        {"1.2.3S", "1.2300"},           // so is a second point
        {"12.34\x08S", "12.3000"},      // Backspace takes back the last digit
        {"12.34\x7f\x1b" "DS", "12.0000"},
        {"999999999.9999S", "999999999.9999"},
        {"9999999999S", "999999999.0000"},  // the tenth digit would leave the range
        {"999999999.999NS", "-999999999.9990"},
        {"5x?S", "5.0000"},             // keys that are not listed are refused
    };
    for (const auto& c : cases) run(c);
}

TEST_F(Calculator, OutOfRangeIsAnErrorUntilCleared) {
    const CalcCase cases[] = {
        {"10/0=S", "0.0000"},
        {"10/0=5+S", "0.0000"},          // digits and operators are refused in the error state
        {"10/0=C5S", "5.0000"},
        {"999999999+1=S", "0.0000"},
        {"999999999.9999NS", "0.0000"},  // below the lower bound
    };
    for (const auto& c : cases) run(c);
}

TEST_F(Calculator, Memory) {
    const CalcCase cases[] = {
        {"5W3WYS", "8.0000"},           // M+ twice, MR
        {"5M+MRS", "5.0000"},
        {"5m+mrs", "5.0000"},           // lower case counts as upper case
        {"5M+MCMRS", "0.0000"},         // MC hands the memory over and empties it
        {"5M+9MCS", "5.0000"},
        {"8M-3M-MRS", "-11.0000"},
        {"2+3M+MRS", "3.0000"},         // after a digit: the entry
        {"2+3+M+MRS", "5.0000"},        // after an operator: the accumulator
        {"5MQS", "5.0000"},             // M and a key that is no memory key: refused
    };
    for (const auto& c : cases) run(c);
}

TEST_F(Calculator, LeavingWithoutAResult) {
    run({"12Q", ""});
    run({"12q", ""});
    run({"12\x1b\x1b", ""});
}

TEST_F(Calculator, NoWindowNoCalculator) {
    constexpr int WINDOW_LIMIT = 10;
    int opened = 0;
    while (opened < WINDOW_LIMIT && ut_win_open(0, 0, 2, 2, 0) == 0) ++opened;
    ASSERT_EQ(opened, WINDOW_LIMIT);
    KeyScript script("12S");
    EXPECT_LT(ut_calc_open(15), 0);
    EXPECT_STREQ(g_calc_result, "");
    EXPECT_EQ(script.remaining(), 3u);
    while (opened-- > 0) ut_win_close();
}

// The calculator window lies at row 4, column 12 of the screen.
constexpr int WINDOW_ROW = 4;
constexpr int WINDOW_COLUMN = 12;
constexpr int DISPLAY_ROW = WINDOW_ROW + 3;
constexpr int TAPE_COLUMN = WINDOW_COLUMN + 28;

// The screen while the calculator is still open, after the keys typed.
class CalculatorScreen : public Calculator {
protected:
    const pty::TerminalScreen& open_with(const std::string& typed) {
        KeyScript script(typed);
        EXPECT_THROW(ut_calc_open(15), ScriptEnded);
        return station_.screen();
    }
    std::string display() { return station_.text(DISPLAY_ROW, WINDOW_COLUMN + 1, 25); }
    std::string tape_line(int line) { return station_.text(WINDOW_ROW + line, TAPE_COLUMN, 26); }
};

TEST_F(CalculatorScreen, TheWindowWithItsPadAndTitle) {
    const pty::TerminalScreen& shown = open_with("");
    EXPECT_EQ(station_.text(WINDOW_ROW, WINDOW_COLUMN + 18, 16), "Calculator-02.09");
    EXPECT_EQ(station_.text(WINDOW_ROW + 1, WINDOW_COLUMN + 1, 6), "Memory");
    EXPECT_EQ(station_.text(WINDOW_ROW + 13, WINDOW_COLUMN + 3, 21), "S   Q   C   N   T   %");
    EXPECT_EQ(station_.text(WINDOW_ROW + 14, WINDOW_COLUMN + 5, 7), "F1=Help");
    EXPECT_EQ(display(), "                   0.0000");
    EXPECT_EQ(shown.cell(WINDOW_ROW, WINDOW_COLUMN).character, U'\u250C');
}

TEST_F(CalculatorScreen, TheBoundsOfTheDisplay) {
    open_with("999999999.9999=");
    EXPECT_EQ(display(), "           999999999.9999");
    open_with("999999999.999N=");
    EXPECT_EQ(display(), "          -999999999.9990");
}

TEST_F(CalculatorScreen, OutsideTheBoundsIsAnError) {
    const int bells = station_.screen().bells();
    const pty::TerminalScreen& shown = open_with("999999999+1=");
    EXPECT_EQ(display(), " Error                   ");
    EXPECT_EQ(shown.bells() - bells, 1);
    EXPECT_EQ(tape_line(3).substr(0, 14), "Overflow Error");
    open_with("999999999.9999N");
    EXPECT_EQ(display(), " Error                   ");
    open_with("5/0=");
    EXPECT_EQ(display(), " Error                   ");
}

TEST_F(CalculatorScreen, TheTapeListsNumbersAndOperations) {
    open_with("12*3=");
    EXPECT_EQ(tape_line(1), "12.0000  *           │   1");
    EXPECT_EQ(tape_line(2), "3.0000  =            │   2");
    EXPECT_EQ(tape_line(3), "36.0000  Tot         │   3");
    EXPECT_EQ(tape_line(4), "                     │    ");
    EXPECT_EQ(display(), "                  36.0000");
}

TEST_F(CalculatorScreen, TheNewestTapeLineStaysInViewAndTheArrowsScroll) {
    std::string typed;
    for (int i = 1; i <= 15; ++i) typed += std::to_string(i) + "+";  // 15 tape lines
    open_with(typed);
    EXPECT_EQ(tape_line(13), "15.0000  +           │  15");
    const int bells = station_.screen().bells();
    open_with(typed + keys({KEY_DOWN, KEY_UP, KEY_UP}));
    EXPECT_EQ(station_.screen().bells() - bells, 1) << "Down at the newest line rings";
    EXPECT_EQ(tape_line(1), "1.0000  +            │   1");
    EXPECT_EQ(tape_line(13), "13.0000  +           │  13");
    const int more_bells = station_.screen().bells();
    open_with(typed + keys({KEY_UP, KEY_UP, KEY_UP}));
    EXPECT_EQ(station_.screen().bells() - more_bells, 1) << "Up at the oldest line rings";
}

TEST_F(CalculatorScreen, TClearsTheTape) {
    open_with("12*3=T4+");
    EXPECT_EQ(tape_line(1), "4.0000  +            │   1");
    EXPECT_EQ(tape_line(2), "                     │    ");
}

TEST_F(CalculatorScreen, TheMemoryIsShown) {
    open_with("12W");
    EXPECT_EQ(station_.text(WINDOW_ROW + 1, WINDOW_COLUMN + 1, 25), "Memory            12.0000");
}

TEST_F(CalculatorScreen, ATypedEntryIsShownAsTyped) {
    open_with("3.");
    EXPECT_EQ(display(), "                       3.");
}

TEST_F(CalculatorScreen, LeavingRestoresTheScreenBeneath) {
    ut_scr_printf_at(6, 20, 0, "%s", "under the calculator");
    const std::string before = station_.screen().row_text(6);
    run({"1S", "1.0000"});
    EXPECT_EQ(station_.screen().row_text(6), before);
}

}  // namespace
