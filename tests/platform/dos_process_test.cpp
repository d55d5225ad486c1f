/*
 * Checks the DOS layer against the real host: program starts, signals, the reported DOS version,
 * fixed dates and printer devices. Steps that replace the process or change its signal handling
 * run in a ChildProcess, where the lambda's return value becomes the exit status its parent
 * checks. Most settings reach the code through environment variables, which outlast a single test,
 * so the tests either unset them or set them only in a child. The printer tests share one fixture
 * and follow the path from open through spooled writes to close, where the output is delivered and
 * its failures show.
 */
#include "platform/dos_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/dos_clock.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/dos_printer.h"
#include "support/scratch.h"

namespace {

using tmar_test::ChildProcess;
using tmar_test::read_file;
using tmar_test::ScratchDirectory;
using tmar_test::write_file;

TEST(DosProcess, StartsTheHostFileCaseInsensitivelyAndWithoutExe) {
    ScratchDirectory directory;
    const std::string script = directory.file("Loader");
    // The script leaves its first argument in a file beside itself, which proves both that it ran
    // and that argv[1] arrived. $0 is the path it was started by, so dirname leads back to the
    // scratch directory.
    write_file(script, "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/ran\"\n");
    ASSERT_EQ(::chmod(script.c_str(), 0700), 0);
    const std::string dos_name = directory.path() + "LOADER.EXE";
    // A successful start replaces the calling process, so it needs a child, and the 0 expected
    // below is the script's own exit status.
    ChildProcess child([&](ChildProcess&) {
        const char* argv[] = {"LOADER.EXE", "TMAR1702.OVR", nullptr};
        dos::start_program(dos_name.c_str(), argv);
        return 3;  // only reached when the start failed
    });
    EXPECT_EQ(child.wait_for_exit(), 0);
    EXPECT_EQ(read_file(directory.file("ran")), "TMAR1702.OVR\n");

    // A failed start returns to its caller, so this one can run in the test process itself.
    const char* argv[] = {"NONE.EXE", nullptr};
    EXPECT_EQ(dos::start_program((directory.path() + "NONE.EXE").c_str(), argv), -1);
    EXPECT_EQ(dos::g_errno, dos::E_NOENT);
}

TEST(DosProcess, SignalNumbersMapToTheHostSignals) {
    struct Case {
        int dos_signal;
        int host;
    };
    // A host value of 0 means there is no counterpart: 7 and 9 within the range, 0 and 23 just
    // outside it. The numbering is not the host's own; on Linux, for example, SIGCHLD is 17, not
    // 18.
    const Case cases[] = {{1, SIGHUP}, {2, SIGINT},   {3, SIGQUIT}, {6, SIGABRT}, {7, 0},  {8, SIGFPE},
                          {9, 0},      {11, SIGSEGV}, {13, SIGPIPE}, {15, SIGTERM}, {18, SIGCHLD},
                          {20, SIGWINCH}, {22, SIGIO}, {0, 0},     {23, 0}};
    for (const auto& c : cases) EXPECT_EQ(dos::host_signal(c.dos_signal), c.host) << c.dos_signal;
}

TEST(DosProcess, ACaughtSignalReachesTheHandlerWithItsDosNumber) {
    ChildProcess child([](ChildProcess&) {
        // Static, because a lambda without captures could not reach an ordinary local. raise()
        // returns only after the handler has run, so the value is set by the time it is tested.
        static int received = 0;
        dos::catch_signal(16, [](int n) { received = n; });
        ::raise(SIGUSR1);
        dos::ignore_signal(2);
        ::raise(SIGINT);  // ignored: the child goes on
        return received == 16 ? 0 : 1;
    });
    EXPECT_EQ(child.wait_for_exit(), 0);
}

TEST(DosProcess, TheDosVersionIsFiveUnlessSet) {
    struct Case {
        const char* setting;
        int major;
        int minor;
    };
    // The minor number needs exactly two digits: "3.09" gives 3 and 9, while "3.1" and "6.22z" are
    // refused as a whole and fall back to 5.0.
    const Case cases[] = {{nullptr, 5, 0}, {"3.09", 3, 9}, {"4.00", 4, 0}, {"3.1", 5, 0}, {"x", 5, 0}, {"6.22z", 5, 0}};
    ChildProcess child([&](ChildProcess&) {
        for (const auto& c : cases) {
            c.setting ? ::setenv("TMAR_DOS_VERSION", c.setting, 1) : ::unsetenv("TMAR_DOS_VERSION");
            // The setting is read again after each change, as long as set_version has not been
            // called in this process.
            if (dos::version().major != c.major || dos::version().minor != c.minor) return 1;
        }
        ::setenv("TMAR_DOS_VERSION", "3.09", 1);
        dos::set_version({4, 10});  // the process's own setting wins
        return dos::version().major == 4 && dos::version().minor == 10 ? 0 : 2;
    });
    EXPECT_EQ(child.wait_for_exit(), 0);
    dos::set_version({3, 10});
    EXPECT_EQ(dos::version().major, 3);
    EXPECT_EQ(dos::version().minor, 10);
    // set_version lasts for the whole process, so the default is put back for the tests that
    // follow.
    dos::set_version({5, 0});
    EXPECT_LE(dos::machine_name().size(), 15u);
}

TEST(DosClock, FixedDatesMustBeRealDates) {
    struct Case {
        const char* text;
        bool valid;
    };
    // The month comes first and may have one digit, but the year needs four. 1900 is no leap year,
    // being divisible by 100 and not by 400, so its 29 February is refused.
    const Case cases[] = {{"03/05/1991", true}, {"02/29/2024", true}, {"02/29/1900", false}, {"13/01/2000", false},
                          {"04/31/2000", false}, {"1/2/2000", true},  {"01/02/00", false},  {"01/02/2000x", false},
                          {"", false}};
    for (const auto& c : cases) {
        dos::Date date{};
        EXPECT_EQ(dos::parse_fixed_date(c.text, date), c.valid) << c.text;
    }
    ::setenv("TMAR_TODAY", "03/05/1991", 1);
    const dos::Date today = dos::today();
    EXPECT_EQ(today.year, 1991);
    EXPECT_EQ(today.month, 3);
    EXPECT_EQ(today.day, 5);
    ::setenv("TMAR_TODAY", "garbage", 1);
    EXPECT_GE(dos::today().year, 2000);  // the host's clock
    ::unsetenv("TMAR_TODAY");
}

TEST(DosPrinter, DeviceNamesAndTheirSettings) {
    struct Case {
        const char* name;
        const char* setting;
    };
    // PRN is another name for LPT1, case does not matter and a closing colon is dropped. A null
    // setting marks names that are no printer: no number, number 0, or an ordinary file.
    const Case cases[] = {{"LPT1", "TMAR_LPT1"}, {"lpt3", "TMAR_LPT3"}, {"PRN", "TMAR_LPT1"}, {"COM2:", "TMAR_COM2"},
                          {"COM4", "TMAR_COM4"}, {"LPT", nullptr},      {"LPT0", nullptr},    {"DATA.DAT", nullptr}};
    for (const auto& c : cases) {
        std::string setting;
        EXPECT_EQ(dos::printer_setting_name(c.name, setting), c.setting != nullptr) << c.name;
        if (c.setting != nullptr) {
            EXPECT_EQ(setting, c.setting) << c.name;
        }
    }
}

class DosPrinterOutput : public ::testing::Test {
protected:
    // Handles are reset on both sides of a test, so none left open by one can reach the next.
    void SetUp() override { dos::reset_handles(); }
    void TearDown() override {
        ::unsetenv("TMAR_LPT2");
        dos::reset_handles();
    }
    ScratchDirectory directory;
};

TEST_F(DosPrinterOutput, APathIsAppendedTo) {
    write_file(directory.file("report.txt"), "before\n");
    ::setenv("TMAR_LPT2", directory.file("report.txt").c_str(), 1);
    // Each text gets its own open and close, which shows that opening again adds to the file and
    // does not truncate it.
    for (const char* text : {"one\n", "two\n"}) {
        const int16_t h = dos::open_file("LPT2", dos::Share::EXCLUSIVE);
        ASSERT_GE(h, 0);
        EXPECT_EQ(dos::write_at(h, text, 4, dos::AT_CURRENT_POSITION), 4);
        EXPECT_EQ(dos::close_handle(h), 0);
    }
    EXPECT_EQ(read_file(directory.file("report.txt")), "before\none\ntwo\n");
}

TEST_F(DosPrinterOutput, ACommandGetsTheOutputWithoutAShell) {
    // Under a shell ">" would redirect the command's output into the file "shell"; here it
    // is one more argument of tee (a file it cannot create).
    const std::string out = directory.file("piped.txt");
    const std::string setting = "|tee " + out + " >" + directory.file("shell");
    ::setenv("TMAR_LPT2", setting.c_str(), 1);
    const int16_t h = dos::open_file("lpt2", dos::Share::EXCLUSIVE);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos::write_at(h, "page 1\f", 7, dos::AT_CURRENT_POSITION), 7);
    // tee cannot create the file ">...", and says so by its status.
    EXPECT_EQ(dos::close_handle(h), -1);
    // The message quotes the whole setting, bar included, followed by the command's exit status.
    EXPECT_EQ(dos::printer_failure(), setting + ": ended with status 1");
    EXPECT_EQ(read_file(out), "page 1\f");
    EXPECT_FALSE(tmar_test::file_exists(directory.file("shell")));
}

