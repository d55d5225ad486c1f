// Files of the demo installation damaged the way a disk or a careless hand damages them: the
// program that cannot use one says so, naming the file, and the station goes back to its menu
// rather than spinning or ending to the shell.
#include <gtest/gtest.h>

#include <string>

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

    tmar_test::DemoInstallation demo_;
};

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
