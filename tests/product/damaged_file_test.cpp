// Files of the demo installation damaged the way a disk or a careless hand damages them: the
// program that cannot use one says so, naming the file, and the station goes back to its menu
// rather than spinning or ending to the shell.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/demo_installation.h"
#include "support/scratch.h"

namespace {

constexpr size_t LAYOUT_RECORD = 36;
constexpr size_t FILE_PROGRAM = 0;
constexpr size_t FILE_SECTION = 2;
constexpr size_t FILE_KIND = 3;
constexpr uint8_t KIND_INPUT = 3;

class DamagedFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(demo_.build(), ""); }

    // Moves every input field of a section of a program's screen format into the section
    // before it, as one damaged section byte per field would.
    void move_fields_out_of(uint8_t program, uint8_t section) {
        std::string formats = tmar_test::read_file(demo_.file("TMARSCFM.DAT"));
        int moved = 0;
        for (size_t at = LAYOUT_RECORD; at + LAYOUT_RECORD <= formats.size(); at += LAYOUT_RECORD) {
            auto* record = reinterpret_cast<uint8_t*>(&formats[at]);
            if (record[FILE_PROGRAM] == program && record[FILE_SECTION] == section && record[FILE_KIND] == KIND_INPUT) {
                record[FILE_SECTION] = static_cast<uint8_t>(section - 1);
                ++moved;
            }
        }
        ASSERT_GT(moved, 0);
        tmar_test::write_file(demo_.file("TMARSCFM.DAT"), formats);
    }

    // Writes a 32-bit number of record 0's FileHeader (big-endian), as a damaged sector would.
    void damage_header(const std::string& file, size_t offset, uint32_t value) {
        std::string bytes = tmar_test::read_file(demo_.file(file));
        ASSERT_GE(bytes.size(), offset + 4);
        for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (24 - 8 * i));
        tmar_test::write_file(demo_.file(file), bytes);
    }

    // tmar-admin in a terminal of its own, so that a tool that spins fails the wait.
    pty::PtyOptions tool(const std::vector<std::string>& arguments) const {
        pty::PtyOptions options{.arguments = {std::string(TMAR_BINARY_DIR) + "/tools/tmar-admin"}, .directory = demo_.directory()};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        return options;
    }

    tmar_test::DemoInstallation demo_;
};

constexpr size_t HEADER_CAPACITY = 8;
constexpr size_t HEADER_HIGHEST_USED = 12;

struct DamagedHeader {
    const char* file;
    size_t offset;
    uint32_t value;
    std::vector<std::string> command;  // "DIR" stands for the installation's directory
    const char* message;               // after the file's name
    const char* unchanged;             // the file the command must leave as it was
};

const DamagedHeader DAMAGED_HEADERS[] = {
    // Counts outside the records of the file: a walk over records 1 to the highest in use
    // would pass two thousand million records that are not there (or none at all).
    {"TMAR0106.DAT", HEADER_HIGHEST_USED, 0x7FFFFFFF, {"dump", "DIR/TMAR0106.DAT"}, ": its header names record 2147483647",
     "TMAR0106.DAT"},
    {"TMAR0106.DAT", HEADER_HIGHEST_USED, 0x7FFFFFFF, {"export", "DIR/TMAR0106.DAT"},
     ": its header names record 2147483647", "TMAR0106.DAT"},
    {"TMAR0109.DAT", HEADER_HIGHEST_USED, 0x80000000, {"backup", "DIR", "DIR/../backup"},
     ": its header names record -2147483648", "TMAR0109.DAT"},
    {"TMAR0116.DAT", HEADER_HIGHEST_USED, 0xFFFFFFFF, {"mark-done", "DIR", "--company", "01", "--through", "12/31/2026"},
     ": its header names record -1", "TMAR0116.DAT"},
    // A capacity larger than the file: its index would be set up for 64 million records.
    {"TMAR0116.DAT", HEADER_CAPACITY, 0x04000000, {"rebuild", "DIR"},
     ": its header gives a capacity of 67108864 records, but the file holds 5000", "TMAR0119.DAT"},
    {"TMAR0116.DAT", HEADER_CAPACITY, 100, {"rebuild", "DIR"},
     ": its header gives a capacity of 100 records, but the file holds 5000", "TMAR0119.DAT"},
    // Records in use beyond a damaged capacity would count as gone: repair would cut their
    // chains and take their balances out of the customers'.
    {"TMAR0106.DAT", HEADER_CAPACITY, 0x80000000, {"repair", "DIR"},
     ": its header gives a capacity of -2147483648 records, but 227 records beyond it are in use", "TMAR0101.DAT"},
    {"TMAR0106.DAT", HEADER_CAPACITY, 500, {"repair", "DIR"}, ": its header gives a capacity of 500 records, but",
     "TMAR0101.DAT"},
    // One beyond the most a file may hold would go into the backup, which build then refuses.
    {"TMAR0101.DAT", HEADER_CAPACITY, 1000001, {"backup", "DIR", "DIR/../backup"},
     ": its header gives a capacity of 1000001 records, more than the 1000000", "TMAR0101.DAT"},
};

