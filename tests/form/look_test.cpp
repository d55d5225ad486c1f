// The look-up list over the demo customers: by number, by name, by record number; pages
// forward and back, typed narrowing, records held by another station passed over, the empty
// file.
#include <cstdlib>
#include <cstring>

#include "data/dictionary.h"
#include "data/field.h"
#include "data/record.h"
#include "forms_fixture.h"
#include "form/form.h"
#include "layout/layout.h"
#include "layout/layout_record.h"
#include "menu/message.h"
#include "screen/screen.h"
#include "support/scratch.h"
#include "sys/service.h"
#include "window/look.h"

namespace forms_test {
namespace {

const char* const SCREENS = R"(
program 17
  section 2
    field 3 12 data 18 type T length 6 storage D file TMAR 1 2 mode I display D
    field 4 12 data 19 type T length 30 storage D file TMAR 1 2 mode I display D
    field 5 12 data 1 type L length 4 storage V mode I display D
    field 6 12 data 2 type L length 4 storage V mode I display D
    field 7 12 data 3 type T length 4 storage V mode I display D
    field 8 12 data 4 type L length 4 storage V mode I display D
    lookup 3 12 key 18 description 19 file 1 index 2
    lookup 4 12 key 19 description 18 file 1 index 3
    lookup 5 12 key 0 description 19 file 1 index 0
    lookup 6 12 key 0 description 183 file 20 index 0
    lookup 8 12 key 0 description 102 file 9 index 0
)";

class LookTest : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        load_screens(SCREENS);
    }
    const uint8_t* field(int row) { return ut_form_find(2, SCREEN_KIND_INPUT) + (row - 3) * SCREEN_RECORD_SIZE; }
    int16_t run(int row, const std::string& keys, const char* start = "") {
        std::snprintf(text_, sizeof text_, "%s", start);
        ut_scr_set_message_line(false);
        type(keys);
        const int16_t result = ut_look_select(field(row), text_, LOOK_RUN);
        EXPECT_EQ(unread(), 0u) << keys;
        return result;
    }
    char text_[FORM_TEXT_SIZE] = "";
    int16_t quick_ = -1;
};

TEST_F(LookTest, TheQuestionTellsWhichFieldsOfferAList) {
    EXPECT_EQ(ut_look_select(field(3), text_, LOOK_QUESTION), 0);
    EXPECT_EQ(ut_look_select(field(4), text_, LOOK_QUESTION), 0);
    EXPECT_EQ(ut_look_select(field(7), text_, LOOK_QUESTION), 45);
    EXPECT_EQ(ut_look_select(field(6), text_, LOOK_QUESTION), 45);  // file 20 is not open
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(run(7, ""), 45);
    EXPECT_EQ(run(6, ""), 45);
    EXPECT_EQ(shown_, (std::vector<Shown>{{152, 36, ""}, {152, 12, "TMAR0120.DAT"}}));
}

TEST_F(LookTest, ReturnTakesTheHighlightedEntry) {
    EXPECT_EQ(run(3, "{Enter}"), 0);
    EXPECT_STREQ(text_, "001000");
    EXPECT_EQ(g_look_selected_record, 1);
}


TEST_F(LookTest, DownPastTheLastLineTurnsThePageAndUpOnTheFirstShowsTheLastPage) {
    EXPECT_EQ(run(3, "{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}"), 0);
    EXPECT_STREQ(text_, "001070");
    EXPECT_EQ(run(3, "{Up}{Enter}"), 0);
    EXPECT_STREQ(text_, "002050");
    EXPECT_EQ(run(3, "{Up}{Up}{Enter}"), 0);
    EXPECT_STREQ(text_, "002040");
    // Back from the second page's first line to the first page's last line.
    EXPECT_EQ(run(3, "{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Up}{Enter}"), 0);
    EXPECT_STREQ(text_, "001060");
}

TEST_F(LookTest, AFieldTextNamingAnEntryOpensTheListThere) {
    EXPECT_EQ(run(3, "{Enter}", "00123"), 0);
    EXPECT_STREQ(text_, "001230");
    EXPECT_EQ(run(3, "{Down}{Enter}", "002050"), 0);
    EXPECT_STREQ(text_, "001000");  // after the end the list starts again
}

