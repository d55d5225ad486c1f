// The host inside one process: lookup, dispatch to this executable's entries, the return
// point, and the names that ut_prog_goto and its relatives leave in the next-program buffer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/installation_support.h"
#include "host/process_support.h"
#include "host/program.h"
#include "menu/message.h"
#include "sys/service.h"

namespace {

struct LookupCase {
    const char* key;
    int16_t in_0202;
    int16_t in_0302;
};

TEST(ProgramLookup, RowsOfThisAndOtherExecutables) {
    const LookupCase cases[] = {
        {"TMAR17", 18, -18},  {"TMAR18", 19, -19},  {"TMAR19", 20, -20},  {"TMAR20", -21, 21},
        {"TMAR23", -24, 24},  {"TMAR00", -1, -1},   {"TMAR02", -3, -3},   {"TMAR16", -17, -17},
        {"TMAR34", -35, -35}, {"TMAR50", -36, -36}, {"TMAR56", -42, -42}, {"SORT00", -43, -43},
        {"TMAR35", 0, 0},     {"TMAR49", 0, 0},     {"TMAR57", 0, 0},     {"TMAR99", 0, 0},
        {"UTIL02", 0, 0},     {"TMARQ.OVR", 0, 0},  {"tmar17", 0, 0},     {"", 0, 0},
    };
    for (const LookupCase& c : cases) {
        ut_prog_install({"TMAR0202.OVR", nullptr});
        EXPECT_EQ(ut_prog_lookup(c.key), c.in_0202) << c.key;
        ut_prog_install({"TMAR0302.OVR", nullptr});
        EXPECT_EQ(ut_prog_lookup(c.key), c.in_0302) << c.key;
    }
}

TEST(ProgramReturn, CarriesTheValueAndNeverZero) {
    for (int16_t value : {int16_t{0}, int16_t{1}, int16_t{5}, int16_t{-2}}) {
        try {
            ut_prog_return(value);
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.value, value == 0 ? 1 : value);
        }
    }
}

// Entries of a test executable "TMAR0202.OVR" that record how often they ran.
int g_runs = 0;
int16_t entry_returning() {
    ++g_runs;
    return 7;
}
int16_t entry_naming_successor() {
    ++g_runs;
    ut_prog_set_next("TMAR1902.OVR");
    ut_prog_return(0);
}
const HostProgram TEST_PROGRAMS[] = {
    {"TMAR17", entry_returning},
    {"TMAR19", entry_naming_successor},
    {nullptr, nullptr},
};

struct DispatchCase {
    const char* name;
    int16_t status;
    int runs;
    const char* next_after;
};

TEST(ProgramDispatch, RunsEntriesOfThisExecutableAndRefusesUnknownPrograms) {
    const DispatchCase cases[] = {
        {"TMAR1702.OVR", 0, 1, "TMAR1702.OVR"},  // an entry that returns: the same name stays
        {"AR\\TMAR1702.OVR", 0, 1, "AR\\TMAR1702.OVR"},
        {"TMAR1902.OVR", 0, 1, "TMAR1902.OVR"},
        {"TMAR1802.OVR", 1, 0, "TMAR1802.OVR"},  // a row of this executable without a program
        {"TMAR4002.OVR", 1, 0, "TMAR4002.OVR"},  // this application, no row
        {"TMAR9902.OVR", 1, 0, "TMAR9902.OVR"},
    };
    for (const DispatchCase& c : cases) {
        ut_prog_install({"TMAR0202.OVR", TEST_PROGRAMS});
        ut_prog_set_next(c.name);
        g_runs = 0;
        int16_t status = -1;
        ut_prog_dispatch(ut_prog_next(), &status);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(g_runs, c.runs) << c.name;
        EXPECT_STREQ(ut_prog_next(), c.next_after) << c.name;
    }
}

// The operations that leave a program, each run in a directory holding a small installation:
// programs of TMAR live in "AR\" (path index 1), program 18 is not installed.
class ProgramChain : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = make_temp_directory();
        ASSERT_EQ(getcwd(previous_, sizeof previous_), previous_);
        ASSERT_EQ(chdir(directory_.c_str()), 0);
        unsetenv("AUSER");
        unsetenv("APROGS");
        unsetenv("AFILES");
        unsetenv("TERMNO");
        ut_prog_install({"TMAR0202.OVR", nullptr});
        g_program = ProgramContext{};
        std::strcpy(g_program.application, "TMAR");
        g_program.program = 17;
    }
    void TearDown() override {
        EXPECT_EQ(chdir(previous_), 0);
        remove_tree(directory_);
    }
    // Runs a leaving operation and returns the name it left for the host.
    template <typename Leave>
    std::string next_after(Leave leave) {
        ut_prog_set_next("");
        try {
            leave();
            ADD_FAILURE() << "the operation returned";
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.value, 1);
        }
        return ut_prog_next();
    }
    std::string directory_;
    char previous_[4096];
};

