// Program 21's station layouts in file 20: which record a station uses, the check of position
// 1, and layouts written, read back and emptied on the files with the file's header counting
// the records in use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/check.h"
#include "admin/company_files.h"
#include "admin/installation_builder.h"
#include "customer/quick_edit.h"
#include "data/dictionary.h"
#include "host/program.h"
#include "menu/message.h"
#include "receivables/receivables.h"
#include "support/scratch.h"
#include "sys/messages.h"
#include "sys/service.h"

namespace {

// Stations 0 to 31 take record station + 1, so station 5 has record 6 and station 31 has record
// 32. Station 32 does not go on to record 33: like 40 and 99 it falls back to record 1, which it
// then shares with station 0.
TEST(QuickEditLayout, AStationUsesTheRecordAfterItsNumberAndStations99And40UseRecord1) {
    struct Case {
        int16_t station;
        int32_t record;
    };
    for (const Case c : {Case{0, 1}, Case{5, 6}, Case{31, 32}, Case{99, 1}, Case{40, 1}, Case{32, 1}})
        EXPECT_EQ(ar_quick_edit_layout_record(c.station), c.record) << c.station;
}

// Position 1 has to name field 1, 2 or 8. Field 5 is none of these, so position 1 becomes field 1
// with mode V and position 2, which held field 10, is emptied to 0.
TEST(QuickEditLayout, APositionOneThatIsNoKeyFieldResetsTheLayout) {
    QuickEditLayout layout;
    layout.field[1] = 5;
    layout.mode[1] = 'E';
    layout.field[2] = 10;
    layout.mode[2] = 'E';
    ar_quick_edit_check_layout(layout);
    EXPECT_EQ(layout.field[1], 1);
    EXPECT_EQ(layout.mode[1], 'V');
    EXPECT_EQ(layout.field[2], 0);
    // With an accepted key the rest of the layout survives: field 10 stays in position 2 and only
    // the mode of position 1 is turned from E to V.
    for (const uint8_t key : {1, 2, 8}) {
        QuickEditLayout kept;
        kept.field[1] = key;
        kept.mode[1] = 'E';
        kept.field[2] = 10;
        ar_quick_edit_check_layout(kept);
        EXPECT_EQ(kept.field[1], key);
        EXPECT_EQ(kept.mode[1], 'V');  // the key field is always only shown
        EXPECT_EQ(kept.field[2], 10);
    }
}

class QuickEditFiles : public ::testing::Test {
protected:
    void SetUp() override {
        admin::build_installation(std::string(TMAR_SOURCE_DIR) + "/install", scratch_.path() + "ar", {});
        std::snprintf(g_program.application, sizeof g_program.application, "TMAR");
        std::snprintf(g_program.company, sizeof g_program.company, "01");
        ut_msg_set_observer([](const ShownMessage&) {});
        open();
    }
    // The files are closed here, while the scratch directory still exists. The observer is set
    // outside the fixture, so it has to be taken back for the tests that follow.
    void TearDown() override {
        files_.reset();
        ut_msg_set_observer(nullptr);
    }
    // The new CompanyFiles is built before the assignment destroys an old one, so a caller that
    // has the files open resets files_ first.
    void open() { files_ = std::make_unique<admin::CompanyFiles>(folder(), "TMAR", "01", std::vector<uint8_t>{20}, 0); }
    std::string folder() const { return scratch_.path() + "ar/"; }
    int16_t handle() const { return files_->handle(QUICK_EDIT_LAYOUT_FILE); }
    // The check runs on the folder with the files closed and they are opened again afterwards. A
    // handle taken before this call belongs to the closed set, which is why the tests ask handle()
    // anew for each operation.
    std::vector<std::string> check() {
        files_.reset();
        std::vector<std::string> findings = admin::check_company(folder());
        open();
        return findings;
    }

