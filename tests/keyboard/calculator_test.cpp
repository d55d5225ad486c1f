// The calculator driven by its keys: what "S" hands back to the field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "key_script.h"
#include "menu/calculator.h"
#include "screen/keyboard.h"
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
    void SetUp() override {
        std::memset(g_station_record, 0, sizeof g_station_record);
        use_terminal_keys();
    }
    void TearDown() override { std::memset(g_station_record, 0, sizeof g_station_record); }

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

}  // namespace
