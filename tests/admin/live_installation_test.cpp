// The tool on an installation where stations are at work, and what it hands to spreadsheets
// and scripts: the real tmar-admin, with a station process holding records while it runs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "platform/dos_file.h"
#include "platform/dos_lock.h"
#include "admin/sources_support.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
using admin_test::copy_sources;
using admin_test::replace_in_file;
using tmar_test::ChildProcess;
using tmar_test::read_file;
using tmar_test::ScratchDirectory;
using tmar_test::write_file;

const std::string TOOL = std::string(TMAR_BINARY_DIR) + "/tools/tmar-admin";
const fs::path SOURCES = fs::path(TMAR_SOURCE_DIR) / "install";
constexpr int CUSTOMER_RECORD_LENGTH = 400;

// The two streams are kept apart because the tests require data on standard output and notices
// about held records on standard error.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// The tool under a time limit of its own, so a hang fails the test instead of stopping it.
ToolRun run(const std::string& arguments, const ScratchDirectory& scratch) {
    // Every run in one scratch directory overwrites the same two logs. That is harmless to earlier
    // results, since their contents are read into the ToolRun before it is returned.
    const std::string out = scratch.file("out.log"), err = scratch.file("err.log");
    // When the limit passes, timeout itself exits with 124, which matches none of the statuses 0
    // to 3 that the tests expect. The shell splits the arguments, so a caller can pass a command,
    // paths and options in one string.
    int status = std::system(("timeout 60 " + TOOL + " " + arguments + " >" + out + " 2>" + err).c_str());
    // A run that did not exit normally gets -1, so it cannot be taken for a status of the tool.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
}

// A failed build is recorded with EXPECT because ASSERT cannot be used in a function that returns
// a value; the caller goes on with the path and fails at its next step.
std::string build_demo(const ScratchDirectory& scratch, const fs::path& sources = SOURCES) {
    ToolRun build = run("build " + sources.string() + " " + scratch.file("ar"), scratch);
    EXPECT_EQ(build.status, 0) << build.err;
    return scratch.file("ar");
}