struct GotoCase {
    const char* code;
    const char* next;
};

TEST_F(ProgramChain, MenuCodesNameTheNextProgram) {
    HostInstallation installation;
    installation.program_path_index = {{18, 0}};
    write_host_installation(directory_, installation);
    const GotoCase cases[] = {
        {"P17", "AR\\TMAR1702.OVR"},
        {"p17", "AR\\TMAR1702.OVR"},       // taken as P17
        {"PTMAR21", "AR\\TMAR2102.OVR"},
        {"ptmar21", "AR\\TMAR2102.OVR"},
        {"P00", "AR\\TMAR0002.OVR"},
        {"P18", "AR\\TMAR0002.OVR"},       // not installed: the module menu
        {"P100", "AR\\TMAR0002.OVR"},      // beyond 99: program 0
        {"PTMAR100", "AR\\TMAR0002.OVR"},
        {"P9999", "AR\\TMAR0002.OVR"},
        {"P", "AR\\TMAR0002.OVR"},         // no number: the module menu
        {"MAINMENU", "TMARQ.OVR"},
        {"mainmenu", "TMARQ.OVR"},
        {"PUTIL02", "UTIL0202.OVR"},       // not a product application: no directory looked up
        {"PSORT00", "SORT0002.OVR"},
    };
    for (const GotoCase& c : cases) EXPECT_EQ(next_after([&] { ut_prog_goto(c.code); }), c.next) << c.code;
}

TEST_F(ProgramChain, WithoutACurrentApplicationAShortCodeGoesToTheProductMenu) {
    write_host_installation(directory_, HostInstallation{});
    g_program.application[0] = '\0';
    EXPECT_EQ(next_after([] { ut_prog_goto("P17"); }), "TMARQ.OVR");
}

TEST_F(ProgramChain, ModuleMenuNotInstalledGoesToTheProductMenu) {
    HostInstallation installation;
    installation.default_path_index = 0;
    write_host_installation(directory_, installation);
    EXPECT_EQ(next_after([] { ut_prog_goto("P17"); }), "TMARQ.OVR");
}

TEST_F(ProgramChain, ModuleMenuOfProgramZeroOrTheProductMenuApplication) {
    write_host_installation(directory_, HostInstallation{});
    char directory[PROGRAM_NAME_SIZE];
    EXPECT_EQ(next_after([&] { ut_prog_module_menu(directory, "TMAR", 0); }), "TMARQ.OVR");
    EXPECT_EQ(next_after([&] { ut_prog_module_menu(directory, "MARQ", 5); }), "TMARQ.OVR");
    EXPECT_EQ(next_after([&] { ut_prog_module_menu(directory, "TMAR", 21); }), "AR\\TMAR0002.OVR");
    EXPECT_EQ(next_after([&] { ut_prog_module_menu(directory, "UTIL", 2); }), "UTIL0002.OVR");
}

TEST_F(ProgramChain, ChainAndProductMenu) {
    EXPECT_EQ(next_after([] { ut_prog_chain("C:\\AR\\", "TMAR", 7); }), "C:\\AR\\TMAR0702.OVR");
    EXPECT_EQ(next_after([] { ut_prog_chain("", "UTIL", 2); }), "UTIL0202.OVR");
    EXPECT_EQ(next_after([] { ut_prog_product_menu(); }), "TMARQ.OVR");
    EXPECT_EQ(next_after([] { ut_prog_end(); }), "");
}

// What a program keeps back until its end is written while its files are still open, once.
int16_t g_end_file = -1;
int g_end_runs = 0;
int16_t g_end_write = -1;

void write_what_was_kept() {
    ++g_end_runs;
    char kept[] = "kept";
    g_end_write = ut_service(SVC_WRITE, {.buffer = kept, .record = 0, .length = 4, .handle = g_end_file});
}

TEST_F(ProgramChain, TheProgramsEndRoutineRunsOnceBeforeItsFilesAreClosed) {
    char name[] = "KEPT.DAT";
    ASSERT_EQ(ut_service(SVC_CREATE, {.name = name, .handle_out = &g_end_file}), 0);
    g_end_runs = 0;
    ut_prog_at_end(write_what_was_kept);
    EXPECT_EQ(next_after([] { ut_prog_end(); }), "");
    EXPECT_EQ(g_end_runs, 1);
    EXPECT_EQ(g_end_write, 0);
    EXPECT_EQ(next_after([] { ut_prog_end(); }), "");  // forgotten after it ran
    EXPECT_EQ(g_end_runs, 1);
    char read_back[5] = "";
    FILE* file = std::fopen("KEPT.DAT", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fread(read_back, 1, 4, file), 4u);
    std::fclose(file);
    EXPECT_STREQ(read_back, "kept");
}

