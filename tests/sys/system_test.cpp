/*
 * Checks how the system starts, what it takes from the environment, and how it ends. Start-up
 * settings are process-wide and established once, so tests that try several values reset the
 * system before each one. Cases that end the run or raise signals happen in a child process,
 * through EXPECT_EXIT or ChildProcess, and are judged by exit status and output.
 */
#include "sys/system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dos_file.h"
#include "platform/dos_process.h"
#include "sys/service_support.h"
#include "sys/station_record.h"

namespace {

using tmar_test::ChildProcess;
using tmar_test::read_file;

class StartUp : public tmar_test::ServiceTest {
protected:
    void TearDown() override {
        // The DOS version is not part of the system reset, so it is put back here for the next
        // test.
        dos::set_version({5, 0});
        ServiceTest::TearDown();
        ut_sys_reset_for_test();
    }
};

using StartUpDeathTest = StartUp;

TEST_F(StartUpDeathTest, DosBelowThreeTenIsRefused) {
    // The minor number is compared as a whole number: 3.9 is below 3.10 because 9 is less than 10.
    dos::set_version({3, 9});
    EXPECT_EXIT(
        {
            tmar_test::console_to_stderr_at_exit();
            ut_sys_init();
            std::_Exit(7);  // not reached: the check ends the run
        },
        ::testing::ExitedWithCode(0), "MSDOS Version must be 3.10 or greater.\r\nExiting to Operating System.");
}

TEST_F(StartUp, DosThreeTenAndFourAreAccepted) {
    for (dos::Version version : {dos::Version{3, 10}, dos::Version{4, 0}, dos::Version{6, 22}}) {
        ut_sys_reset_for_test();
        dos::set_version(version);
        ut_sys_init();
        EXPECT_EQ(g_system_kind, SYSTEM_MSDOS);
    }
}

TEST_F(StartUpDeathTest, ADirectoryVariableNamingNoDirectoryEndsTheRun) {
    ::setenv("AUSER", (directory.path() + "missing/").c_str(), 1);
    EXPECT_EXIT(
        {
            tmar_test::console_to_stderr_at_exit();
            ut_sys_init();
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(0),
        "\r\n\r\nInvalid Environment Variable \"AUSER\".\r\nPlease correct and re-try.\r\nExiting to Operating System.");
}

TEST_F(StartUp, DirectoryVariablesNamingDirectoriesAreAcceptedAndLeaveNoTestFile) {
    ::setenv("AUSER", directory.path().c_str(), 1);
    ::setenv("AFILES", directory.path().c_str(), 1);
    ::setenv("TERMNO", "4", 1);
    ut_sys_init();
    // An empty directory shows that nothing start-up may have written there remains.
    EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
    ::unsetenv("AUSER");
    ::unsetenv("AFILES");
}

TEST_F(StartUp, TheAuxiliaryHandleIsFreedForDataFiles) {
    // The handle is open until start-up closes it; the printer's handle is left alone.
    EXPECT_TRUE(dos::is_open(dos::AUX_HANDLE));
    ut_sys_init();
    EXPECT_FALSE(dos::is_open(dos::AUX_HANDLE));
    EXPECT_TRUE(dos::is_open(dos::PRINTER_HANDLE));
}

struct KindCase {
    const char* ostype;
    int16_t kind;
    int16_t highest_printer;
};

TEST_F(StartUp, SystemKindComesFromOstypeAndSetsThePrinterLimit) {
    // Only kinds 6 and 7 change the printer limit of 5. An unset OSTYPE gives kind 5, and a number
    // such as 42 is taken as it stands.
    const KindCase cases[] = {{nullptr, 5, 5}, {"6", 6, 3}, {"7", 7, 7}, {"9", 9, 5}, {"23", 23, 5}, {"42", 42, 5}};
    for (const auto& c : cases) {
        ut_sys_reset_for_test();
        c.ostype ? ::setenv("OSTYPE", c.ostype, 1) : ::unsetenv("OSTYPE");
        ut_sys_init();
        EXPECT_EQ(g_system_kind, c.kind) << (c.ostype ? c.ostype : "unset");
        EXPECT_EQ(g_highest_printer, c.highest_printer) << (c.ostype ? c.ostype : "unset");
    }
}

TEST_F(StartUp, KindNineTakesTheStationFromTheMachineName) {
    ::setenv("OSTYPE", "9", 1);
    const std::string machine = dos::machine_name();
    ASSERT_FALSE(machine.empty());
    // The first character modulo 32 maps a letter to its place in the alphabet in either case: 'A'
    // is 65 and 'a' is 97, and both give 1.
    EXPECT_EQ(ut_sys_station(), static_cast<signed char>(machine[0]) % 32);
    // Established once: the cached number stays until the station is released.
    ::setenv("TERMNO", "5", 1);
    EXPECT_EQ(ut_sys_station(), static_cast<signed char>(machine[0]) % 32);
    ut_sys_release();
    EXPECT_EQ(ut_sys_station(), 5);
}

TEST_F(StartUp, ReleaseMakesAPcScreenStationSetItsDisplayUpAgain) {
    // With video mode 0 a release keeps the station loaded; with mode 2 it clears the flag.
    g_station_record[ST_VIDEO_MODE] = 0;
    g_station_loaded = true;
    ut_sys_release();
    EXPECT_TRUE(g_station_loaded);
    g_station_record[ST_VIDEO_MODE] = 2;
    ut_sys_release();
    EXPECT_FALSE(g_station_loaded);
    g_station_record[ST_VIDEO_MODE] = 0;
}

TEST_F(StartUp, InterruptAndTheNoticeSignalsAreIgnored) {
    ChildProcess child([](ChildProcess&) {
        // Asking for the station starts the system, which sets up the signal handling; it must
        // come before the signals.
        ut_sys_station();
        ::raise(SIGINT);
        ::raise(SIGCHLD);
        ::raise(SIGWINCH);
        return 0;
    });
    EXPECT_EQ(child.wait_for_exit(), 0);
}

TEST_F(StartUp, ACaughtSignalEndsTheRunWithMinusOne) {
    const std::string output = directory.file("output");
    ChildProcess child([&](ChildProcess&) {
        // Standard output is redirected before the system starts, so the signal message lands in
        // the file.
        const int file = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, 1);
        ut_sys_station();
        ::raise(SIGTERM);
        return 0;
    });
    // An exit status keeps only eight bits, so -1 arrives as 255.
    EXPECT_EQ(child.wait_for_exit(), 255);
    EXPECT_EQ(read_file(output), "\r\n  SIGNAL 15 CAUGHT!\r\n");
}

TEST_F(StartUpDeathTest, AnOrderlyEndExitsWithZero) {
    EXPECT_EXIT(ut_sys_terminate(0), ::testing::ExitedWithCode(0), "");
}

}  // namespace