// The search resumes one character after each match, so overlapping matches count as well: "aa" is
// found twice in "aaa".
size_t count_of(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// A station that holds customer record 1 and the header of the customer-number index, as one
// does in the middle of an update, until the test lets it go.
struct HoldingStation {
    // The path is captured by value for the child process. A step that fails returns its own code,
    // 1 to 3, before the parent is told anything, so the exit status shows which step it was.
    explicit HoldingStation(const std::string& installation)
        : child([installation](ChildProcess& self) {
              // Both files are opened shared, so the tool can open them too and meets only the
              // locked regions.
              int16_t customers = dos::open_file((installation + "/TMAR0101.DAT").c_str(), dos::Share::SHARED);
              int16_t index = dos::open_file((installation + "/TMAR0102.DAT").c_str(), dos::Share::SHARED);
              if (customers < 0 || index < 0) return 1;
              // The lock covers bytes 400 to 799: the first 400 bytes come before record 1, so the
              // record's offset equals its length.
              if (dos::lock_region(customers, CUSTOMER_RECORD_LENGTH, CUSTOMER_RECORD_LENGTH) != 0) return 2;
              if (dos::lock_region(index, 0, 16) != 0) return 3;
              // The parent may go on only once both locks are in place; telling it earlier would
              // let the tool run before anything is held.
              self.tell_parent();
              // The files are never closed here; the locks last until the process ends, which
              // happens after the parent's word.
              self.wait_for_parent();
              return 0;
          }) {}
    ChildProcess child;
};

TEST(LiveInstallation, ExportAndDumpReadARecordAStationHoldsAndNameIt) {
    ScratchDirectory scratch;
    const std::string ar = build_demo(scratch);
    // This export, taken before any lock exists, is the reference for the one made while the
    // station holds the record.
    ToolRun before = run("export " + ar + "/TMAR0101.DAT", scratch);
    ASSERT_EQ(before.status, 0) << before.err;

    HoldingStation station(ar);
    // Without this wait the next run could come before the locks and prove nothing.
    ASSERT_TRUE(station.child.wait_for_child());
    ToolRun during = run("export " + ar + "/TMAR0101.DAT", scratch);
    EXPECT_EQ(during.status, 0) << during.err;
    // The held record must still be exported with its usual contents, and the notice about it must
    // not get into the data.
    EXPECT_EQ(during.out, before.out);
    EXPECT_NE(during.err.find("TMAR0101.DAT record 1 was held by a station"), std::string::npos) << during.err;

    ToolRun dump = run("dump " + ar + "/TMAR0101.DAT", scratch);
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_NE(dump.out.find("Crandall Auto Parts"), std::string::npos);
    // The station is released by hand, and its exit status of 0 confirms that it opened and locked
    // everything it was meant to hold.
    station.child.tell_child();
    EXPECT_EQ(station.child.wait_for_exit(), 0);
}

TEST(LiveInstallation, CheckReportsAHeldIndexHeaderAndEndsWithoutHanging) {
    ScratchDirectory scratch;
    const std::string ar = build_demo(scratch);
    HoldingStation station(ar);
    ASSERT_TRUE(station.child.wait_for_child());

    ToolRun check = run("check " + ar, scratch);
    // Status 3 stands for a check that had to leave something out, as opposed to 0 for a complete
    // one without problems.
    EXPECT_EQ(check.status, 3) << check.out << check.err;
    EXPECT_NE(check.out.find("not checked: TMAR0102.DAT: a station held its header"), std::string::npos) << check.out;
    // Only the index counts as not checked. The held customer record is still read and gets its
    // notice on standard error instead.
    EXPECT_EQ(count_of(check.out, "not checked:"), 1u) << check.out;
    EXPECT_EQ(check.out.find("missing"), std::string::npos) << "a held index is not a damaged one: " << check.out;
    EXPECT_NE(check.err.find("TMAR0101.DAT record 1 was held"), std::string::npos) << check.err;

    // Unlike the check, a rebuild does not work around the station: it refuses while the files are
    // open there.
    ToolRun rebuild = run("rebuild " + ar, scratch);
    EXPECT_EQ(rebuild.status, 1);
    EXPECT_NE(rebuild.err.find("is open at a station"), std::string::npos) << rebuild.err;
    station.child.tell_child();
    // Waiting for the exit matters, since the check and the rebuild below need the locks gone.
    EXPECT_EQ(station.child.wait_for_exit(), 0);

    EXPECT_EQ(run("check " + ar, scratch).status, 0) << "the refused rebuild changed nothing";
    EXPECT_EQ(run("rebuild " + ar, scratch).status, 0);
}

// A run of program 22 holds the customer files for itself: the check cannot open them, and
// says that it did not check the company rather than that the company has problems.
TEST(LiveInstallation, CheckLeavesACompanyAStationHoldsForItselfNotChecked) {
    ScratchDirectory scratch;
    const std::string ar = build_demo(scratch);
    ChildProcess station([ar](ChildProcess& self) {
        // The handle is not kept, because nothing here closes the file: it stays open, and closed
        // to others, until the process ends.
        if (dos::open_file((ar + "/TMAR0101.DAT").c_str(), dos::Share::EXCLUSIVE) < 0) return 1;
        self.tell_parent();
        self.wait_for_parent();
        return 0;
    });
    ASSERT_TRUE(station.wait_for_child());
    ToolRun check = run("check " + ar, scratch);
    EXPECT_EQ(check.status, 3) << check.out << check.err;
    EXPECT_NE(check.out.find("not checked: TMAR0101.DAT: a station holds it for itself"), std::string::npos) << check.out;
    station.tell_child();
    EXPECT_EQ(station.wait_for_exit(), 0);
    EXPECT_EQ(run("check " + ar, scratch).status, 0);
}

// Python's own readers stand for the spreadsheets and scripts the forms are for.
bool python_reads(const std::string& script, const std::string& file, const ScratchDirectory& scratch) {
    // The script goes into a file so that its many quotes need no escaping for the shell. A failed
    // assert makes Python exit with a nonzero status, which becomes false here.
    write_file(scratch.file("read.py"), script);
    return std::system(("python3 " + scratch.file("read.py") + " " + file).c_str()) == 0;
}

TEST(LiveInstallation, ExportFormsAreUtf8WithIsoDatesThatCommonReadersParse) {
    ScratchDirectory scratch;
    fs::path sources = copy_sources(scratch);
    // The new name combines what a CSV writer must handle, a comma and double quotes, with
    // accented letters. In the source file the inner quotes are written with a backslash.
    replace_in_file(sources / "companies/01/data/01.txt", "\"Crandall Auto Parts\"", "\"Café Ñandú, \\\"Größe\\\"\"");
    const std::string ar = build_demo(scratch, sources);

    ToolRun csv = run("export " + ar + "/TMAR0101.DAT", scratch);
    ASSERT_EQ(csv.status, 0) << csv.err;
    write_file(scratch.file("customers.csv"), csv.out);
    // A date is either empty or ten characters long, as in 2026-03-15. The last assert makes sure
    // that the demo has a customer without a date, so the empty form is really tried.
    EXPECT_TRUE(python_reads(
        "import csv, sys\n"
        "rows = list(csv.DictReader(open(sys.argv[1], encoding='utf-8', newline='')))\n"
        "first = rows[0]\n"
        "assert first['customer_name'] == 'Café Ñandú, \"Größe\"', first['customer_name']\n"
        "assert all(r['last_activity_date'] == '' or len(r['last_activity_date']) == 10 for r in rows)\n"
        "assert any(r['last_activity_date'] == '' for r in rows)\n",
        scratch.file("customers.csv"), scratch));

    ToolRun json = run("export " + ar + "/TMAR0106.DAT --format json", scratch);
    ASSERT_EQ(json.status, 0) << json.err;
    write_file(scratch.file("items.json"), json.out);
    // A missing date is null in JSON and is left out of the list; the list must not be empty, or
    // the pattern would be tested on nothing.
    EXPECT_TRUE(python_reads(
        "import json, sys, re\n"
        "items = json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "assert len(items) > 0\n"
        "dates = [v for i in items for k, v in i.items() if k.endswith('date') and v is not None]\n"
        "assert dates and all(re.fullmatch(r'(19|20)\\d\\d-\\d\\d-\\d\\d', d) for d in dates), dates\n",
        scratch.file("items.json"), scratch));

    ToolRun tsv = run("export " + ar + "/TMAR0101.DAT --format tsv", scratch);
    ASSERT_EQ(tsv.status, 0) << tsv.err;
    // In this form the quotes inside the name stand as they are, with no quoting around the field.
    EXPECT_NE(tsv.out.find("\tCafé Ñandú, \"Größe\"\t"), std::string::npos);
    EXPECT_EQ(run("export " + ar + "/TMAR0101.DAT --format xml", scratch).status, 1);
}

TEST(LiveInstallation, AccentedTextsRoundTripThroughCodePage437) {
    ScratchDirectory scratch;
    fs::path sources = copy_sources(scratch);
    replace_in_file(sources / "companies/01/data/01.txt", "\"Crandall Auto Parts\"", "\"Café Crandall\"");
    const std::string ar = build_demo(scratch, sources);

    // Stored as the stations' character set: é is one byte, 82h.
    const std::string stored = read_file(ar + "/TMAR0101.DAT");
    // The name takes one byte for the accented letter here, while the UTF-8 source has two, so
    // finding this text proves the conversion on the way in.
    EXPECT_NE(stored.find("Caf\x82 Crandall"), std::string::npos);
    // The dump must convert the byte back to UTF-8 and put the text in quotes again, as the source
    // had it.
    ToolRun dump = run("dump " + ar + "/TMAR0101.DAT", scratch);
    EXPECT_NE(dump.out.find("\"Café Crandall\""), std::string::npos) << dump.out.substr(0, 600);
}

TEST(LiveInstallation, ACharacterCodePage437LacksStopsTheBuildAtItsLine) {
    ScratchDirectory scratch;
    fs::path sources = copy_sources(scratch);
    replace_in_file(sources / "companies/01/data/01.txt", "\"Crandall Auto Parts\"", "\"Crandall €\"");
    ToolRun build = run("build " + sources.string() + " " + scratch.file("ar"), scratch);
    EXPECT_EQ(build.status, 1);
    // The 19 is the line of this customer's name in the demo's 01.txt, so adding or removing lines
    // above it there means changing this text.
    EXPECT_NE(build.err.find("01.txt:19: '€' has no form in code page 437"), std::string::npos) << build.err;
    // A build that fails must leave no half-made installation behind.
    EXPECT_FALSE(fs::exists(scratch.file("ar")));
}

TEST(LiveInstallation, HelpAndVersionGoToStandardOutput) {
    ScratchDirectory scratch;
    ToolRun help = run("--help", scratch);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: tmar-admin build"), std::string::npos);
    EXPECT_TRUE(help.err.empty());
    ToolRun version = run("--version", scratch);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("tmar-admin ") + TMAR_RELEASE + "\n");
    // An unknown command gives 2, distinct from the 1 of a known command that refuses its
    // arguments.
    EXPECT_EQ(run("frobnicate", scratch).status, 2);
}

}  // namespace

