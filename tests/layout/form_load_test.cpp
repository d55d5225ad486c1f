// Loading a program's screen format, finding its records and reaching its value fields.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "admin/screen_source.h"
#include "layout/layout.h"
#include "layout/layout_record.h"
#include "layout/value_place.h"
#include "layout_fixture.h"
#include "platform/bytes.h"

namespace layout_test {
namespace {

// Programs 3, 17 and 19, so that 17 and 19 share an index record and 3 has one of its own.
const char* const SCREENS = R"(
program 3
  section 1
    text 2 0 "Program three"
program 17
  section 2
    text 3 1 "Customer"
    field 3 12 data 18 type T length 6 storage D file TMAR 1 2 mode M display D
    field 4 12 data 1 type D length 10 decimals 2 storage V mode I display D
program 19
  section 1
    header 2 0 20 79
    text 3 1 "Date"
    field 3 10 data 1 type J length 8 storage V mode I display D
    field 4 10 data 2 type D length 10 decimals 2 storage V mode I display D
  section 2
    field 6 1 data 1 type T length 10 storage V mode I display D repeats
    field 6 20 data 2 type D length 10 storage V mode I display D repeats
    occurs 6 1 0:0 1:0 2:0 3:0
)";

// Each test starts from a freshly written screen-format file. The two helpers go to that file
// directly, by record number counted from 0, where record 0 is the file's header.
class FormLoadTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        write_screens(SCREENS);
    }
    // Replaces record `number` of the screen-format file.
    void patch_record(int32_t number, const uint8_t* bytes) {
        // Opening for both input and output keeps the existing contents; output alone would empty
        // the file and lose the other records.
        std::fstream file(path("TMARSCFM.DAT"), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(number * LAYOUT_RECORD_SIZE);
        file.write(reinterpret_cast<const char*>(bytes), LAYOUT_RECORD_SIZE);
    }
    int32_t highest_used() {
        std::ifstream file(path("TMARSCFM.DAT"), std::ios::binary);
        uint8_t header[16];
        file.read(reinterpret_cast<char*>(header), 16);
        // The fourth big-endian number of the header is the last sorted record. The index records
        // follow it, so the tests find the one for programs 16-23 at highest_used() + 3.
        return tmar::get_be32s(header + 12);
    }
};

TEST_F(FormLoadTest, TheIndexRecordNamesTheFirstRecordOfEachProgram) {
    const admin::ScreenSource source = admin::read_screen_file(path("TMARSCFM.DAT"));
    ASSERT_EQ(source.programs.size(), 3u);
    // Records: 3 (first + 1), 17 (first + 3), 19 (first + 7): 14 sorted records, then the
    // index records 15 (programs 0-7), 16 (8-15) and 17 (16-23).
    ASSERT_EQ(highest_used(), 14);
    // An index record covers eight programs with four bytes each: program / 8 picks the record and
    // program % 8 the entry. For 19 that is 19 / 8 = 2, so record 15 + 2 = 17, and entry 3.
    std::ifstream file(path("TMARSCFM.DAT"), std::ios::binary);
    uint8_t index[3][LAYOUT_RECORD_SIZE];
    file.seekg(15 * LAYOUT_RECORD_SIZE);
    file.read(reinterpret_cast<char*>(index), sizeof index);
    EXPECT_EQ(tmar::get_be32s(index[0] + 3 * 4), 1);  // program 3
    EXPECT_EQ(tmar::get_be32s(index[2] + 1 * 4), 3);  // program 17
    EXPECT_EQ(tmar::get_be32s(index[2] + 3 * 4), 7);  // program 19: entry 3 of record highest_used + 3
    // Zero can stand for "none" because record 0 is the header and never the first record of a
    // program.
    EXPECT_EQ(tmar::get_be32s(index[2] + 0 * 4), 0);  // program 16 has no screen format
}

