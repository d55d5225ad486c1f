// The application table, the path table and the working date, on installations written in a
// temporary directory. Station numbers come from TERMNO, so tests of a particular station run
// in a child process that establishes the station afresh.
#include "sys/config.h"

#include <gtest/gtest.h>

#include "platform/bytes.h"
#include "support/config_fixture.h"
#include "sys/file_header.h"
#include "sys/service.h"
#include "sys/station_record.h"
#include "sys/system.h"

namespace {

using fixture::MessageLog;
using fixture::run_in_child;

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture::write_installation(dir);
        fixture::be_program(17);
    }
    fixture::TempDir dir;
};

// Runs `body` as station `station`.
int as_station(int station, const std::function<int()>& body) {
    // The new TERMNO is set in the child only, and ut_sys_release makes the next call establish
    // the station from it. A failed expectation inside the child would not reach the parent's test
    // result, so the bodies return a different non-zero number for each failure and the caller
    // checks for 0.
    return run_in_child([&] {
        setenv("TERMNO", std::to_string(station).c_str(), 1);
        ut_sys_release();
        return body();
    });
}

TEST_F(ConfigTest, CompanyOfTheStationsColumn) {
    admin::ApplicationEntry tmar{"TMAR", {}};
    // The station number indexes the companies directly. Station 4 gets a different company so
    // that a column off by one shows, and the row TMA before TMAR catches a comparison that
    // accepts a mere prefix.
    tmar.companies[3] = "07";
    tmar.companies[4] = "09";
    admin::write_application_table(dir.file("UTAPPLTB.DAT"), {{"UTIL", {}}, {"TMA", {}}, tmar});
    int status = as_station(3, [] {
        char company[3] = "??";
        if (ut_cfg_company("TMAR", company) != 0) return 1;
        return std::string(company) == "07" ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
}

// TERMNO keeps its sign through the reduction modulo 32, so a station number can be negative:
// such a station has no column in the application table and so no company.
// A negative TERMNO is reduced into the 32 stations too, so it always names a column.
TEST_F(ConfigTest, ANegativeTermnoNamesAStationOfTheTable) {
    // The remainder of -3 by 32 is -3 in C++, and adding 32 gives station 29, the number
    // SVC_STATION must report.
    int status = as_station(-3, [] {
        MessageLog log;
        char company[3] = "??";
        if (ut_service(SVC_STATION, {}) != 29) return 1;
        if (ut_cfg_company("TMAR", company) != 0) return 2;
        return log.shown.empty() ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(ConfigTest, ApplicationWithoutRowIsMessage25) {
    MessageLog log;
    // The buffer starts as 01 to show that a failed lookup leaves the caller's company as it was.
    char company[3] = "01";
    EXPECT_EQ(ut_cfg_company("TMXX", company), 25);
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].location, 91);
    EXPECT_EQ(log.shown[0].number, 25);
    EXPECT_EQ(log.texts[0], "");
    EXPECT_STREQ(company, "01");
}

TEST_F(ConfigTest, ModuleMenuWithoutCompanyIsNotReported) {
    // With program number 0 the lookup still returns 25 but shows no message.
    g_program.program = 0;
    MessageLog log;
    char company[3] = "";
    EXPECT_EQ(ut_cfg_company("TMXX", company), 25);
    EXPECT_TRUE(log.shown.empty());
    // The product menu reports it although its program number is 0.
    std::strcpy(g_program.application, "MARQ");
    // The log is the same one as before, so a count of 1 means that only this second call was
    // reported.
    EXPECT_EQ(ut_cfg_company("TMXX", company), 25);
    EXPECT_EQ(log.shown.size(), 1u);
}

TEST_F(ConfigTest, MissingApplicationTableIsMessage25) {
    std::filesystem::remove(dir.file("UTAPPLTB.DAT"));
    MessageLog log;
    char company[3] = "";
    // A missing table gives the same 25 as a missing row, not the status of the failed open.
    EXPECT_EQ(ut_cfg_company("TMAR", company), 25);
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].number, 25);
}

TEST_F(ConfigTest, UnreadableApplicationTableReportsTheReadResult) {
    // The header promises two applications; the file ends after the first.
    std::vector<uint8_t> file = fixture::read_file(dir.file("UTAPPLTB.DAT"));
    // The header fills one record, so two records keep the header and the first application. The
    // search for TMAR then reads past the end and must return SR_SHORT with the file's name, not
    // the 25 of an application without a row.
    file.resize(2 * APPL_RECORD_SIZE);
    std::ofstream(dir.file("UTAPPLTB.DAT"), std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    MessageLog log;
    char company[3] = "";
    EXPECT_EQ(ut_cfg_company("TMAR", company), SR_SHORT);
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].location, 91);
    EXPECT_EQ(log.shown[0].number, SR_SHORT);
    EXPECT_EQ(log.texts[0], "UTAPPLTB.DAT");
}