namespace {

TEST(LiveInstallation, ABackupBuildsTheSameInstallationByteForByte) {
    ScratchDirectory scratch;
    const std::string ar = build_demo(scratch);
    ToolRun backup = run("backup " + ar + " " + scratch.file("backup"), scratch);
    ASSERT_EQ(backup.status, 0) << backup.err;
    EXPECT_TRUE(fs::exists(scratch.file("backup/companies/01/data/01.txt")));
    // The name with .partial must be gone once the backup has succeeded.
    EXPECT_FALSE(fs::exists(scratch.file("backup.partial")));
    EXPECT_EQ(run("backup " + ar + " " + scratch.file("backup"), scratch).status, 1) << "a backup never writes into an old one";

    // The backup is itself a set of sources, so restoring is an ordinary build from it.
    ToolRun restore = run("build " + scratch.file("backup") + " " + scratch.file("restored"), scratch);
    ASSERT_EQ(restore.status, 0) << restore.err;
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(ar)) {
        const std::string name = entry.path().filename().string();
        // Comparing inside EXPECT_TRUE keeps the contents of binary files out of the failure
        // message, which names the file instead.
        EXPECT_TRUE(read_file(entry.path().string()) == read_file(scratch.file("restored/") + name)) << name << " differs";
        ++compared;
    }
    // The bound keeps the loop from passing when the directory holds hardly any files.
    EXPECT_GE(compared, 24);
}

}  // namespace