TEST_F(DamagedFile, AHeaderTheToolCannotWorkFromIsRefusedNamingTheFile) {
    for (const DamagedHeader& damage : DAMAGED_HEADERS) {
        ASSERT_EQ(demo_.build(), "");
        ASSERT_NO_FATAL_FAILURE(damage_header(damage.file, damage.offset, damage.value));
        const std::string before = tmar_test::read_file(demo_.file(damage.unchanged));
        std::vector<std::string> arguments;
        for (std::string word : damage.command) {
            if (word.starts_with("DIR")) word = demo_.directory() + word.substr(3);
            arguments.push_back(word);
        }
        pty::PtySession run(tool(arguments));
        ASSERT_TRUE(run.wait_exit()) << damage.command[0] << " " << damage.file;
        EXPECT_NE(run.exit_status(), 0) << damage.command[0] << " " << damage.file;
        EXPECT_NE(run.output().find(std::string(damage.file) + damage.message), std::string::npos) << run.output();
        EXPECT_EQ(tmar_test::read_file(demo_.file(damage.unchanged)), before) << damage.command[0] << " " << damage.file;
    }
}

TEST_F(DamagedFile, RepairCountsTheHighestRecordAgainAndTheFileDumpsOnceMore) {
    ASSERT_NO_FATAL_FAILURE(damage_header("TMAR0106.DAT", HEADER_HIGHEST_USED, 0x7FFFFFFF));
    pty::PtySession repair(tool({"repair", demo_.directory()}));
    ASSERT_TRUE(repair.wait_exit());
    EXPECT_EQ(repair.exit_status(), 0) << repair.output();
    EXPECT_NE(repair.output().find("TMAR0106.DAT record 0: records in use 227 -> 227, highest in use 2147483647 -> 1012"),
              std::string::npos)
        << repair.output();
    EXPECT_EQ(demo_.check(), "");
    EXPECT_TRUE(demo_.dump("TMAR0106.DAT").succeeded);
}

TEST_F(DamagedFile, AScreenSectionWithoutAFieldToEnterEndsTheProgramNamingTheFile) {
    // Section 7 of program 17 is the document's reference, entered after the customer.
    ASSERT_NO_FATAL_FAILURE(move_fields_out_of(17, 7));
    pty::PtySession session(demo_.station(41, "12/22/2026"));
    ASSERT_NO_FATAL_FAILURE(tmar_test::choose_program(session, "17  Post Charges"));
    ASSERT_TRUE(session.wait_for_text("Post Invoices"));
    session.type("P\r");
    ASSERT_TRUE(session.wait_for_text("Customer"));
    session.pump(100);
    session.type("001050\r");
    ASSERT_TRUE(session.wait_for_text("No field to enter in screen format TMARSCFM.DAT section 7"));
    session.type("\r");
    ASSERT_TRUE(session.wait_for_text("Select- Quit,#:"));
    ASSERT_TRUE(session.wait_for_text("17  Post Charges"));
    ASSERT_NO_FATAL_FAILURE(tmar_test::leave_module_menu(session));
    EXPECT_EQ(demo_.check(), "");
}

// Without its screen formats no program can draw its screen: the station goes back to the
// module menu, once the operator has read the message naming the file.
TEST_F(DamagedFile, AProgramWithoutItsScreenFormatsSaysSoBeforeTheMenuReturns) {
    ASSERT_TRUE(std::filesystem::remove(demo_.file("TMARSCFM.DAT")));
    pty::PtySession session(demo_.station(42, "12/22/2026"));
    ASSERT_NO_FATAL_FAILURE(tmar_test::choose_program(session, "17  Post Charges"));
    ASSERT_TRUE(session.wait_for_text("TMARSCFM.DAT"));
    ASSERT_TRUE(session.wait_for_text("Please Enter RTN To Continue"));
    session.pump(300);
    EXPECT_TRUE(session.screen().contains("TMARSCFM.DAT")) << session.screen().dump();
    session.type("\r");
    ASSERT_TRUE(session.wait_for_text("17  Post Charges"));
    ASSERT_NO_FATAL_FAILURE(tmar_test::leave_module_menu(session));
}

TEST_F(DamagedFile, AStationFileCutShortIsRefusedAndNotWrittenInto) {
    // Cut in the middle of station 0's record: no station is whole.
    const std::string config = demo_.file("UTCONFIG.DAT");
    std::string cut = tmar_test::read_file(config).substr(0, 810 + 400);
    tmar_test::write_file(config, cut);
    pty::PtySession session(demo_.station(0, "12/22/2026"));
    ASSERT_TRUE(session.wait_for_text("Station file is cut short:"));
    ASSERT_TRUE(session.wait_for_text("UTCONFIG.DAT"));
    session.type("\r");
    ASSERT_TRUE(session.wait_exit());
    EXPECT_NE(session.exit_status(), 0);
    EXPECT_EQ(session.output().find("Terminal type"), std::string::npos);
    EXPECT_EQ(tmar_test::read_file(config), cut);
}

}  // namespace
