// The administrator's tool as an administrator runs it: the real tmar-admin on the demo
// installation's sources, in a scratch directory.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "admin/sources_support.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
using admin_test::copy_sources;
using admin_test::replace_in_file;
using tmar_test::read_file;
using tmar_test::ScratchDirectory;
using tmar_test::write_file;

// Each test runs the real program through run() and judges it by exit status, printed text and the
// files it leaves. A test starts from its own scratch directory and builds an installation there
// with the build command. Those that need damage change a copy of the sources before the build, or
// the bytes of the built files after it, and then run check, rebuild or repair on the result. The
// installation sources themselves are read in place, so a test that edits them must work on the
// copy from copy_sources.
const std::string TOOL = std::string(TMAR_BINARY_DIR) + "/tools/tmar-admin";
const fs::path SOURCES = fs::path(TMAR_SOURCE_DIR) / "install";

struct ToolRun {
    // The exit code, or -1 when the program did not end by exiting, for instance when a signal
    // killed it.
    int status;
    std::string output;  // standard output and error together
};

// Goes through the shell, so the arguments are split at spaces and the paths in them must hold no
// spaces or shell characters. The scratch path must end with a separator, because the log name is
// appended directly. Each run overwrites the same log; the text is read into the result before the
// next run replaces it.
ToolRun run(const std::string& arguments, const std::string& scratch) {
    std::string log = scratch + "run.log";
    int status = std::system((TOOL + " " + arguments + " >" + log + " 2>&1").c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(log)};
}

TEST(AdminTool, DemoInstallationBuildsAndPassesTheCheck) {
    ScratchDirectory scratch;
    ToolRun build = run("build " + SOURCES.string() + " " + scratch.file("ar"), scratch.path());
    ASSERT_EQ(build.status, 0) << build.output;
    // A sample of system, company and data files. A name that is missing is reported and the loop
    // goes on, so one run shows the others too.
    for (const char* name : {"UTCONFIG.DAT", "UTTERMTB.DAT", "UTAPPLTB.DAT", "UTPATHTB.DAT", "UTMESSAG.DAT", "TMAR01DS.DAT",
                             "TMAR01FR.DAT", "TMAR0101.DAT", "TMAR0102.DAT", "TMAR0106.DAT", "TMAR0116.DAT", "TMAR0119.DAT"})
        EXPECT_TRUE(fs::exists(scratch.file("ar/") + name)) << name;
    ToolRun check = run("check " + scratch.file("ar"), scratch.path());
    EXPECT_EQ(check.status, 0) << check.output;
    // The text is tested as well as the status, so a check that exits with 0 but reports something
    // else still fails here.
    EXPECT_NE(check.output.find("no problems found"), std::string::npos) << check.output;
}

// Tests both sides of the limit on the capacity of file 6: 1000001 records must be refused and
// 1000000 accepted.
TEST(AdminTool, CapacitiesTheOtherCommandsCannotReadAreNotBuilt) {
    ScratchDirectory scratch;
    // One record past the most a file may hold: refused, nothing built.
    ToolRun over = run("build " + SOURCES.string() + " " + scratch.file("over") + " --capacity 6=1000001", scratch.path());
    // The message must repeat the refused number, so that the operator can see which option was
    // wrong.
    EXPECT_NE(over.status, 0) << over.output;
    EXPECT_NE(over.output.find("1000001"), std::string::npos) << over.output;
    EXPECT_FALSE(fs::exists(scratch.file("over/TMAR0106.DAT")));
    // The most is built, and check and dump read it.
    ToolRun most = run("build " + SOURCES.string() + " " + scratch.file("most") + " --capacity 6=1000000", scratch.path());
    ASSERT_EQ(most.status, 0) << most.output;
    ToolRun check = run("check " + scratch.file("most"), scratch.path());
    EXPECT_EQ(check.status, 0) << check.output;
    ToolRun dump = run("dump " + scratch.file("most/TMAR0106.DAT"), scratch.path());
    EXPECT_EQ(dump.status, 0) << dump.output;
}