namespace {

// An installed tree works away from the repository: its tool builds the demo from the sources
// installed beside it, and its manual pages render.
TEST(InstalledTree, BuildsTheDemoFromShareAndRendersItsManualPages) {
    ScratchDirectory scratch;
    const std::string prefix = scratch.file("prefix");
    ASSERT_EQ(std::system((std::string(TMAR_CMAKE_COMMAND) + " --install " + TMAR_BINARY_DIR + " --prefix " + prefix +
                           " >" + scratch.file("install.log") + " 2>&1").c_str()),
              0)
        << read_file(scratch.file("install.log"));
    for (const char* installed : {"bin/tmar-admin", "bin/TMAR0202", "bin/TMAR0302", "bin/TMARQC", "share/doc/tmar/README.md",
                                  "share/doc/tmar/ADMIN.md", "share/tmar/demo/installation.txt"})
        EXPECT_TRUE(fs::exists(prefix + "/" + installed)) << installed;

    const std::string tool = prefix + "/bin/tmar-admin";
    // The tool runs from the scratch directory with a relative target, and its sources come from
    // the installed tree rather than the repository.
    ASSERT_EQ(std::system(("cd " + scratch.path() + " && " + tool + " build " + prefix + "/share/tmar/demo ar >/dev/null").c_str()), 0);
    EXPECT_EQ(std::system(("cd " + scratch.path() + " && " + tool + " check ar >/dev/null").c_str()), 0);

    for (const char* page : {"man1/tmar-admin.1", "man7/tmar.7"}) {
        const std::string rendered = scratch.file("page.txt");
        // A fixed width makes the rendering independent of the terminal. Error output goes into
        // the same file, so the search for "warning" below also sees complaints of the formatter.
        ASSERT_EQ(std::system(("MANWIDTH=80 man -l " + prefix + "/share/man/" + page + " >" + rendered + " 2>&1").c_str()), 0) << page;
        std::string text = read_file(rendered);
        EXPECT_NE(text.find("NAME"), std::string::npos) << page;
        EXPECT_NE(text.find("SYNOPSIS"), std::string::npos) << page;
        EXPECT_EQ(text.find("warning"), std::string::npos) << text;
    }
}

}  // namespace