TEST_F(LookTest, TypingNarrowsTheListByName) {
    EXPECT_EQ(run(4, "Th{Enter}"), 0);
    EXPECT_STREQ(text_, "Thackeray Auto Parts");
    // No name begins with SM: the list is at the next key.
    EXPECT_EQ(run(4, "SM{Enter}"), 0);
    EXPECT_STREQ(text_, "Sorensen Office Products");
    EXPECT_EQ(run(4, "Tx{Backspace}h{Down}{Enter}"), 0);
    EXPECT_STREQ(text_, "Thackeray Building Materials");
}

TEST_F(LookTest, ARecordNumberListTakesDigitsOnly) {
    EXPECT_EQ(run(5, "x1y2{Enter}"), 0);
    EXPECT_STREQ(text_, "12");
    EXPECT_EQ(g_look_selected_record, 12);
}

TEST_F(LookTest, EscapeAndTabLeaveWithoutAChoice) {
    EXPECT_EQ(run(3, "{Down}{Esc}"), 45);
    EXPECT_STREQ(text_, "");
    EXPECT_EQ(run(3, "{Tab}"), 45);
}

TEST_F(LookTest, ARecordAnotherStationHoldsIsPassedOver) {
    tmar_test::ChildProcess station([](tmar_test::ChildProcess& self) {
        char name[] = "TMAR0101.DAT";
        int16_t handle = -1;
        if (ut_service(SVC_OPEN, {.name = name, .mode = 0, .handle_out = &handle}) != SR_OK) return 1;
        if (ut_service(SVC_LOCK, {.record = 2, .length = 400, .handle = handle}) != SR_OK) return 2;
        self.tell_parent();
        self.wait_for_parent();
        return 0;
    });
    ASSERT_TRUE(station.wait_for_child());
    EXPECT_EQ(run(3, "{Down}{Enter}"), 0);
    EXPECT_STREQ(text_, "001020");  // 001010 (record 2) is held
    EXPECT_EQ(run(5, "{Down}{Enter}"), 0);
    EXPECT_STREQ(text_, "3");
    // A list by record number opened at the held record starts there, and so with the next.
    EXPECT_EQ(run(5, "{Enter}", "2"), 0);
    EXPECT_STREQ(text_, "3");
    station.tell_child();
    EXPECT_EQ(station.wait_for_exit(), 0);
}

// The list tests each entry with a lock attempt; a record this station holds itself (the
// customer a posting has locked) must still be held when the list closes.
TEST_F(LookTest, ARecordThisStationHoldsStaysHeldAfterTheList) {
    ASSERT_EQ(ut_rec_lock(2, customers_), SR_OK);
    EXPECT_EQ(run(3, "{Down}{Enter}"), 0);
    EXPECT_STREQ(text_, "001010");  // its own record is not another station's
    EXPECT_EQ(run(5, "{Down}{Down}{Enter}"), 0);
    EXPECT_STREQ(text_, "3");
    const int16_t length = static_cast<int16_t>(ut_dict_row(customers_)->record_length);
    tmar_test::ChildProcess station([length](tmar_test::ChildProcess&) {
        char name[] = "TMAR0101.DAT";
        int16_t handle = -1;
        if (ut_service(SVC_OPEN, {.name = name, .mode = 0, .handle_out = &handle}) != SR_OK) return 100;
        return static_cast<int>(ut_service(SVC_LOCK, {.record = 2, .length = length, .handle = handle}));
    });
    EXPECT_EQ(station.wait_for_exit(), SR_LOCKED);
    ut_rec_unlock(2, customers_);
}

// The list reads its entries through the data file's record buffer; the record the program
// had read is there again when the list closes.
TEST_F(LookTest, TheProgramsRecordIsBackInTheBufferAfterTheList) {
    int32_t record = 5;
    ASSERT_EQ(ut_rec_access(2, &record, customers_, REC_READ), 0);
    char before[31] = "";
    ASSERT_EQ(ut_fld_get(2, 19, before, customers_), 0);
    EXPECT_EQ(run(4, "{Down}{Down}{Down}{Enter}"), 0);
    EXPECT_STRNE(text_, before);
    char after[31] = "";
    ASSERT_EQ(ut_fld_get(2, 19, after, customers_), 0);
    EXPECT_STREQ(after, before);
}