// A round trip: build, dump everything into new sources, build again and compare the bytes.
// Whatever a dump leaves out or rounds shows up as a difference between the two installations.
TEST(AdminTool, DumpsBuildTheSameInstallationAgain) {
    ScratchDirectory scratch;
    std::string first = scratch.file("first");
    ASSERT_EQ(run("build " + SOURCES.string() + " " + first, scratch.path()).status, 0);

    // Every file dumped into sources of the same shape as the demo's.
    fs::path again = scratch.path() + "again";
    fs::create_directories(again / "companies" / "01" / "data");
    // Uses EXPECT because ASSERT returns without a value and cannot stand in a lambda that returns
    // a string. After a failed dump the test therefore goes on, and the message names the file.
    auto dump = [&](const std::string& file) {
        ToolRun r = run("dump " + first + "/" + file, scratch.path());
        EXPECT_EQ(r.status, 0) << file << ": " << r.output;
        return r.output;
    };
    // Three files share one source text. Each dump returns its own copy of the output, so the
    // shared log does not mix them.
    write_file((again / "installation.txt").string(), dump("UTCONFIG.DAT") + dump("UTPATHTB.DAT") + dump("UTAPPLTB.DAT"));
    write_file((again / "messages.txt").string(), dump("UTMESSAG.DAT"));
    write_file((again / "companies/01/company.txt").string(), dump("TMAR01DS.DAT"));
    write_file((again / "companies/01/dictionary.txt").string(), dump("TMAR01FR.DAT"));
    for (const char* help : {"UTIL", "TMAR"}) {
        fs::create_directories(again / "help");
        write_file((again / "help" / (std::string(help) + ".txt")).string(), dump(std::string(help) + "HELP.DAT"));
    }
    for (const auto& entry : fs::directory_iterator(first)) {
        const std::string name = entry.path().filename().string();
        // Four characters and then SCFM.DAT, twelve in all: TMARSCFM.DAT would become
        // screens/TMAR.txt. The length is tested first because compare throws when its start lies
        // past the end of the name.
        if (name.size() == 12 && name.compare(4, 8, "SCFM.DAT") == 0) {
            fs::create_directories(again / "screens");
            write_file((again / "screens" / (name.substr(0, 4) + ".txt")).string(), dump(name));
        } else if (name.size() == 12 && name.compare(6, 6, "PL.DAT") == 0) {
            fs::create_directories(again / "layouts");
            write_file((again / "layouts" / (name.substr(0, 6) + ".txt")).string(), dump(name));
        }
    }
    // Index files such as 02 and 03 are not dumped. The second build has to make them from the
    // records, and the comparison below covers them too.
    for (const char* number : {"01", "06", "07", "08", "09", "10", "11", "12", "13", "16", "20"})
        write_file((again / "companies/01/data" / (std::string(number) + ".txt")).string(), dump(std::string("TMAR01") + number + ".DAT"));

    std::string second = scratch.file("second");
    ToolRun build = run("build " + again.string() + " " + second, scratch.path());
    ASSERT_EQ(build.status, 0) << build.output;
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(first)) {
        std::string name = entry.path().filename().string();
        // Compared with == inside EXPECT_TRUE so that a difference prints the file's name and not
        // two binary files.
        EXPECT_TRUE(read_file(entry.path().string()) == read_file(second + "/" + name)) << name << " differs after the round trip";
        ++compared;
    }
    // Without a lower bound, a first build that left an empty directory would pass with nothing
    // compared.
    EXPECT_GE(compared, 24);
}