// The report is spooled: a command that does not read (or reads slowly) never holds up the
// station's writes, and it gets the whole report when the printer is closed.
TEST_F(DosPrinterOutput, ACommandThatDoesNotReadNeverHoldsUpTheWrites) {
    ::setenv("TMAR_LPT2", "|sleep 1", 1);
    const int16_t h = dos::open_file("LPT2", dos::Share::EXCLUSIVE);
    ASSERT_GE(h, 0);
    const std::string page(4096, 'p');
    // 256 pages of 4096 bytes make 1 MiB, far more than a Linux pipe holds by default, so writing
    // straight to the sleeping command would block.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(dos::write_at(h, page.data(), 4096, dos::AT_CURRENT_POSITION), 4096);
    // A command that leaves its input unread but ends with status 0 counts as a success.
    EXPECT_EQ(dos::close_handle(h), 0);
    EXPECT_EQ(dos::printer_failure(), "");
}

TEST_F(DosPrinterOutput, ACommandThatFailsFailsTheClose) {
    ::setenv("TMAR_LPT2", "|false", 1);
    const int16_t h = dos::open_file("LPT2", dos::Share::EXCLUSIVE);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos::write_at(h, "lost", 4, dos::AT_CURRENT_POSITION), 4);
    EXPECT_EQ(dos::close_handle(h), -1);
    EXPECT_EQ(dos::printer_failure(), "|false: ended with status 1");
}

