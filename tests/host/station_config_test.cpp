// Loading the station's configuration record at program start, the hand-over of a station
// that is not set up, and the wait while another station holds the file exclusively.
#include "host/station_config.h"

#include <gtest/gtest.h>


#include "platform/console.h"
#include "support/config_fixture.h"
#include "support/terminal_records.h"
#include "sys/config.h"
#include "sys/service.h"
#include "sys/station_record.h"
#include "sys/system.h"

namespace {

using fixture::MessageLog;
using fixture::run_in_child;

constexpr int LOADED = 42;

class StationConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture::write_installation(dir);
        fixture::be_program(17);
    }
    fixture::TempDir dir;
};

// Loads the configuration as `station` with the console scripted; LOADED when it loaded,
// PROGRAM_ENDED when the station was sent elsewhere (the next program is written to `next`).
int load_as_station(int station, const std::string& next, const std::string& keys = "", const std::string& output = "") {
    return run_in_child([&] {
        setenv("TERMNO", std::to_string(station).c_str(), 1);
        ut_sys_release();
        static tmar::ConsoleScript script;
        static std::string output_file;
        script.input = keys;
        output_file = output;
        tmar::console_attach_script(&script);
        // The console's output is kept for the parent however the run ends, also when the
        // executable is ended from inside.
        auto keep_output = [] {
            if (!output_file.empty()) fixture::write_file(output_file, script.output);
        };
        atexit(keep_output);
        int status = 2;
        try {
            if (ut_file_load_station() == 0 && g_station_loaded) status = LOADED;
        } catch (const ProgramEnd&) {
            fixture::write_file(next, ut_prog_next());
            status = fixture::PROGRAM_ENDED;
        }
        keep_output();
        return status;
    });
}

TEST_F(StationConfigTest, StationFiveReadsRecordSix) {
    // Only record 6 describes a terminal called "STATION FIVE".
    std::vector<admin::StationEntry> stations;
    admin::Bytes record = tmar_test::ansi_terminal_record("01/02/93");
    std::memcpy(record.data(), "STATION FIVE", 13);
    stations.push_back({5, record});
    admin::write_station_config(dir.file("UTCONFIG.DAT"), stations);
    int status = run_in_child([] {
        setenv("TERMNO", "5", 1);
        ut_sys_release();
        tmar::ConsoleScript script;
        tmar::console_attach_script(&script);
        if (ut_file_load_station() != 0 || !g_station_loaded) return 1;
        if (std::strcmp(reinterpret_cast<const char*>(g_station_record), "STATION FIVE") != 0) return 2;
        if (std::strcmp(reinterpret_cast<const char*>(g_station_record + ST_WORKING_DATE), "01/02/93") != 0) return 3;
        // Loaded once per run: a second call does not read again.
        std::filesystem::remove(std::string(getenv("AUSER")) + "UTCONFIG.DAT");
        return ut_file_load_station() == 0 ? 0 : 4;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(StationConfigTest, StationsThatAreNotSetUpGoToTheStationSetUpProgram) {
    struct Case {
        const char* why;
        int station;
        bool remove_file;
        bool blank_name;
    };
    for (Case c : {Case{"UNDEFINED", 4, false, false}, Case{"blank name", 3, false, true}, Case{"no file", 0, true, false}}) {
        fixture::write_installation(dir);
        if (c.remove_file) std::filesystem::remove(dir.file("UTCONFIG.DAT"));
        if (c.blank_name) {
            admin::Bytes record = tmar_test::ansi_terminal_record("01/02/93");
            std::memset(record.data(), ' ', 25);
            admin::write_station_config(dir.file("UTCONFIG.DAT"), {{3, record}});
        }
        std::string next = dir.file("next");
        std::string output = dir.file("output");
        int status = load_as_station(c.station, next, "", output);
        EXPECT_EQ(status, fixture::PROGRAM_ENDED) << c.why;
        EXPECT_EQ(fixture::read_text(next), "UTIL0202.OVR") << c.why;
        // No message is shown for these.
        EXPECT_EQ(fixture::read_text(output).find("Press"), std::string::npos) << c.why;
    }
}

TEST_F(StationConfigTest, RecordBeyondTheFileIsReportedThenStationSetUp) {
    // A file with records for stations 0-3 only.
    std::vector<uint8_t> file = fixture::read_file(dir.file("UTCONFIG.DAT"));
    file.resize(5 * STATION_RECORD_SIZE);
    std::ofstream(dir.file("UTCONFIG.DAT"), std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    std::string next = dir.file("next");
    std::string output = dir.file("output");
    int status = load_as_station(5, next, "\r", output);
    EXPECT_EQ(status, fixture::PROGRAM_ENDED);
    EXPECT_EQ(fixture::read_text(next), "UTIL0202.OVR");
    // Before the screen is set up the message is a plain line with a key wait.
    std::string shown = fixture::read_text(output);
    EXPECT_NE(shown.find("TMAR17:02.02:50/5E-Record not found"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Press Press RTN To Continue:"), std::string::npos) << shown;
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(StationConfigTest, LockedFileNoticeOnceThenQuitEndsWithStatusZero) {
    fixture::ExclusiveHolder holder(dir.file("UTCONFIG.DAT"));
    std::string output = dir.file("output");
    int status = load_as_station(1, dir.file("next"), "xq", output);
    EXPECT_EQ(status, 0);
    std::string shown = fixture::read_text(output);
    EXPECT_EQ(count(shown, "The UTCONFIG.DAT file is locked. Another station may be"), 1) << shown;
    EXPECT_NE(shown.find("using Utility Program 2, Specify Station. Processing"), std::string::npos);
    EXPECT_NE(shown.find("will continue as soon as the file is unlocked."), std::string::npos);
    EXPECT_NE(shown.find("         Press 'Q' to Quit"), std::string::npos);
}

TEST_F(StationConfigTest, OtherKeysAreIgnoredAndLoadingGoesOnWhenTheFileIsFree) {
    fixture::ExclusiveHolder holder(dir.file("UTCONFIG.DAT"));
    std::string output = dir.file("output");
    holder.release_later(300);
    int status = load_as_station(1, dir.file("next"), "x", output);
    holder.release();
    EXPECT_EQ(status, LOADED);
    EXPECT_EQ(count(fixture::read_text(output), "file is locked"), 1);
}

}  // namespace