TEST_F(ProgramChain, AnEndRoutineLeftByAProgramThatDidNotEndIsNotRunForTheNext) {
    g_end_runs = 0;
    ut_prog_at_end(write_what_was_kept);
    ut_prog_install({"TMAR0202.OVR", TEST_PROGRAMS});
    ut_prog_set_next("TMAR1902.OVR");  // goes back to the host without ending
    int16_t status = -1;
    ut_prog_dispatch(ut_prog_next(), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(next_after([] { ut_prog_end(); }), "");
    EXPECT_EQ(g_end_runs, 0);
}

struct LocateCase {
    int16_t program;
    int16_t result;
    const char* directory;
};

TEST_F(ProgramChain, LocateReadsTheCompanysProgramDirectories) {
    HostInstallation installation;
    installation.paths = {"AR\\", "\\\\SERVER\\POST\\"};
    installation.program_path_index = {{17, 2}, {18, 0}, {19, 9}};
    write_host_installation(directory_, installation);
    ASSERT_EQ(mkdir((directory_ + "/PROGS").c_str(), 0755), 0);
    setenv("APROGS", "PROGS/", 1);
    const LocateCase cases[] = {
        {0, 0, "AR\\"},
        {17, 0, "\\\\SERVER\\POST\\"},
        {18, 1, ""},         // not installed
        {19, 0, "PROGS/"},   // an index beyond the path table: the programs directory
        {20, 0, "AR\\"},
    };
    for (const LocateCase& c : cases) {
        char directory[PROGRAM_NAME_SIZE] = "stale";
        EXPECT_EQ(ut_prog_locate("TMAR", c.program, directory), c.result) << c.program;
        EXPECT_STREQ(directory, c.directory) << c.program;
    }
}

// What the operator is told when the company file cannot be used: message 65 with the
// service's result and the file, then the directory stays empty.
class ProgramLocateFailure : public ProgramChain {
protected:
    void SetUp() override {
        ProgramChain::SetUp();
        ut_msg_set_observer([this](const ShownMessage& shown) {
            shown_.push_back({shown.location, shown.number, shown.argument.text ? shown.argument.text : ""});
        });
    }
    void TearDown() override {
        ut_msg_set_observer(nullptr);
        ProgramChain::TearDown();
    }
    struct Shown {
        int16_t location;
        int16_t number;
        std::string argument;
    };
    std::vector<Shown> shown_;
};

TEST_F(ProgramLocateFailure, MissingCompanyFileIsReportedAndLeadsToTheModuleMenu) {
    HostInstallation installation;
    installation.write_company_file = false;
    write_host_installation(directory_, installation);
    char directory[PROGRAM_NAME_SIZE] = "stale";
    EXPECT_EQ(ut_prog_locate("TMAR", 0, directory), 0);
    EXPECT_STREQ(directory, "");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].location, 65);
    EXPECT_EQ(shown_[0].number, 1);  // SR_NOT_FOUND
    EXPECT_NE(shown_[0].argument.find("TMAR01DS.DAT"), std::string::npos) << shown_[0].argument;

    // For another program the search goes on to the module menu, without a directory.
    EXPECT_EQ(next_after([&] { ut_prog_locate("TMAR", 17, directory); }), "TMAR0002.OVR");
}

TEST_F(ProgramLocateFailure, ShortCompanyFileIsReportedWithTheReadResult) {
    HostInstallation installation;
    installation.write_company_file = false;
    write_host_installation(directory_, installation);
    write_file(directory_ + "/TMAR01DS.DAT", std::string(216, '\0'));  // the company record only
    char directory[PROGRAM_NAME_SIZE] = "stale";
    EXPECT_EQ(ut_prog_locate("TMAR", 17, directory), 0);
    EXPECT_STREQ(directory, "");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].location, 65);
    EXPECT_EQ(shown_[0].number, 5);  // SR_SHORT
}

TEST_F(ProgramLocateFailure, ApplicationWithoutCompanyNeedsNoDirectory) {
    HostInstallation installation;
    installation.application = "TMPR";  // the table knows another application only
    write_host_installation(directory_, installation);
    char directory[PROGRAM_NAME_SIZE] = "stale";
    EXPECT_EQ(ut_prog_locate("TMAR", 17, directory), 0);
    EXPECT_STREQ(directory, "");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].number, 25);  // reported by the application table, not by the host
}

}  // namespace
