// The company record of the heading, read from the company file.
#include <gtest/gtest.h>

#include <algorithm>

#include "data/auth.h"
#include "support/config_fixture.h"
#include "sys/service.h"

namespace {

class CompanyTest : public ::testing::Test {
protected:
    // Each test gets its own installation in a temporary directory, so a company file overwritten
    // by one test cannot reach the next.
    void SetUp() override { fixture::write_installation(dir); }
    fixture::TempDir dir;
};

bool all_zero() {
    return std::all_of(std::begin(g_company_record), std::end(g_company_record), [](uint8_t b) { return b == 0; });
}

TEST_F(CompanyTest, CompanyRecordOfTheApplicationAndCompany) {
    // The 0xAA fill leaves no NUL in the record, so the string comparisons pass only if the load
    // itself ends each text.
    std::fill(std::begin(g_company_record), std::end(g_company_record), 0xAA);
    EXPECT_EQ(ut_auth_load_company("TMAR", "01"), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(g_company_record + CR_NAME), "Harbor Point Distributing Co.");
    EXPECT_STREQ(reinterpret_cast<const char*>(g_company_record + CR_EDITION), "Receivables 2");
}

TEST_F(CompanyTest, UtilityApplicationNamesTheMakerWithoutAFile) {
    // Company 01 is asked for, yet the record comes back with code 00.
    EXPECT_EQ(ut_auth_load_company("UTIL", "01"), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(g_company_record + CR_COMPANY_CODE), "00");
    EXPECT_STREQ(reinterpret_cast<const char*>(g_company_record + CR_NAME), "Orvel Systems, Inc.");
}

TEST_F(CompanyTest, NoCompanyOrNoFileLeavesTheRecordZero) {
    // A successful load comes before each of the first two checks, so the zeros prove that old
    // contents were cleared. Company 00 is no error and returns 0, while a missing or short file
    // returns its status.
    ASSERT_EQ(ut_auth_load_company("TMAR", "01"), 0);
    EXPECT_EQ(ut_auth_load_company("TMAR", "00"), 0);
    EXPECT_TRUE(all_zero());
    ASSERT_EQ(ut_auth_load_company("TMAR", "01"), 0);
    EXPECT_EQ(ut_auth_load_company("TMAR", "02"), SR_NOT_FOUND);
    EXPECT_TRUE(all_zero());
    fixture::write_file(dir.file("TMAR01DS.DAT"), std::string(100, 'x'));
    EXPECT_EQ(ut_auth_load_company("TMAR", "01"), SR_SHORT);
    EXPECT_TRUE(all_zero());
}

}  // namespace
