// The real executables handing programs over: each runs in a fresh directory whose loader
// TMARQC.EXE is a stand-in that records the two arguments it was started with.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "host/installation_support.h"
#include "host/process_support.h"

namespace {

const std::string PRODUCT = TMAR_PRODUCT_DIR;

class HandOver : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = make_temp_directory();
        record_ = directory_ + "/loader-arguments";
    }
    void TearDown() override { remove_tree(directory_); }
    TerminalRun run(const std::string& executable, const std::vector<std::string>& arguments,
                    const std::vector<Reply>& replies = {},
                    const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        std::vector<std::string> command = {PRODUCT + "/" + executable};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return run_in_terminal(directory_, command, environment, replies);
    }
    std::string directory_;
    std::string record_;
};

struct HandOverCase {
    const char* executable;
    const char* program_name;  // "" runs the executable without an argument
    const char* loader_arguments;
};

TEST_F(HandOver, ProgramsOfOtherExecutablesGoThroughTheLoader) {
    const HandOverCase cases[] = {
        {"TMAR0202", "", "TMAR0002.EXE\nTMAR0202.OVR\n"},
        {"TMAR0302", "", "TMAR0002.EXE\nTMAR0302.OVR\n"},
        {"TMAR0302", "TMAR1702.OVR", "TMAR0202.EXE\nTMAR1702.OVR\n"},
        {"TMAR0202", "TMAR2002.OVR", "TMAR0302.EXE\nTMAR2002.OVR\n"},
        {"TMAR0202", "TMAR0702.OVR", "TMAR0102.EXE\nTMAR0702.OVR\n"},
        {"TMAR0302", "TMAR5602.OVR", "TMAR0702.EXE\nTMAR5602.OVR\n"},
        {"TMAR0202", "C:\\AR\\PROGS\\TMAR2302.OVR", "C:\\AR\\PROGS\\TMAR0302.EXE\nC:\\AR\\PROGS\\TMAR2302.OVR\n"},
        {"TMAR0202", "UTIL0202.OVR", "UTIL0002.EXE\nUTIL0202.OVR\n"},
        {"TMAR0302", "SORT0002.OVR", "SORT0002.EXE\nSORT0002.OVR\n"},
        {"TMAR0202", "TMARQ.OVR", "TMARQ.EXE\nTMARQ.OVR\n"},
    };
    for (const HandOverCase& c : cases) {
        write_recording_loader(directory_, record_);
        std::vector<std::string> arguments;
        if (c.program_name[0] != '\0') arguments.push_back(c.program_name);
        TerminalRun result = run(c.executable, arguments);
        EXPECT_EQ(result.exit_status, 0) << c.executable << " " << c.program_name << "\n" << result.output;
        EXPECT_EQ(read_file(record_), c.loader_arguments) << c.executable << " " << c.program_name;
        remove(record_.c_str());
    }
}

TEST_F(HandOver, ProgramOfThisApplicationWithoutRowFailsWithCodeOne) {
    // The stand-in also records that the terminal came to it still raw (no line editing, no
    // echo, no signal keys), so a Ctrl-\\ typed while it starts is a key, not SIGQUIT.
    write_file(directory_ + "/TMARQC.EXE",
               "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record_ + "'\n"
               "stty -a | tr ' ' '\\n' | grep -x -e '-\\?icanon' -e '-\\?echo' -e '-\\?isig' >> '" + record_ + "'\n",
               true);
    TerminalRun result = run("TMAR0202", {"TMAR4002.OVR"}, {{"Touch any key to continue:", "x"}});
    EXPECT_NE(result.output.find("Error in loading overlay -TMAR4002.OVR, code: x'0001' errno:"), std::string::npos)
        << result.output;
    // After the key the host goes to the product menu: no program had named an application.
    EXPECT_EQ(read_file(record_), "TMARQ.EXE\nTMARQ.OVR\n-isig\n-icanon\n-echo\n");
    EXPECT_EQ(result.exit_status, 0);
}

TEST_F(HandOver, NoLoaderAnywhereEndsAtTheProductMenu) {
    // Both starts fail: the loading error, a key, then the product menu, whose own hand-over
    // fails too and ends the executable with status 0 once the operator has read it.
    TerminalRun result = run("TMAR0302", {"TMAR1702.OVR"},
                             {{"Touch any key to continue:", "x"}, {"Touch any key to continue:", "x"}});
    EXPECT_NE(result.output.find("Error in loading overlay -TMAR1702.OVR, code: x'0001'"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("Error in loading overlay -TMARQ.OVR, code: x'0001'"), std::string::npos);
    EXPECT_NE(result.output.find(" status -1."), std::string::npos);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, 0);
}

TEST_F(HandOver, LoaderIsLookedForInTheProgramsDirectoryNext) {
    ASSERT_EQ(mkdir((directory_ + "/PROGS").c_str(), 0755), 0);
    write_recording_loader(directory_ + "/PROGS", record_);
    TerminalRun result = run("TMAR0202", {"TMAR2102.OVR"}, {}, {{"APROGS", "PROGS/"}});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    EXPECT_EQ(read_file(record_), "TMAR0302.EXE\nTMAR2102.OVR\n");
}

// The real loader in front of a stand-in executable that records its own arguments.
class Loader : public HandOver {};