// Plants five faults in one installation and expects a single check to report them all. The order
// matters: the wrong balance and link go into the sources before the build, the other three into
// the built files after it, since a build would write those afresh.
TEST(AdminTool, CheckFindsEachPlantedFault) {
    ScratchDirectory scratch;
    fs::path sources = copy_sources(scratch);
    fs::path data = sources / "companies" / "01" / "data";
    // A customer's balance one cent off, and an open item whose previous link is wrong.
    std::string customers = read_file((data / "01.txt").string());
    // The inner search finds the heading of record 1, the outer one the first field 47 after it,
    // so another record's balance is not taken by mistake.
    size_t balance = customers.find("\n  47 ", customers.find("\nrecord 1\n"));
    size_t end = customers.find('\n', balance + 1);
    // The six characters skipped are the line break, two spaces, 47 and a space. With 12.50 as the
    // value, end is balance + 11 and the length comes to 5.
    double value = std::stod(customers.substr(balance + 6, end - balance - 6));
    char changed[64];
    std::snprintf(changed, sizeof changed, "\n  47 %.2f", value + 0.01);
    customers.replace(balance, end - balance, changed);
    write_file((data / "01.txt").string(), customers);
    // The whole beginning of record 2 is matched so that just this record changes. Field 71 goes
    // from 1 to 5, which check must report as a previous link of 5, not 1.
    replace_in_file(data / "06.txt", "record 2\n  52 3\n  53 4\n  63 0.0000\n  69 1\n  70 3\n  71 1",
                    "record 2\n  52 3\n  53 4\n  63 0.0000\n  69 1\n  70 3\n  71 5");
    std::string installation = scratch.file("ar");
    ASSERT_EQ(run("build " + sources.string() + " " + installation, scratch.path()).status, 0);

    // A header count wrong: one more record in use than the open-item file holds.
    std::fstream items(installation + "/TMAR0106.DAT", std::ios::in | std::ios::out | std::ios::binary);
    items.seekg(7);
    char low = 0;
    items.read(&low, 1);
    // The read moved the position on by one, and a file stream needs a seek between reading and
    // writing anyway.
    items.seekp(7);
    // Raises the count by one as long as this byte is below 255, because nothing is carried into
    // the next byte.
    low = static_cast<char>(low + 1);
    items.write(&low, 1);
    items.close();
    // An index missing a key: the customer-number index rebuilt from a customer file whose
    // first customer is hidden for the moment.
    fs::copy_file(installation + "/TMAR0101.DAT", scratch.file("customers.keep"));
    std::fstream customer_file(installation + "/TMAR0101.DAT", std::ios::in | std::ios::out | std::ios::binary);
    customer_file.seekp(400);  // record 1
    customer_file.write("\xff\xff\xff\xff\xff\xff", 6);
    // Closing writes the buffered bytes out; rebuild is another process and would otherwise still
    // see the customer.
    customer_file.close();
    ASSERT_EQ(run("rebuild " + installation + " TMAR0102.DAT", scratch.path()).status, 0);
    fs::copy_file(scratch.file("customers.keep"), installation + "/TMAR0101.DAT", fs::copy_options::overwrite_existing);

    // The company file cut inside its last record: no program of the company would start.
    fs::resize_file(installation + "/TMAR01DS.DAT", 2 * 216 + 100);

    // By now the company file has 532 of its 648 bytes. Check must report that and still go on to
    // the faults in the other files.
    ToolRun check = run("check " + installation, scratch.path());
    EXPECT_EQ(check.status, 1);
    // The colon directly after TMAR0106.DAT picks out a message about the file as a whole, here
    // the header count; the message on the link has the record number in between.
    for (const char* expected : {"TMAR0101.DAT record 1: balance", "TMAR0106.DAT record 2: its previous link is 5, not 1",
                                 "TMAR0106.DAT: ", "TMAR0102.DAT: the key of record 1 of file 1 is missing",
                                 "TMAR01DS.DAT: holds fewer than its 3 records of 216 bytes"})
        EXPECT_NE(check.output.find(expected), std::string::npos) << expected << "\n" << check.output;

    // Rebuilding the index mends the missing key.
    ASSERT_EQ(run("rebuild " + installation + " TMAR0102.DAT", scratch.path()).status, 0);
    // The other faults are still in place, so the test looks for the index's name in the output
    // and not for a clean status.
    EXPECT_EQ(run("check " + installation, scratch.path()).output.find("TMAR0102.DAT"), std::string::npos);
}