TEST_F(DosPrinterOutput, APathOnAFullDiskFailsTheClose) {
    ::setenv("TMAR_LPT2", "/dev/full", 1);
    const int16_t h = dos::open_file("LPT2", dos::Share::EXCLUSIVE);
    ASSERT_GE(h, 0);
    // /dev/full can be opened but refuses data with ENOSPC. The write only reaches the spool and
    // succeeds, so the error appears at the close.
    EXPECT_EQ(dos::write_at(h, "page", 4, dos::AT_CURRENT_POSITION), 4);
    EXPECT_EQ(dos::close_handle(h), -1);
    EXPECT_EQ(dos::g_errno, dos::E_NOSPC);
}

// Two stations print to one path at the same time, their writes interleaved: each report is
// appended whole when its printer is closed.
TEST_F(DosPrinterOutput, TheReportsOfTwoStationsAreAppendedWhole) {
    ::setenv("TMAR_LPT2", directory.file("shared.txt").c_str(), 1);
    const int16_t h = dos::open_file("LPT2", dos::Share::EXCLUSIVE);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos::write_at(h, "A1 ", 3, dos::AT_CURRENT_POSITION), 3);
    ChildProcess other([](ChildProcess& self) {
        // The child starts with a copy of its parent's handles and drops them before opening its
        // own. The final text holds "A1 " once, so dropping them prints nothing.
        dos::reset_handles();
        const int16_t mine = dos::open_file("LPT2", dos::Share::EXCLUSIVE);
        if (mine < 0 || dos::write_at(mine, "B1 ", 3, dos::AT_CURRENT_POSITION) != 3) return 1;
        // The child reports that B1 is written, then waits until the parent has closed its
        // printer. This fixes the order of the closes, and with it the order of the reports in the
        // file.
        self.tell_parent();
        self.wait_for_parent();
        if (dos::write_at(mine, "B2 ", 3, dos::AT_CURRENT_POSITION) != 3) return 1;
        return dos::close_handle(mine) == 0 ? 0 : 1;
    });
    ASSERT_TRUE(other.wait_for_child());
    EXPECT_EQ(dos::write_at(h, "A2 ", 3, dos::AT_CURRENT_POSITION), 3);
    EXPECT_EQ(dos::close_handle(h), 0);
    other.tell_child();
    EXPECT_EQ(other.wait_for_exit(), 0);
    EXPECT_EQ(read_file(directory.file("shared.txt")), "A1 A2 B1 B2 ");
}

TEST_F(DosPrinterOutput, UnsetAndUnknownDestinationsCannotBeOpened) {
    ::unsetenv("TMAR_LPT2");
    EXPECT_EQ(dos::open_file("LPT2", dos::Share::EXCLUSIVE), -1);
    ::setenv("TMAR_LPT2", "", 1);
    EXPECT_EQ(dos::open_file("LPT2", dos::Share::EXCLUSIVE), -1);
    ::setenv("TMAR_LPT2", "|no-such-command-anywhere", 1);
    // A command that cannot be found fails at the open already, unlike one that starts and ends
    // with an error, which fails the close.
    EXPECT_EQ(dos::open_file("LPT2", dos::Share::EXCLUSIVE), -1);
    ::setenv("TMAR_LPT2", "/no/such/directory/file", 1);
    EXPECT_EQ(dos::open_file("LPT2", dos::Share::EXCLUSIVE), -1);
}

}  // namespace
