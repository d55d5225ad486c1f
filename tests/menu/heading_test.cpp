// The heading of every program screen, drawn on an emulated PC console.
#include "menu/heading.h"

#include <gtest/gtest.h>

#include "data/auth.h"
#include "menu/pc_screen.h"
#include "support/config_fixture.h"

namespace {

class HeadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture::write_installation(dir);
        fixture::be_program(17);
        ASSERT_EQ(ut_auth_load_company("TMAR", "01"), 0);
    }
    fixture::TempDir dir;
    fixture::PcScreen screen;
};

TEST_F(HeadingTest, HeadingLineRulesAndCompany) {
    EXPECT_EQ(ut_scr_heading(HEADING_DRAW), 0);
    std::string heading = screen.row(0);
    EXPECT_EQ(heading.substr(0, 25), "Receivables 2            ");
    EXPECT_EQ(heading.substr(46), std::string(9, ' ') + "Ver.TMAR17:02.02 03/15/91");
    // "Post Charges" has 12 characters: 40 - 6.
    EXPECT_EQ(heading.substr(34, 12), "Post Charges");
    EXPECT_EQ(heading.substr(27, 7), std::string(7, ' '));
    EXPECT_EQ(screen.attribute(0, 34), 0x0f);  // the message attribute
    EXPECT_EQ(screen.attribute(0, 0), 0x03);   // the hint attribute

    // The company line is centred in the rule; trailing blanks of the name are not shown.
    std::string company = " 01-Harbor Point Distributing Co. ";
    std::string rule = screen.row(1);
    size_t start = 40 - company.size() / 2;
    EXPECT_EQ(rule.substr(start, company.size()), company);
    EXPECT_EQ(rule.substr(0, start), std::string(start, '\xc4'));
    EXPECT_EQ(rule.substr(start + company.size()), std::string(80 - start - company.size(), '\xc4'));

    std::string lower = screen.row(21);
    EXPECT_EQ(lower.substr(0, 5), std::string(5, '\xc4'));
    EXPECT_EQ(lower.substr(5, 7), "F1=Help");
    EXPECT_EQ(lower.substr(12), std::string(68, '\xc4'));
}

TEST_F(HeadingTest, UtilityApplicationNamesItsEditionAndTheConsole) {
    fixture::be_program(2, "Specify Station", "UTIL");
    std::strcpy(g_program.company, "00");
    ut_auth_load_company("UTIL", "00");
    ut_scr_heading(HEADING_DRAW);
    EXPECT_EQ(screen.row(0).substr(0, 25), "Tandrel+ Veran           ");
    // No company line for company 00; the station number at column 58.
    EXPECT_EQ(screen.row(1).substr(58, 10), "Console:00");
    EXPECT_EQ(screen.row(1).substr(30, 10), std::string(10, '\xc4'));
}

TEST_F(HeadingTest, ClearOnlyAndOverlay) {
    ut_scr_heading(HEADING_DRAW);
    ut_scr_printf_at(10, 10, 0, "keep me");
    ut_scr_heading(HEADING_OVERLAY);
    EXPECT_EQ(screen.row(10).substr(10, 7), "keep me");
    EXPECT_EQ(screen.row(0).substr(34, 12), "Post Charges");
    ut_scr_heading(HEADING_CLEAR);
    EXPECT_EQ(screen.row(0), std::string(80, ' '));
    EXPECT_EQ(screen.row(10), std::string(80, ' '));
}

}  // namespace