TEST_F(LookTest, AShortListShowsItsEntriesAndDownOnTheLastStartsAgain) {
    FileRequest more[] = {{9, 0, 0, &quick_}, {0, 0, 0, nullptr}};
    ASSERT_EQ(ut_dict_open_files("TMAR", "01", more), 0);
    // Five salespeople: Down four times reaches the fifth line; once more starts again.
    EXPECT_EQ(run(8, "{Down}{Down}{Down}{Down}{Enter}"), 0);
    EXPECT_STREQ(text_, "5");
    EXPECT_EQ(run(8, "{Down}{Down}{Down}{Down}{Down}{Enter}"), 0);
    EXPECT_STREQ(text_, "1");
    // Up on the first line of the only page shows it again, from its last entry.
    EXPECT_EQ(run(8, "{Up}{Enter}"), 0);
    EXPECT_STREQ(text_, "5");
    ut_dict_close_files(more);
}

// Every entry can become held by other stations while the list is open: a page refilled then
// has no line at all, and Down and Return must not reach for one.
TEST_F(LookTest, AListWhoseEntriesAllBecomeHeldKeepsNoLine) {
    FileRequest more[] = {{9, 0, 0, &quick_}, {0, 0, 0, nullptr}};
    ASSERT_EQ(ut_dict_open_files("TMAR", "01", more), 0);
    const auto length = static_cast<int16_t>(ut_dict_row(quick_)->record_length);
    // The help key of the list finds no help file: the message it shows is the moment at
    // which another handle, as another station would, takes every salesperson.
    int16_t other = -1;
    ut_msg_set_observer([&](const ShownMessage&) {
        char name[] = "TMAR0109.DAT";
        if (other >= 0 || ut_service(SVC_OPEN, {.name = name, .mode = 0, .handle_out = &other}) != SR_OK) return;
        for (int32_t r = 1; r <= 5; ++r) ut_service(SVC_LOCK, {.record = r, .length = length, .handle = other});
    });
    setenv("AFILES", "/nonexistent/", 1);
    EXPECT_EQ(run(8, "{F1}1{Down}{Up}{Enter}{Esc}"), 45);
    setenv("AFILES", directory_.c_str(), 1);
    ASSERT_GE(other, 0);
    ut_service(SVC_CLOSE, {.handle = other});
    ut_dict_close_files(more);
}

// A list by record number walks records 1 to the highest in use that the header names; a
// damaged count (beyond the file, or below 0) is refused naming the file before the list
// opens, where the walk would otherwise pass two thousand million records that are not there.
TEST_F(LookTest, AHeaderWhoseHighestRecordIsNotInTheFileIsRefusedNamingTheFile) {
    const std::string path = directory_ + "TMAR0109.DAT";
    const std::string sound = tmar_test::read_file(path);
    for (uint32_t highest : {0x7FFFFFFFu, 21u, 0x80000000u}) {
        std::string file = sound;
        for (int i = 0; i < 4; ++i) file[12 + i] = static_cast<char>(highest >> (24 - 8 * i));
        tmar_test::write_file(path, file);
        FileRequest more[] = {{9, 0, 0, &quick_}, {0, 0, 0, nullptr}};
        ASSERT_EQ(ut_dict_open_files("TMAR", "01", more), 0);
        shown_.clear();
        EXPECT_EQ(run(8, ""), 45) << highest;
        EXPECT_EQ(shown_, (std::vector<Shown>{{58, 34, "TMAR0109.DAT"}})) << highest;
        ut_dict_close_files(more);
    }
    tmar_test::write_file(path, sound);
}

TEST_F(LookTest, AnEmptyFileShowsItsBoxAndWaitsForAKey) {
    FileRequest more[] = {{20, 0, 0, &quick_}, {0, 0, 0, nullptr}};
    ASSERT_EQ(ut_dict_open_files("TMAR", "01", more), 0);
    // The demo's only layout of program 21 (station 0's, record 1) goes, so the file is empty.
    int32_t layout = 1;
    ASSERT_EQ(ut_rec_access(SECTION_DATA, &layout, quick_, REC_DELETE), 0);
    EXPECT_EQ(run(6, "x"), 45);
    ut_dict_close_files(more);
}

}  // namespace
}  // namespace forms_test
