/*
 * Tests the parsers for installation, message and company sources on short inline texts, then on
 * the demo's real files. Text goes through parse_source into lines, and a parser turns those lines
 * into one structure whose fields are compared. The refusal tests expect a SourceError, in the
 * installation cases with its file and line. The demo test reads the dictionary before the data
 * files, since a data file can be parsed only against its own file entry.
 */
#include "admin/data_source.h"
#include "admin/dictionary_source.h"
#include "admin/installation_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "source_error.h"

namespace {

using admin::parse_source;
using admin::SourceError;

TEST(InstallationSource, StationsPrintersPathsAndApplications) {
    // The raw string hands \x1b to the parser as four characters, so the printer texts also test
    // the parser's own escapes.
    auto installation = admin::parse_installation(parse_source(R"(
terminal "ANSI TERMINAL" terminals/ansi.term
station 0-2 "ANSI TERMINAL"
station 5 UNDEFINED
printer 1 "Laser"
  start 0 "\x1b(s16H"
  end 0 "\x1b(s10H"
path 1 ""
path 2 "/srv/ar/"
application TMAR
  company 0-31 01
  company 4 02
)", "i.txt"));
    EXPECT_EQ(installation.stations[2], "ANSI TERMINAL");
    // Station 3 appears in no line, and a station left out counts as undefined, just as one marked
    // UNDEFINED.
    EXPECT_EQ(installation.stations[3], admin::UNDEFINED_TERMINAL);
    ASSERT_EQ(installation.printers.size(), 1u);
    EXPECT_EQ(installation.printers[0].start[0], "\x1b(s16H");
    // Paths are numbered from 1 in the source but stored from 0, and an empty path still takes its
    // place.
    EXPECT_EQ(installation.paths, (std::vector<std::string>{"", "/srv/ar/"}));
    // A later line overrides an earlier range: 0-31 sets all entries to 01, then the line for 4
    // replaces that single one.
    EXPECT_EQ(installation.applications[0].companies[4], "02");
    EXPECT_EQ(installation.applications[0].companies[31], "01");
}

TEST(InstallationSource, ErrorsNameTheLine) {
    // In 3-1 the end of the range is checked against its own start, hence the bounds 3 to 31. The
    // path case fails because numbering must begin at 1 without a gap.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"station 0 \"VT52\"\n", "i.txt:1: terminal type 'VT52' is not defined above"},
        {"station 3-1 UNDEFINED\n", "i.txt:1: '1' is outside 3 to 31"},
        {"path 2 \"x/\"\n", "i.txt:1: path indexes are numbered"},
        {"  company 0 01\n", "i.txt:1: a company must follow its application"},
        {"application TM\n", "i.txt:1: an application code has four characters"},
        {"printer 1 \"P\"\n  start 10 \"x\"\n", "i.txt:2: '10' is outside 0 to 9"},
        {"colour blue\n", "i.txt:1: unknown line 'colour'"},
    };
    for (const Case& c : cases)
        expect_source_error([&] { admin::parse_installation(parse_source(c.text, "i.txt")); }, c.expected, c.text);
}

TEST(MessageSource, MessagesWithFurtherLines) {
    auto messages = admin::parse_messages(parse_source(
        "message 31 E W \"File is full: %s\"\nmore \"Make room.\"\nmessage 62 E - \"Invalid entry\"\n", "m.txt"));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].display, 'W');
    EXPECT_EQ(messages[0].lines, (std::vector<std::string>{"File is full: %s", "Make room."}));
    // A dash in the source stands for no display letter and is stored as a space.
    EXPECT_EQ(messages[1].display, ' ');
    // Three refusals: numbers that descend, a display letter that is not known, and a text of 61
    // characters.
    EXPECT_THROW(admin::parse_messages(parse_source("message 5 E - \"a\"\nmessage 4 E - \"b\"\n", "m")), SourceError);
    EXPECT_THROW(admin::parse_messages(parse_source("message 5 E X \"a\"\n", "m")), SourceError);
    EXPECT_THROW(admin::parse_messages(parse_source(("message 5 E - \"" + std::string(61, 'x') + "\"\n").c_str(), "m")), SourceError);
}

TEST(CompanySource, RecordPathsAndCodes) {
    auto company = admin::parse_company(
        parse_source("application TMAR\nname \"Harbor\"\nedition \"Receivables\"\nprogram 0-56 1\nprogram 30 0\n"
                     "authorization 20 4321\n",
                     "c.txt"),
        "01");
    EXPECT_EQ(company.application, "TMAR");
    EXPECT_EQ(company.program_paths[17], 1);
    EXPECT_EQ(company.program_paths[30], 0);
    // The range ends at 56, so entry 57 shows the default of 0, while entry 30 is 0 because the
    // later line overrides the range.
    EXPECT_EQ(company.program_paths[57], 0);
    EXPECT_EQ(company.codes[20], 4321);
    // A name alone does not make a company.
    EXPECT_THROW(admin::parse_company(parse_source("name \"x\"\n", "c.txt"), "01"), SourceError);
}

// The demo installation's own sources parse cleanly, every data file against its dictionary.
TEST(DemoSources, ParseCleanly) {
    namespace fs = std::filesystem;
    fs::path install = fs::path(TMAR_SOURCE_DIR) / "install";
    auto installation = admin::parse_installation(admin::read_source((install / "installation.txt").string()));
    EXPECT_EQ(installation.stations[31], admin::UNDEFINED_TERMINAL);
    EXPECT_FALSE(admin::parse_messages(admin::read_source((install / "messages.txt").string())).empty());
    fs::path company = install / "companies" / "01";
    // The result is not needed: a source that does not parse throws, and that fails the test.
    admin::parse_company(admin::read_source((company / "company.txt").string()), "01");
    auto dictionary = admin::parse_dictionary(admin::read_source((company / "dictionary.txt").string()));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(company / "data")) {
        // The file's name carries its number, so 01.txt is parsed against file 1; a name that does
        // not begin with a number makes stoi throw.
        int number = std::stoi(entry.path().stem().string());
        const auto* file = dictionary.file(static_cast<uint8_t>(number));
        // This must stop the test, because the pointer is dereferenced on the next line.
        ASSERT_NE(file, nullptr) << entry.path();
        auto data = admin::parse_data(admin::read_source(entry.path().string()), *file);
        EXPECT_FALSE(data.records.empty()) << entry.path();
        ++files;
    }
    // A lower bound keeps the loop from passing on a nearly empty directory.
    EXPECT_GE(files, 10);
}

}  // namespace
