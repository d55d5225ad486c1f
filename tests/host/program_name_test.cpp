// How a ProgramName is read: its key, and the executable file a hand-over starts for it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/program.h"

namespace {

// Checks how a program name is cut down to a lookup key and rewritten into an executable's file
// name, and that the table linking key to executable holds the expected rows. The name tests run
// their cases through one function each and compare the text left in the caller's buffer.
// Positions count from the end of the name, so a directory prefix does not shift them. The table
// test reads PROGRAM_TABLE directly, up to the row with a null key.
struct KeyCase {
    const char* name;
    const char* key;
};

TEST(ProgramName, KeyIsTheSixCharactersBeforeTheLastSix) {
    const KeyCase cases[] = {
        {"TMAR1702.OVR", "TMAR17"},
        {"TMAR0202.OVR", "TMAR02"},
        {"UTIL0202.OVR", "UTIL02"},
        {"SORT0002.OVR", "SORT00"},
        {"C:\\AR\\PROGS\\TMAR2002.OVR", "TMAR20"},  // a directory prefix is not part of the key
        {"..\\TMAR1902.OVR", "TMAR19"},
        {"TMARQ.OVR", "TMARQ.OVR"},                // the product menu's key is its whole name
        {"X\\TMARQ.OVR", "X\\TMA"},                // only the exact product menu name is special
        {"AR17.OVR", "AR"},                        // too short: matches no row
        {".OVR", ""},
        {"", ""},
    };
    for (const KeyCase& c : cases) {
        // The buffer must hold more than six characters: "TMARQ.OVR" comes back whole, nine
        // characters and the terminator.
        char key[PROGRAM_KEY_SIZE];
        ut_prog_key(c.name, key);
        EXPECT_STREQ(key, c.key) << c.name;
    }
}

struct FileCase {
    const char* name;
    const char* executable;
    const char* file;
};

TEST(ProgramName, HandOverFileTakesTheExecutableNumberAndTheExeExtension) {
    const FileCase cases[] = {
        {"TMAR2002.OVR", "03", "TMAR0302.EXE"},
        {"TMAR1702.OVR", "02", "TMAR0202.EXE"},
        {"TMAR0202.OVR", "00", "TMAR0002.EXE"},
        {"UTIL0202.OVR", "00", "UTIL0002.EXE"},
        {"SORT0002.OVR", "00", "SORT0002.EXE"},
        {"TMARQ.OVR", "00", "TMARQ.EXE"},
        {"\\\\SERVER\\AR\\TMAR2302.OVR", "03", "\\\\SERVER\\AR\\TMAR0302.EXE"},
        {"C:\\PROGS\\UTIL0202.OVR", "00", "C:\\PROGS\\UTIL0002.EXE"},
    };
    for (const FileCase& c : cases) {
        char file[PROGRAM_NAME_SIZE];
        // With "03", TMAR2002.OVR keeps TMAR and the second pair of digits: 20 becomes 03, 02
        // stays, and OVR becomes EXE. TMARQ.OVR has no digits to replace, so only its extension
        // changes.
        ut_prog_file_name(c.name, c.executable, file);
        EXPECT_STREQ(file, c.file) << c.name;
    }
}

TEST(ProgramName, LongestNameKeepsItsLastCharactersInTheFileName) {
    std::string name = std::string(67, 'D') + "TMAR2102.OVR";  // 79 characters
    ASSERT_EQ(name.size(), 79u);
    // 67 + 12 = 79 characters, so the result needs 80 bytes with its terminator.
    char file[PROGRAM_NAME_SIZE];
    ut_prog_file_name(name.c_str(), "03", file);
    EXPECT_EQ(std::string(file), std::string(67, 'D') + "TMAR0302.EXE");
}

TEST(ProgramTable, RowsAreTheFixedFortyThreeInOrder) {
    int rows = 0;
    while (PROGRAM_TABLE[rows].key != nullptr) ++rows;
    // Stops the test on a wrong count, before the checks below index rows up to 42.
    ASSERT_EQ(rows, 43);
    struct Row {
        int index;
        const char* key;
        const char* executable;
    };
    // A row's position equals its program number only up to 34; row 35 is already TMAR50.
    const Row rows_checked[] = {
        {0, "TMAR00", "00"},  {6, "TMAR06", "00"},  {7, "TMAR07", "01"},  {16, "TMAR16", "01"},
        {17, "TMAR17", "02"}, {19, "TMAR19", "02"}, {20, "TMAR20", "03"}, {23, "TMAR23", "03"},
        {24, "TMAR24", "04"}, {30, "TMAR30", "05"}, {34, "TMAR34", "06"}, {35, "TMAR50", "06"},
        {37, "TMAR52", "07"}, {38, "TMAR53", "06"}, {41, "TMAR56", "07"}, {42, "SORT00", "07"},
    };
    for (const Row& r : rows_checked) {
        EXPECT_STREQ(PROGRAM_TABLE[r.index].key, r.key) << r.index;
        EXPECT_STREQ(PROGRAM_TABLE[r.index].executable, r.executable) << r.index;
    }
    for (int i = 0; i < rows; ++i) {
        EXPECT_EQ(std::strlen(PROGRAM_TABLE[i].key), 6u) << i;
        EXPECT_EQ(std::strlen(PROGRAM_TABLE[i].executable), 2u) << i;
    }
}

}  // namespace
