// The common start of every program, each case in a child process (the station, the message
// cache and the company are per executable run).
#include "host/start.h"

#include <gtest/gtest.h>

#include "data/auth.h"
#include "platform/console.h"
#include "support/config_fixture.h"
#include "support/terminal_records.h"
#include "sys/station_record.h"
#include "sys/system.h"

namespace {

using fixture::MessageLog;

class StartTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture::write_installation(dir);
        admin::CompanyEntry company{"01", "Harbor Point Distributing Co.", "Receivables 2", {}, {}};
        company.program_paths.fill(1);
        company.codes[0] = 555;
        company.codes[17] = 123;
        admin::write_company_file(dir.file("TMAR01DS.DAT"), company);
    }

    // Starts program `program` of `application` as station `station` with the keys typed.
    // The body checks what it sees after the start; a start that leaves writes the next
    // program to the file "next" and gives PROGRAM_ENDED. The messages shown are written to
    // the file "messages" as location/number lines.
    int start(int station, const char* application, uint8_t program, const std::string& keys, const std::function<int()>& body) {
        std::string next = dir.file("next");
        std::string messages = dir.file("messages");
        fixture::write_file(messages, "");
        return fixture::run_in_child([&] {
            ut_msg_set_observer([&](const ShownMessage& message) {
                std::ofstream(messages, std::ios::app) << message.location << "/" << message.number << "\n";
            });
            setenv("TERMNO", std::to_string(station).c_str(), 1);
            ut_sys_release();
            tmar::ConsoleScript script{keys, "", 0};
            tmar::console_attach_script(&script);
            fixture::be_program(program, "Post Charges", application);
            std::strcpy(g_program.company, "??");
            try {
                if (ut_prog_start() != 0) return 100;
            } catch (const ProgramEnd&) {
                fixture::write_file(next, ut_prog_next());
                return fixture::PROGRAM_ENDED;
            }
            return body();
        });
    }

    std::string next() { return fixture::read_text(dir.file("next")); }
    std::string messages() { return fixture::read_text(dir.file("messages")); }

    fixture::TempDir dir;
};

TEST_F(StartTest, ConfiguredStationFindsItsCompanyAndItsRecord) {
    int status = start(1, "TMAR", 19, "", [] {
        if (!g_station_loaded || std::strcmp(g_program.company, "01") != 0) return 1;
        return std::strcmp(reinterpret_cast<const char*>(g_company_record + CR_NAME), "Harbor Point Distributing Co.");
    });
    EXPECT_EQ(status, 0);
}

TEST_F(StartTest, OtherApplicationsRunWithoutCompanyAndWithoutCode) {
    int status = start(1, "XMAR", 17, "", [] {
        if (std::strcmp(g_program.company, "00") != 0) return 1;
        return g_company_record[CR_NAME] == 0 ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(StartTest, ModuleMenuRunsWithoutCode) {
    EXPECT_EQ(start(1, "TMAR", 0, "", [] { return 0; }), 0);
    EXPECT_EQ(messages(), "");
}

TEST_F(StartTest, RightCodeRunsTheProgram) {
    EXPECT_EQ(start(1, "TMAR", 17, "123\r", [] { return 0; }), 0);
    EXPECT_EQ(messages(), "");
}

TEST_F(StartTest, WrongCodeShowsMessage22AndGoesToTheModuleMenu) {
    int status = start(1, "TMAR", 17, "99\r", [] { return 0; });
    EXPECT_EQ(status, fixture::PROGRAM_ENDED);
    EXPECT_EQ(messages(), "0/22\n");
    EXPECT_TRUE(next().ends_with("TMAR0002.OVR")) << next();
}

TEST_F(StartTest, MissingCompanyFileRefusesAProtectableProgram) {
    std::filesystem::remove(dir.file("TMAR01DS.DAT"));
    EXPECT_EQ(start(1, "TMAR", 19, "", [] { return 0; }), fixture::PROGRAM_ENDED);
    // Refused as a wrong code would be. Finding the module menu's directory meets the missing
    // file too, but the message line is taken by then; the module menu has no directory.
    EXPECT_EQ(messages(), "0/22\n");
    EXPECT_EQ(next(), "TMAR0002.OVR");
}

TEST_F(StartTest, UndefinedStationGoesToTheStationSetUp) {
    EXPECT_EQ(start(31, "TMAR", 19, "", [] { return 0; }), fixture::PROGRAM_ENDED);
    EXPECT_EQ(next(), "UTIL0202.OVR");
}

TEST_F(StartTest, StationWithoutWorkingDateGetsToday) {
    std::vector<admin::StationEntry> stations{{1, tmar_test::ansi_terminal_record("")}};
    admin::write_station_config(dir.file("UTCONFIG.DAT"), stations);
    setenv("TMAR_TODAY", "07/04/2026", 1);
    int status = start(1, "TMAR", 19, "", [] {
        return std::strcmp(reinterpret_cast<const char*>(g_station_record + ST_WORKING_DATE), "07.04.26");
    });
    unsetenv("TMAR_TODAY");
    EXPECT_EQ(status, 0);
    std::vector<uint8_t> file = fixture::read_file(dir.file("UTCONFIG.DAT"));
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + 2 * STATION_RECORD_SIZE + ST_WORKING_DATE), "07.04.26");
}

TEST_F(StartTest, MessageCacheIsLoadedAtTheStart) {
    std::string messages = dir.file("UTMESSAG.DAT");
    int status = start(1, "TMAR", 19, "", [&] {
        std::filesystem::remove(messages);
        MessageLog log;
        ut_msg_show(44, 62, "");
        return log.shown.size() == 1 && log.shown[0].line.find("Invalid entry") != std::string::npos ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