    tmar_test::ScratchDirectory scratch_;
    std::unique_ptr<admin::CompanyFiles> files_;
};

TEST_F(QuickEditFiles, ALayoutWrittenIntoAFreeRecordIsReadBackAndCounted) {
    const int32_t record = ar_quick_edit_layout_record(5);
    QuickEditLayout layout;
    // Nothing has been written to record 6 yet, and a free record reads as false.
    ASSERT_FALSE(ar_quick_edit_read_layout(handle(), record, layout));
    layout.field[1] = 2;
    layout.mode[1] = 'V';
    layout.field[2] = 10;
    layout.mode[2] = 'E';
    layout.field[3] = 24;
    layout.mode[3] = 'V';
    ASSERT_EQ(ar_quick_edit_write_layout(handle(), record, layout), 0);
    EXPECT_EQ(check(), std::vector<std::string>{});
    QuickEditLayout read;
    ASSERT_TRUE(ar_quick_edit_read_layout(handle(), record, read));
    for (int i = 1; i <= QUICK_EDIT_POSITIONS; ++i) {
        EXPECT_EQ(read.field[i], layout.field[i]) << i;
        EXPECT_EQ(read.mode[i], layout.mode[i]) << i;
    }
    // Written again in place, and then emptied: the record is free and the header agrees.
    layout.field[3] = 0;
    ASSERT_EQ(ar_quick_edit_write_layout(handle(), record, layout), 0);
    ASSERT_TRUE(ar_quick_edit_read_layout(handle(), record, read));
    EXPECT_EQ(read.field[3], 0);
    // A layout with no field in any position frees the record instead of storing an empty layout,
    // so the next read is false again.
    ASSERT_EQ(ar_quick_edit_write_layout(handle(), record, QuickEditLayout{}), 0);
    EXPECT_FALSE(ar_quick_edit_read_layout(handle(), record, read));
    EXPECT_EQ(check(), std::vector<std::string>{});
}

TEST_F(QuickEditFiles, AHeaderThatCountsTheFileFullTakesNoNewLayout) {
    // The most a damaged count can say: one more would overflow it.
    files_.reset();
    const std::string path = folder() + "TMAR0120.DAT";
    std::string bytes = tmar_test::read_file(path);
    // Bytes 4 to 7 become 7F FF FF FF, which with the highest byte first is 2147483647, the
    // largest signed 32-bit number.
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>(i == 0 ? 0x7F : 0xFF);
    tmar_test::write_file(path, bytes);
    open();
    const int32_t record = ar_quick_edit_layout_record(5);
    QuickEditLayout layout;
    layout.field[1] = 2;
    layout.mode[1] = 'V';
    EXPECT_EQ(ar_quick_edit_write_layout(handle(), record, layout), MSG_FILE_FULL);
    QuickEditLayout read;
    EXPECT_FALSE(ar_quick_edit_read_layout(handle(), record, read));
    // The files are closed before the comparison so that it sees what is finally on disk: the
    // refused write must have changed neither the record nor the header.
    files_.reset();
    EXPECT_EQ(tmar_test::read_file(path), bytes);
    open();
}

TEST_F(QuickEditFiles, Stations99And40ShareTheLayoutOfRecord1) {
    QuickEditLayout layout;
    layout.field[1] = 8;
    layout.mode[1] = 'V';
    // Written under station 99's record number and read under station 40's. Both numbers are 1, so
    // the second station sees the key field 8 that the first one stored.
    ASSERT_EQ(ar_quick_edit_write_layout(handle(), ar_quick_edit_layout_record(99), layout), 0);
    QuickEditLayout read;
    ASSERT_TRUE(ar_quick_edit_read_layout(handle(), ar_quick_edit_layout_record(40), read));
    EXPECT_EQ(read.field[1], 8);
    EXPECT_EQ(read.field[2], 0);
    EXPECT_EQ(check(), std::vector<std::string>{});
}

}  // namespace