// A dictionary damaged so that the customer balance has another data number: repair reads
// every balance as 0 and would mend them, but it cannot write the field. It stops there,
// saying so, and prints no change as made.
TEST(AdminTool, RepairStopsAtAChangeItCannotMakeAndPrintsNoneAsMade) {
    ScratchDirectory scratch;
    const std::string installation = scratch.file("ar");
    ASSERT_EQ(run("build " + SOURCES.string() + " " + installation, scratch.path()).status, 0);
    const std::string dictionary_path = installation + "/TMAR01FR.DAT";
    std::string dictionary = read_file(dictionary_path);
    constexpr size_t BALANCE_DATA_NUMBER = 632;  // in the entry of customer field 47
    // Both bytes of the number, 632 and 633, must exist before they are read and changed.
    ASSERT_GT(dictionary.size(), BALANCE_DATA_NUMBER + 1);
    // The bytes 00 2f are 47 with the high byte first. The length 3 is given because the text
    // starts with a zero byte, at which a plain C string would end.
    ASSERT_EQ(dictionary.substr(BALANCE_DATA_NUMBER, 3), std::string("\x00\x2f\x20", 3)) << "the demo dictionary moved";
    // Changes the low byte from 2f to 30, so the entry now says 48 and no longer 47.
    dictionary[BALANCE_DATA_NUMBER + 1] = 0x30;
    write_file(dictionary_path, dictionary);
    const std::string customers = read_file(installation + "/TMAR0101.DAT");

    ToolRun repair = run("repair " + installation, scratch.path());
    EXPECT_NE(repair.status, 0) << repair.output;
    EXPECT_NE(repair.output.find("could not be made, and the repair stopped there"), std::string::npos) << repair.output;
    EXPECT_EQ(repair.output.find("repaired:"), std::string::npos) << repair.output;
    // The customer file must be the same byte for byte, so no half-made change was left behind.
    EXPECT_EQ(read_file(installation + "/TMAR0101.DAT"), customers);
    // The check says why it cannot check the books.
    ToolRun check = run("check " + installation, scratch.path());
    EXPECT_EQ(check.status, 1) << check.output;
    EXPECT_NE(check.output.find("TMAR01FR.DAT: a field the chains and balances are kept in is not in the dictionary"),
              std::string::npos)
        << check.output;
}

// An index file that is gone is made again from its data file's records.
TEST(AdminTool, RebuildMakesAMissingIndexFileAgain) {
    ScratchDirectory scratch;
    const std::string installation = scratch.file("ar");
    ASSERT_EQ(run("build " + SOURCES.string() + " " + installation, scratch.path()).status, 0);
    const std::string index = read_file(installation + "/TMAR0103.DAT");
    // remove returns false when there was nothing to delete, which would make the rebuild below
    // prove nothing.
    ASSERT_TRUE(fs::remove(installation + "/TMAR0103.DAT"));
    ToolRun rebuild = run("rebuild " + installation + " TMAR0103.DAT", scratch.path());
    EXPECT_EQ(rebuild.status, 0) << rebuild.output;
    EXPECT_NE(rebuild.output.find("TMAR0103.DAT: rebuilt with"), std::string::npos) << rebuild.output;
    // Rebuild must lay out the index exactly as build does, not just hold the same keys.
    EXPECT_EQ(read_file(installation + "/TMAR0103.DAT"), index);
    EXPECT_EQ(run("check " + installation, scratch.path()).status, 0);
}

TEST(AdminTool, ASourceErrorNamesFileAndLineAndWritesNothing) {
    ScratchDirectory scratch;
    fs::path sources = copy_sources(scratch);
    // Shortens a field of type D from 8 bytes to 4, which the build must refuse.
    replace_in_file(sources / "companies/01/dictionary.txt", "  47 D 8 balance", "  47 D 4 balance");
    ToolRun build = run("build " + sources.string() + " " + scratch.file("ar"), scratch.path());
    EXPECT_EQ(build.status, 1);
    EXPECT_NE(build.output.find("dictionary.txt:"), std::string::npos) << build.output;
    EXPECT_NE(build.output.find(": a field of type D is 8 bytes long"), std::string::npos) << build.output;
    // Neither the target directory nor one with .partial added to its name may remain after the
    // failure.
    EXPECT_FALSE(fs::exists(scratch.file("ar")));
    EXPECT_FALSE(fs::exists(scratch.file("ar.partial")));
}

TEST(AdminTool, ExportWritesCsvWithAHeaderRowOfFieldNames) {
    ScratchDirectory scratch;
    ASSERT_EQ(run("build " + SOURCES.string() + " " + scratch.file("ar"), scratch.path()).status, 0);
    ToolRun exported = run("export " + scratch.file("ar/TMAR0112.DAT"), scratch.path());
    ASSERT_EQ(exported.status, 0) << exported.output;
    EXPECT_EQ(exported.output.substr(0, exported.output.find("\r\n")), "record,default_class,tax_area_name,tax_rate");
    // The line break in front ties the match to the start of a row, so record 11 with the same
    // values would not pass for record 1.
    EXPECT_NE(exported.output.find("\r\n1,4,Illinois state,6.25\r\n"), std::string::npos) << exported.output;
}

}  // namespace
