// The tool on an installation whose dictionary is damaged (one byte made FFh, so that loading
// it asks for more memory than there is): the library's fatal stop shows its message and the
// tool exits with a failure, for every command that loads the dictionary.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "data/dictionary_format.h"
#include "platform/bytes.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t DICTIONARY_RECORD = 148;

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

// Sets the length of the first field entry of that type in that section of file 1 (section 1
// the header, 2 the records); false when there is none.
bool damage_field_length(const std::string& path, char type, uint8_t section, uint8_t length) {
    std::string dictionary = tmar_test::read_file(path);
    for (size_t at = DICTIONARY_RECORD; at + DICTIONARY_RECORD <= dictionary.size(); at += DICTIONARY_RECORD) {
        auto* record = reinterpret_cast<uint8_t*>(&dictionary[at]);
        if (record[DR_FILE_NUMBER] != 1 || record[DR_SECTION] != section) continue;
        const int used = std::min(tmar::get_be16(record + DR_ENTRIES_USED), uint16_t{23});
        for (int e = 0; e < used; ++e) {
            uint8_t* field = record + DR_ENTRIES + FE_SIZE * e;
            if (field[FE_TYPE] != static_cast<uint8_t>(type)) continue;
            field[FE_LENGTH] = length;
            tmar_test::write_file(path, dictionary);
            return true;
        }
    }
    return false;
}

TEST(AdminToolFatalStop, AFieldLengthThatIsNotItsTypesRefusesTheDictionary) {
    struct Case {
        char type;
        uint8_t section;
        uint8_t length;
    };
    for (Case c : {Case{'D', 1, 2}, Case{'D', 2, 4}, Case{'I', 2, 4}, Case{'L', 2, 2}}) {
        SCOPED_TRACE(std::string(1, c.type) + " in section " + std::to_string(c.section));
        tmar_test::ScratchDirectory scratch;
        const std::string installation = scratch.file("ar");
        ASSERT_EQ(run_tool("build " + std::string(TMAR_SOURCE_DIR) + "/install " + installation, scratch.file("build.log")), 0);
        ASSERT_TRUE(damage_field_length(installation + "/TMAR01FR.DAT", c.type, c.section, c.length));
        for (const char* command : {"check", "rebuild"}) {
            SCOPED_TRACE(command);
            const std::string log = scratch.file(std::string(command) + ".log");
            EXPECT_NE(run_tool(std::string(command) + " " + installation, log), 0);
            EXPECT_NE(tmar_test::read_file(log).find("TMAR01FR.DAT"), std::string::npos) << tmar_test::read_file(log);
        }
    }
}

}  // namespace