TEST_F(FormLoadTest, AProgramLoadsItsRecordsInScreenOrder) {
    run_program(19);
    ASSERT_EQ(ut_form_load(), 0);
    // The file is closed again once the records are in memory; the failing loads below expect the
    // same -1.
    EXPECT_EQ(g_screen_format.handle, -1);
    uint8_t* header = ut_form_find(1, SCREEN_KIND_HEADER);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header[SCR_ROW], 2);
    EXPECT_EQ(header[SCR_HEADER_LAST_ROW], 20);
    // Section 1 has two input fields; the lookup gives the first, on row 3. The loaded records lie
    // one after another, so the next one is the field on row 4.
    uint8_t* field = ut_form_find(1, SCREEN_KIND_INPUT);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field[SCR_SECTION], 1);
    EXPECT_EQ(field[SCR_KIND], SCREEN_KIND_INPUT);
    EXPECT_EQ(field[SCR_ROW], 3);
    EXPECT_EQ(field[SCR_COLUMN], 10);
    EXPECT_EQ(field[SCR_TYPE], 'J');
    // Every value field has a slot of its own.
    uint8_t* second = field + LAYOUT_RECORD_SIZE;
    EXPECT_NE(ut_place_get(field, SCR_VALUE_PLACE), PLACE_NONE);
    EXPECT_NE(ut_place_get(field, SCR_VALUE_PLACE), ut_place_get(second, SCR_VALUE_PLACE));
    EXPECT_EQ(ut_form_find(1, SCREEN_KIND_RULE), nullptr);
    EXPECT_EQ(ut_form_find(3, SCREEN_KIND_INPUT), nullptr);
    EXPECT_TRUE(shown_.empty());
}

TEST_F(FormLoadTest, ADeletedIndexRecordSendsTheLoaderToTheBinarySearch) {
    uint8_t deleted[LAYOUT_RECORD_SIZE];
    std::memset(deleted, 0xFF, sizeof deleted);
    // This wipes the entries of programs 16-23, which include 19. The load must still succeed from
    // the sorted records 1-14 alone.
    patch_record(highest_used() + 3, deleted);
    run_program(19);
    ASSERT_EQ(ut_form_load(), 0);
    // Only program 19 has an occurrence table, so finding one proves that the right program was
    // loaded.
    ASSERT_NE(ut_form_find(2, SCREEN_KIND_OCCURS), nullptr);
    EXPECT_TRUE(shown_.empty());
}

// The loader has to compare the program in the record it reaches with the one wanted. Taking the
// entry at its word would load program 3, which has neither a section 2 nor an occurrence table.
TEST_F(FormLoadTest, AnIndexEntryThatNamesAnotherProgramIsNotTrusted) {
    uint8_t wrong[LAYOUT_RECORD_SIZE] = {};
    tmar::put_be32s(wrong + 3 * 4, 1);  // program 19 -> the first record of program 3
    patch_record(highest_used() + 3, wrong);
    run_program(19);
    ASSERT_EQ(ut_form_load(), 0);
    EXPECT_NE(ut_form_find(2, SCREEN_KIND_OCCURS), nullptr);
}

TEST_F(FormLoadTest, AProgramWithoutAScreenFormatLeavesEveryLookupEmpty) {
    run_program(16);
    EXPECT_EQ(ut_form_load(), 44);
    EXPECT_EQ(shown_, (std::vector<Shown>{{63, 44, ""}}));
    EXPECT_EQ(g_screen_format.handle, -1);
    EXPECT_EQ(ut_form_find(1, SCREEN_KIND_INPUT), nullptr);
    double value = 0;
    EXPECT_EQ(ut_form_bind('S', 1, 1, &value), 42);
    // Starting at -1 shows that the count is set to 0 even when the call fails, so a caller never
    // loops on a stale number.
    int16_t count = -1;
    EXPECT_EQ(ut_form_occurrences(1, &count), 42);
    EXPECT_EQ(count, 0);
}

TEST_F(FormLoadTest, AMissingFileIsReportedWithItsName) {
    std::remove(path("TMARSCFM.DAT").c_str());
    run_program(19);
    EXPECT_EQ(ut_form_load(), 1);
    EXPECT_EQ(shown_, (std::vector<Shown>{{63, 1, "TMARSCFM.DAT"}}));
    EXPECT_EQ(ut_form_find(1, SCREEN_KIND_INPUT), nullptr);
}

// A partial load is dropped as a whole: records 7 to 11 of program 19 are still complete in the
// file, yet no lookup finds them. The cut also removes the index records 15-17.
TEST_F(FormLoadTest, AFileCutShortIsReportedWithTheReadResult) {
    // Program 19's records end at record 14; the file now ends inside record 12.
    std::filesystem::resize_file(path("TMARSCFM.DAT"), 12 * LAYOUT_RECORD_SIZE + 10);
    run_program(19);
    EXPECT_EQ(ut_form_load(), 5);
    EXPECT_EQ(shown_, (std::vector<Shown>{{63, 5, ""}}));
    EXPECT_EQ(g_screen_format.handle, -1);
    EXPECT_EQ(ut_form_find(1, SCREEN_KIND_INPUT), nullptr);
}

