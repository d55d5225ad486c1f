// The operator's code for a protected program or function, typed blind on a scripted console,
// and the company record of the heading.
#include "data/auth.h"
#include "menu/auth_prompt.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/console.h"
#include "support/config_fixture.h"
#include "support/terminal_records.h"
#include "sys/service.h"
#include "sys/station_record.h"

namespace {

using fixture::MessageLog;

// Each test types through check() against a company record with known codes. Program 19 is given
// none, which the test of an unprotected program relies on.
class AuthTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture::write_installation(dir);
        fixture::be_program(17);
        admin::CompanyEntry company{"01", "Harbor Point Distributing Co.  ", "Receivables 2", {}, {}};
        company.codes[17] = 123;
        company.codes[18] = 12;
        company.codes[AUTH_CLEAR] = 2468;
        company.codes[AUTH_SYSTEM_MANAGER] = 99;
        admin::write_company_file(dir.file("TMAR01DS.DAT"), company);
        // A terminal station, so that what the console sends can be read.
        admin::Bytes station = tmar_test::ansi_terminal_record("03/15/91");
        std::copy(station.begin(), station.end(), g_station_record);
        tmar::console_attach_script(&script);
    }
    // The console holds a pointer to the script, a member of this fixture, so it must be detached
    // before the fixture is destroyed.
    void TearDown() override { tmar::console_attach_script(nullptr); }

    // The script is reset for each call, so output and consumed describe the last check only.
    int16_t check(int16_t number, const std::string& keys) {
        script.input = keys;
        script.consumed = 0;
        script.output.clear();
        return ut_auth_check("TMAR", "01", number);
    }

    fixture::TempDir dir;
    tmar::ConsoleScript script;
};

TEST_F(AuthTest, CodeIsTypedBlind) {
    EXPECT_EQ(check(17, "00123\r"), 0);
    EXPECT_NE(script.output.find("Enter Company 01's Authorization For Program TMAR17:"), std::string::npos);
    // One X for each of the five digits and none for Return. Leading zeros do not matter: 00123
    // matches the code 123.
    EXPECT_EQ(std::count(script.output.begin(), script.output.end(), 'X'), 5);
    EXPECT_EQ(script.output.find("123"), std::string::npos);
}

TEST_F(AuthTest, TypedCodes) {
    struct Case {
        int16_t number;
        const char* keys;
        int16_t expected;
    };
    // The number is read up to the first character that can't belong to it, after leading blanks
    // and a sign. So "12A" gives 12, but "1 2" gives 1 and is refused.
    for (Case c : {Case{17, "123\r", 0}, Case{17, "124\r", 22}, Case{17, "\r", 22}, Case{18, "12A\r", 0}, Case{18, " 12\r", 0},
                   Case{18, "+12\r", 0}, Case{18, "1 2\r", 22}}) {
        EXPECT_EQ(check(c.number, c.keys), c.expected) << c.keys;
    }
}

TEST_F(AuthTest, SixthKeyRingsTheBellAndIsNotTaken) {
    // The 9 is dropped and 00123 remains. Had it been taken, the code would be 1239 and the answer
    // 22.
    EXPECT_EQ(check(17, "001239\r"), 0);
    EXPECT_EQ(std::count(script.output.begin(), script.output.end(), 'X'), 5);
    EXPECT_NE(script.output.find('\a'), std::string::npos);
}

TEST_F(AuthTest, UnprotectedProgramAsksNothing) {
    EXPECT_EQ(check(19, ""), 0);
    EXPECT_EQ(script.output, "");
}

TEST_F(AuthTest, FunctionsNameThemselves) {
    EXPECT_EQ(check(AUTH_CLEAR, "2468\r"), 0);
    EXPECT_NE(script.output.find("Authorization For Clear:"), std::string::npos);
    EXPECT_NE(script.output.find("Clear Selected."), std::string::npos);
    EXPECT_EQ(check(AUTH_SYSTEM_MANAGER, "99\r"), 0);
    EXPECT_NE(script.output.find("Authorization For System Manager:"), std::string::npos);
    // Only the Clear function confirms its choice with "Selected."; the system manager's code is
    // accepted without it.
    EXPECT_EQ(script.output.find("Selected."), std::string::npos);
}

TEST_F(AuthTest, NumbersAbove104AreRefusedWithoutReading) {
    // With the company file gone, a lookup would answer 66. The 22 below shows that the number is
    // checked first.
    std::filesystem::remove(dir.file("TMAR01DS.DAT"));
    EXPECT_EQ(check(105, "123\r"), 22);
    EXPECT_EQ(check(-1, "123\r"), 22);
    EXPECT_EQ(script.consumed, 0u);
}

TEST_F(AuthTest, CompanyFileProblems) {
    std::filesystem::remove(dir.file("TMAR01DS.DAT"));
    EXPECT_EQ(check(17, "123\r"), 66);
    fixture::write_file(dir.file("TMAR01DS.DAT"), std::string(2 * COMPANY_RECORD_SIZE, '\0'));
    // A file that exists but is too short gives the service's own error, not the 66 of a missing
    // one.
    EXPECT_EQ(check(17, "123\r"), SR_SHORT);
    EXPECT_EQ(script.consumed, 0u);
}

}  // namespace
