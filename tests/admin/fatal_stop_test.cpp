// The tool on an installation whose dictionary is damaged (one byte made FFh, so that loading
// it asks for more memory than there is): the library's fatal stop shows its message and the
// tool exits with a failure, for every command that loads the dictionary.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;

const std::string TOOL = std::string(TMAR_BINARY_DIR) + "/tools/tmar-admin";

int run_tool(const std::string& arguments, const std::string& log) {
    const int status = std::system((TOOL + " " + arguments + " >" + log + " 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AdminToolFatalStop, ADamagedDictionaryEndsEveryCommandWithAFailure) {
    tmar_test::ScratchDirectory scratch;
    const std::string installation = scratch.file("ar");
    ASSERT_EQ(run_tool("build " + std::string(TMAR_SOURCE_DIR) + "/install " + installation, scratch.file("build.log")), 0);
    {
        std::fstream dictionary(installation + "/TMAR01FR.DAT", std::ios::in | std::ios::out | std::ios::binary);
        dictionary.seekp(168);
        dictionary.put(static_cast<char>(0xFF));
    }
    for (const char* command : {"check", "rebuild", "repair"}) {
        SCOPED_TRACE(command);
        const std::string log = scratch.file(std::string(command) + ".log");
        EXPECT_NE(run_tool(std::string(command) + " " + installation, log), 0);
        EXPECT_NE(tmar_test::read_file(log).find("Out Of Memory"), std::string::npos) << tmar_test::read_file(log);
    }
}

}  // namespace