TEST_F(ConfigTest, PathOfAnIndex) {
    admin::write_path_table(dir.file("UTPATHTB.DAT"), {"/srv/ar/", "/srv/data/"});
    MessageLog log;
    char directory[PATH_RECORD_SIZE] = "unchanged";
    // Path numbers count from 1, so 2 is the second directory written.
    EXPECT_EQ(ut_cfg_path(2, directory), 0);
    EXPECT_STREQ(directory, "/srv/data/");
    std::strcpy(directory, "unchanged");
    // With two entries, 0 lies below the table, 3 is the first past its end and 255 is the largest
    // index a byte can hold. These return -1 without a message and leave the buffer alone.
    for (uint8_t index : {0, 3, 255}) {
        EXPECT_EQ(ut_cfg_path(index, directory), -1) << int{index};
        EXPECT_STREQ(directory, "unchanged");
    }
    EXPECT_TRUE(log.shown.empty());
}

TEST_F(ConfigTest, MissingPathTableIsCreatedEmpty) {
    std::filesystem::remove(dir.file("UTPATHTB.DAT"));
    MessageLog log;
    char directory[PATH_RECORD_SIZE] = "";
    // The new table has no entries, so index 1 gives the same quiet -1 as an index outside the
    // table.
    EXPECT_EQ(ut_cfg_path(1, directory), -1);
    EXPECT_TRUE(log.shown.empty());
    std::vector<uint8_t> file = fixture::read_file(dir.file("UTPATHTB.DAT"));
    // This must stop the test on a short file, because the header fields are read straight from
    // the buffer below.
    ASSERT_GE(file.size(), size_t{FILE_HEADER_SIZE});
    EXPECT_EQ(tmar::get_be32(file.data() + FH_NEXT_FREE), 1u);
    EXPECT_EQ(tmar::get_be32(file.data() + FH_IN_USE), 0u);
    EXPECT_EQ(tmar::get_be32(file.data() + FH_HIGHEST_USED), 0u);
}

TEST_F(ConfigTest, UnreadablePathTableIsReportedAtLocation87) {
    fixture::write_file(dir.file("UTPATHTB.DAT"), "0123456789");
    MessageLog log;
    char directory[PATH_RECORD_SIZE] = "";
    // Unlike a missing table, one that is present but too short is reported and its status
    // returned.
    EXPECT_EQ(ut_cfg_path(1, directory), SR_SHORT);
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].location, 87);
    EXPECT_EQ(log.texts[0], "UTPATHTB.DAT");
}

std::string station_date(const std::string& config, int station, int offset) {
    std::vector<uint8_t> file = fixture::read_file(config);
    // One record precedes that of station 0, so station 2 starts at 3 * STATION_RECORD_SIZE. The
    // length is bounded by the field because a full field need not hold a NUL.
    const char* at = reinterpret_cast<const char*>(file.data() + (station + 1) * STATION_RECORD_SIZE + offset);
    return std::string(at, strnlen(at, ST_DATE_SIZE));
}

TEST_F(ConfigTest, WorkingDateIsSetToTodayInTheStationsRecord) {
    struct Case {
        const char* today;
        const char* expected;
    };
    // The divider carries the century: 1991 is written with slashes, 2026 with dots.
    for (Case c : {Case{"03/05/1991", "03/05/91"}, Case{"12/22/2026", "12.22.26"}}) {
        // TMAR_TODAY is set before the child starts, which inherits it.
        setenv("TMAR_TODAY", c.today, 1);
        int status = as_station(2, [] { return ut_cfg_set_working_date(); });
        EXPECT_EQ(status, 0) << c.today;
        EXPECT_EQ(station_date(dir.file("UTCONFIG.DAT"), 2, ST_WORKING_DATE), c.expected);
        EXPECT_EQ(station_date(dir.file("UTCONFIG.DAT"), 2, ST_WORKING_DATE_SET_ON), c.expected);
        // The other stations keep theirs.
        EXPECT_EQ(station_date(dir.file("UTCONFIG.DAT"), 1, ST_WORKING_DATE), "03/15/91");
    }
    unsetenv("TMAR_TODAY");
}

TEST_F(ConfigTest, WorkingDateWhileAnotherStationHoldsTheFile) {
    char path[FILE_PATH_SIZE];
    ut_cfg_file_path(path, "AUSER", "UTCONFIG.DAT");
    int16_t handle = -1;
    // The parent keeps this handle open while the child tries to set its date, which is what makes
    // the child's call end in SR_DENIED. If the open failed there would be nothing to refuse, so
    // the test stops here.
    ASSERT_EQ(ut_service(SVC_OPEN, {.name = path, .mode = 0, .handle_out = &handle}), SR_OK);
    int status = as_station(1, [] {
        MessageLog log;
        int16_t result = ut_cfg_set_working_date();
        if (result != SR_DENIED) return 1;
        if (log.shown.size() != 1 || log.shown[0].location != 136 || log.texts[0] != "UTCONFIG.DAT") return 2;
        return 0;
    });
    ut_service(SVC_CLOSE, {.handle = handle});
    EXPECT_EQ(status, 0);
}

}  // namespace