TEST_F(Loader, StartsTheExecutableWithTheProgramNameAsFirstArgument) {
    // The host file is found case-insensitively and without ".EXE".
    write_file(directory_ + "/tmar0302", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record_ + "'\n", true);
    TerminalRun result = run("TMARQC", {"TMAR0302.EXE", "TMAR2102.OVR"});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    EXPECT_EQ(read_file(record_), "TMAR2102.OVR\n");
}

TEST_F(Loader, MissingExecutableIsOneLineNamingIt) {
    TerminalRun result = run("TMARQC", {"TMAR0702.EXE", "TMAR5602.OVR"});
    EXPECT_NE(result.exit_status, 0);
    EXPECT_NE(result.exit_status, -1);
    EXPECT_NE(result.output.find("TMAR0702.EXE"), std::string::npos) << result.output;
    std::string text = result.output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    EXPECT_EQ(text.find('\n'), std::string::npos) << result.output;
}

TEST_F(Loader, RealLoaderBetweenTwoExecutables) {
    // TMAR0202 hands its own name to executable 00 through the real loader.
    ASSERT_EQ(symlink((PRODUCT + "/TMARQC").c_str(), (directory_ + "/TMARQC.EXE").c_str()), 0);
    write_file(directory_ + "/TMAR0002.EXE", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record_ + "'\n", true);
    TerminalRun result = run("TMAR0202", {});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    EXPECT_EQ(read_file(record_), "TMAR0202.OVR\n");
}

}  // namespace

namespace {

TEST_F(HandOver, AProgramsDirectoryWithoutItsSeparatorStillFindsTheLoader) {
    ASSERT_EQ(mkdir((directory_ + "/PROGS").c_str(), 0755), 0);
    write_recording_loader(directory_ + "/PROGS", record_);
    TerminalRun result = run("TMAR0202", {"TMAR2102.OVR"}, {}, {{"APROGS", directory_ + "/PROGS"}});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    EXPECT_EQ(read_file(record_), "TMAR0302.EXE\nTMAR2102.OVR\n");
}

}  // namespace

namespace {

// A stand-in executable that records its arguments and the variables of the way back it was
// given ("-" for one not set).
std::string recording_executable(const std::string& record) {
    return "#!/bin/sh\nprintf '%s\\n' \"$@\" \"${TMAR_NOT_STARTED:--}\" \"${TMAR_CAME_FROM_EXECUTABLE:--}\" "
           "\"${TMAR_CAME_FROM_PROGRAM:--}\" > '" + record + "'\n";
}

TEST_F(Loader, AnExecutableItCannotStartBringsTheStationBackWhereItCameFrom) {
    ASSERT_EQ(mkdir((directory_ + "/PROGS").c_str(), 0755), 0);
    // The way back is found as the executable asked for would be: here in the programs' directory.
    write_file(directory_ + "/PROGS/TMAR0202", recording_executable(record_), true);
    TerminalRun result = run("TMARQC", {"TMAR0502.EXE", "TMAR3002.OVR"}, {},
                             {{"APROGS", "PROGS/"},
                              {"TMAR_CAME_FROM_EXECUTABLE", "TMAR0202.EXE"},
                              {"TMAR_CAME_FROM_PROGRAM", "TMAR1702.OVR"}});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    // Program 17 again, told which file was not started; the way back is not handed on.
    EXPECT_EQ(read_file(record_), "TMAR1702.OVR\nTMAR0502.EXE\n-\n-\n");
    EXPECT_EQ(result.output.find("TMARQC"), std::string::npos) << result.output;
}

TEST_F(Loader, TheExecutableStartedGetsNoWayBack) {
    write_file(directory_ + "/TMAR0302.EXE", recording_executable(record_), true);
    TerminalRun result = run("TMARQC", {"TMAR0302.EXE", "TMAR2102.OVR"}, {},
                             {{"TMAR_CAME_FROM_EXECUTABLE", "TMAR0202.EXE"},
                              {"TMAR_CAME_FROM_PROGRAM", "TMAR1702.OVR"}});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    EXPECT_EQ(read_file(record_), "TMAR2102.OVR\n-\n-\n-\n");
}

TEST_F(Loader, AWayBackThatCannotBeStartedEitherEndsNamingTheExecutableAskedFor) {
    TerminalRun result = run("TMARQC", {"TMAR0502.EXE", "TMAR3002.OVR"}, {},
                             {{"TMAR_CAME_FROM_EXECUTABLE", "TMAR0902.EXE"},
                              {"TMAR_CAME_FROM_PROGRAM", "TMAR9902.OVR"}});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.output.find("TMARQC: cannot start TMAR0502.EXE: no such executable"), std::string::npos)
        << result.output;
}

TEST_F(HandOver, NoProgramRunYetLeavesTheLoaderNoWayBack) {
    // Started with a program of another executable, this one ran nothing it could come back to.
    write_file(directory_ + "/TMARQC.EXE", recording_executable(record_), true);
    TerminalRun result = run("TMAR0202", {"TMAR2102.OVR"}, {},
                             {{"TMAR_CAME_FROM_EXECUTABLE", "TMAR0302.EXE"},
                              {"TMAR_CAME_FROM_PROGRAM", "TMAR2302.OVR"}});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    EXPECT_EQ(read_file(record_), "TMAR0302.EXE\nTMAR2102.OVR\n-\n-\n-\n");
}

}  // namespace
