/*
 * Checks how ut_path_expand rewrites a path in the caller's own buffer. Variables are replaced
 * from the environment, runs of either slash become one backslash, and a closing separator is
 * added on request. The fixture sets and clears the variables around each test, so results do not
 * depend on the caller's environment.
 */
#include "sys/path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct PathCase {
    const char* text;
    int16_t add_separator;
    const char* expected;
};

class PathExpand : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("AFILES", "C:\\ACC", 1);
        // The doubled and forward slashes show that separators coming from a variable's value are
        // normalised too.
        setenv("TMAR_TEST_DIR_1", "/srv//ar/", 1);
        unsetenv("TMAR_TEST_UNSET");
    }
    void TearDown() override {
        unsetenv("AFILES");
        unsetenv("TMAR_TEST_DIR_1");
    }
};

TEST_F(PathExpand, VariablesSeparatorsAndTheAddedSeparator) {
    const PathCase cases[] = {
        {"$AFILES/data//sub", 1, "C:\\ACC\\data\\sub\\"},
        {"$AFILES/data//sub", 0, "C:\\ACC\\data\\sub"},
        {"D", 1, "D:"},
        {"D", 0, "D"},
        {"", 1, ""},
        {"    ", 1, ""},
        {"C:\\DATA\\", 1, "C:\\DATA\\"},
        {"C:/DATA/", 1, "C:\\DATA\\"},
        {"a\\\\/b", 0, "a\\b"},
        {"dir/file.dat rest", 0, "dir\\file.dat"},  // reading stops at the first blank
        {"$TMAR_TEST_UNSET/x", 0, "\\x"},
        {"$TMAR_TEST_DIR_1/x", 0, "\\srv\\ar\\x"},
        {"$TMAR_TEST_DIR_1", 1, "\\srv\\ar\\"},
        {"cost$", 0, "cost$"},  // "$" without a name stays
        {"$AFILES.x", 0, "C:\\ACC.x"},
    };
    for (const PathCase& c : cases) {
        char text[80];
        // The expansion writes into its argument, so each literal is copied to an array first.
        std::snprintf(text, sizeof text, "%s", c.text);
        EXPECT_EQ(ut_path_expand(text, c.add_separator), 0);
        EXPECT_STREQ(text, c.expected) << "from \"" << c.text << '"';
    }
}

TEST_F(PathExpand, TheResultIsCutToTheBuffer) {
    char text[8] = "$AFILES";
    ut_path_expand(text, 1);
    EXPECT_STREQ(text, "C:\\ACC\\");  // 7 characters and the NUL
    char small[5] = "$AFI";
    // Eight characters are cut to four, leaving the fifth byte for the NUL.
    setenv("AFI", "ABCDEFGH", 1);
    ut_path_expand(small, 0);
    EXPECT_STREQ(small, "ABCD");
    unsetenv("AFI");
}

}  // namespace