TEST_F(FormLoadTest, AHeaderNamingRecordsFarPastTheFileIsAReadFailure) {
    // The program index record would lie past the largest record number there is.
    uint8_t header[LAYOUT_RECORD_SIZE] = {};
    // With 2147483646 as the highest used record, the index record of program 19 would be number
    // 2147483649, which does not fit a signed 32-bit integer.
    for (int32_t at = 0; at < 16; at += 4) tmar::put_be32s(header + at, INT32_MAX - 1);
    patch_record(0, header);
    run_program(19);
    const int16_t result = ut_form_load();
    EXPECT_NE(result, 0);
    ASSERT_EQ(shown_.size(), 1u);
    // The exact code is left open; it only has to be a failure, shown once under the same number
    // that is returned.
    EXPECT_EQ(shown_[0].number, result);
    EXPECT_EQ(g_screen_format.handle, -1);
    EXPECT_EQ(ut_form_find(1, SCREEN_KIND_INPUT), nullptr);
}

TEST_F(FormLoadTest, BindingFindsValueFieldsAndReportsMissingOnes) {
    run_program(19);
    ASSERT_EQ(ut_form_load(), 0);
    // The variables match the field types, a 32-bit integer for the J date and a double for the D
    // amount. Binding keeps their addresses, not copies, so they must outlive any use of the bound
    // fields.
    int32_t date = 0;
    double amount = 0;
    EXPECT_EQ(ut_form_bind('S', 1, 1, &date), 0);
    EXPECT_EQ(ut_form_bind('S', 1, 2, &amount), 0);
    void* place = nullptr;
    EXPECT_EQ(ut_form_value_ptr('S', 1, 2, &place), 0);
    EXPECT_EQ(place, &amount);
    EXPECT_EQ(ut_form_value_ptr('S', 1, 1, &place), 0);
    EXPECT_EQ(place, &date);
    // A missing field in an existing section gives 46, a missing section gives 42. Both are also
    // shown as messages, and ut_form_set_value reports under location 71 instead of 79.
    EXPECT_EQ(ut_form_bind('S', 1, 9, &amount), 46);
    EXPECT_EQ(ut_form_bind('S', 7, 1, &amount), 42);
    EXPECT_EQ(ut_form_set_value('S', 1, 9, 1.0), 46);
    EXPECT_EQ(shown_, (std::vector<Shown>{{79, 46, ""}, {79, 42, ""}, {71, 46, ""}}));
}

TEST_F(FormLoadTest, SetValueRoundsToFourDecimals) {
    run_program(19);
    ASSERT_EQ(ut_form_load(), 0);
    struct Case {
        double given;
        double stored;
    };
    // Halves go away from zero on both sides: 2.00005 is 20000.5 ten-thousandths and becomes
    // 20001, its negative -20001, while 12344.4 drops to 12344.
    for (const Case c : {Case{2.00005, 2.0001}, Case{-2.00005, -2.0001}, Case{1.23444, 1.2344}}) {
        ASSERT_EQ(ut_form_set_value('S', 1, 2, c.given), 0);
        void* place = nullptr;
        ASSERT_EQ(ut_form_value_ptr('S', 1, 2, &place), 0);
        double stored = 0;
        // Nothing was bound here, so the place is the field's own slot; copying the bytes out
        // works whatever its alignment.
        std::memcpy(&stored, place, sizeof stored);
        EXPECT_DOUBLE_EQ(stored, c.stored) << c.given;
    }
}

TEST_F(FormLoadTest, OccurrencesComeFromTheTableOfARepeatedSection) {
    run_program(19);
    ASSERT_EQ(ut_form_load(), 0);
    int16_t count = -1;
    EXPECT_EQ(ut_form_occurrences(2, &count), 0);
    // The table line of section 2 lists four entries, 0:0 to 3:0, one for each occurrence.
    EXPECT_EQ(count, 4);
    // A section without a table is no error: the result is 0, unlike the 42 given when no format
    // is loaded.
    EXPECT_EQ(ut_form_occurrences(1, &count), 0);
    EXPECT_EQ(count, 0);  // section 1 does not repeat
}

TEST_F(FormLoadTest, ReleasedFormatHoldsNothing) {
    run_program(17);
    ASSERT_EQ(ut_form_load(), 0);
    ASSERT_NE(ut_form_find(2, SCREEN_KIND_INPUT), nullptr);
    EXPECT_EQ(ut_layout_release('S'), 0);
    // The handle is -1 after a successful load too, so it cannot tell a loaded format from a
    // released one.
    EXPECT_EQ(g_screen_format.handle, -1);
    EXPECT_EQ(g_screen_format.records, 0xFFFFFFFFu);
    EXPECT_EQ(ut_form_find(2, SCREEN_KIND_INPUT), nullptr);
}

}  // namespace
}  // namespace layout_test
