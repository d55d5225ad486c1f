// Loading print layouts: in memory with shared slots, or read from the open file when the
// pool cannot hold the records; titles and the fallback file.
#include <cstring>
#include <vector>

#include "layout/layout.h"
#include "layout/layout_record.h"
#include "layout/value_place.h"
#include "layout_fixture.h"
#include "form/form.h"
#include "platform/bytes.h"
#include "sys/memory.h"

namespace layout_test {
namespace {

// Section 2 prints data 4 twice, at columns 1 and 40, with data 5 between them, so sharing must go
// by data number and not by neighbouring fields. The widths 80 and 132 tell which layout was
// loaded.
const char* const LAYOUTS = R"(
layout 23 1 "Charge Summary" page 66 width 80 reserved 6
  section 1 N 2
    text 1 1 "Charges of"
    field 1 12 data 1 type T length 20 storage V
  section 2 N 1
    field 1 1 data 4 type D length 12 decimals 2 storage V
    field 1 20 data 5 type D length 12 decimals 2 storage V
    field 1 40 data 4 type D length 12 decimals 2 storage V
layout 23 2 "By Customer" page 60 width 132
  section 1 N 1
    text 1 1 "Customer"
)";

class LayoutLoadTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        write_layouts("TMAR01PL.DAT", LAYOUTS);
        run_program(23);
    }
    // The value places of the print fields of a section, in order.
    std::vector<uint32_t> places_of(int16_t section) {
        std::vector<uint32_t> places;
        // The walk starts at the section's header and ends at the first record of another section,
        // so it relies on the records of a section lying together.
        for (uint8_t* r = ut_layout_find_section(section); r != nullptr && r[PR_SECTION] == section; r += PRINT_RECORD_SIZE)
            if (r[PR_KIND] == PRINT_KIND_FIELD) places.push_back(ut_place_get(r, PR_VALUE_PLACE));
        return places;
    }
};

TEST_F(LayoutLoadTest, TheLayoutIsHeldInMemoryWithItsPageAndClosedFile) {
    g_layout_number = 1;
    ASSERT_EQ(ut_layout_load(), 0);
    // A handle of -1 means that no file is open: once the records are in memory, the file is not
    // needed for printing.
    EXPECT_EQ(g_print_layout.handle, -1);
    EXPECT_EQ(g_layout_page.line_width, 80);
    EXPECT_EQ(g_layout_page.page_length, 66);
    EXPECT_EQ(g_layout_page.reserved_lines, 6);
    uint8_t* header = ut_layout_find_section(2);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header[PR_KIND], PRINT_KIND_HEADER);
    EXPECT_EQ(header[PR_SECTION_TYPE], 'N');
    uint8_t* field = header + PRINT_RECORD_SIZE;
    EXPECT_EQ(field[PR_LINE], 1);
    EXPECT_EQ(field[PR_COLUMN], 1);
    EXPECT_EQ(ut_layout_find_section(3), nullptr);
}

TEST_F(LayoutLoadTest, FieldsWithOneDataNumberInASectionShareASlot) {
    g_layout_number = 1;
    ASSERT_EQ(ut_layout_load(), 0);
    const std::vector<uint32_t> places = places_of(2);
    ASSERT_EQ(places.size(), 3u);
    // Places 0 and 2 are the two fields of data 4; place 1 is data 5, which needs a slot of its
    // own.
    EXPECT_EQ(places[0], places[2]);
    EXPECT_NE(places[0], places[1]);
    EXPECT_NE(places[0], places_of(1)[0]);
    // Slots start at zero.
    double zero = -1;
    // The variable starts at -1, so the 0.0 below can only come from the slot. Copying the bytes
    // makes no demand on the slot's alignment.
    std::memcpy(&zero, ut_place_address(places[1]), sizeof zero);
    EXPECT_EQ(zero, 0.0);
    double x = 12.5;
    ASSERT_EQ(ut_form_bind('R', 2, 4, &x), 0);
    // The places are collected again so that the check sees what the records hold after the bind,
    // not the values read before it.
    const std::vector<uint32_t> bound = places_of(2);
    EXPECT_EQ(ut_place_address(bound[0]), &x);
    // Every field of the section with that data number shows the value bound to the first.
    void* place = nullptr;
    EXPECT_EQ(ut_form_value_ptr('R', 2, 4, &place), 0);
    EXPECT_EQ(place, &x);
}

TEST_F(LayoutLoadTest, PrintFieldsAreFormattedWithTheirBoundValues) {
    g_layout_number = 1;
    ASSERT_EQ(ut_layout_load(), 0);
    double x = 1234.5;
    ASSERT_EQ(ut_form_bind('R', 2, 4, &x), 0);
    const uint8_t* first = ut_layout_find_section(2) + PRINT_RECORD_SIZE;
    // This is the field at column 40, two records after the first. It was never bound by itself
    // and gets its value through the shared data number.
    const uint8_t* third = first + 2 * PRINT_RECORD_SIZE;
    for (const uint8_t* field : {first, third}) {
        ASSERT_EQ(ut_form_show(field, PRINT_FORMAT_ROW - 1, PRINT_FORMAT_ROW - 1), 0);
        // The text fills the field's length of 12: four blanks, the seven characters of 1234.50
        // with its two decimals, and one blank at the end.
        EXPECT_STREQ(g_form_text, "    1234.50 ");
    }
}

TEST_F(LayoutLoadTest, ALayoutTooLargeForThePoolIsReadFromItsFile) {
    // Fill the pool, then free two neighbouring blocks of 100 bytes: room for the slots and
    // the value entries, not for the record table (36 x 8 + 72 bytes).
    std::vector<void*> taken;
    while (void* block = ut_mem_alloc(100)) taken.push_back(block);
    while (void* block = ut_mem_alloc(6)) taken.push_back(block);
    // Steps back over the 6-byte blocks taken last to the last block of the first loop. The pool
    // gives the size of a 100-byte request as 102.
    size_t last_hundred = taken.size() - 1;
    while (ut_mem_size(taken[last_hundred]) != 102) --last_hundred;
    ut_mem_free(taken[last_hundred]);
    ut_mem_free(taken[last_hundred - 1]);
    // The two freed blocks leave the list, or the loop at the end of the test would free them a
    // second time.
    taken.erase(taken.begin() + static_cast<std::ptrdiff_t>(last_hundred - 1), taken.begin() + static_cast<std::ptrdiff_t>(last_hundred + 1));
    g_layout_number = 1;
    ASSERT_EQ(ut_layout_load(), 0);
    EXPECT_GE(g_print_layout.handle, 0);  // the file stays open for printing
    // No record table is in memory in this mode, so no section can be found there; binding has to
    // go through the value entries instead.
    EXPECT_EQ(ut_layout_find_section(1), nullptr);
    // A data number that repeats in a section gets a single entry.
    const uint8_t* entry = ut_layout_find_value(2, 4);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry[VE_MARK], 'V');
    EXPECT_EQ(entry[VE_SECTION], 2);
    int entries_of_section_2 = 0;
    // The entries end at the first one whose mark is not 'V'. Section 2 has three fields but only
    // the data numbers 4 and 5, so two entries are expected.
    for (const uint8_t* e = static_cast<const uint8_t*>(ut_mem_address(g_print_layout.values)); e[VE_MARK] == 'V';
         e += VALUE_ENTRY_SIZE)
        if (e[VE_SECTION] == 2) ++entries_of_section_2;
    EXPECT_EQ(entries_of_section_2, 2);
    double x = 3;
    EXPECT_EQ(ut_form_bind('R', 2, 4, &x), 0);
    void* place = nullptr;
    EXPECT_EQ(ut_form_value_ptr('R', 2, 4, &place), 0);
    EXPECT_EQ(place, &x);
    EXPECT_EQ(ut_form_bind('R', 2, 7, &x), 1);
    EXPECT_EQ(ut_form_bind('R', 5, 4, &x), 1);
    // One message for each refused bind, in order: first for data 7, which section 2 lacks, then
    // for section 5, which the layout lacks.
    EXPECT_EQ(shown_, (std::vector<Shown>{{47, 56, ""}, {47, 52, ""}}));
    EXPECT_EQ(ut_layout_release('R'), 0);
    EXPECT_EQ(g_print_layout.handle, -1);
    // All bits set stands for no block, so the release has given up the value entries as well as
    // the file.
    EXPECT_EQ(g_print_layout.values, 0xFFFFFFFFu);
    for (void* block : taken) ut_mem_free(block);
}

TEST_F(LayoutLoadTest, NoChosenLayoutOrAMissingOneIsRefusedWithMessage55) {
    g_layout_number = 0;
    EXPECT_EQ(ut_layout_load(), 55);
    g_layout_number = 9;
    EXPECT_EQ(ut_layout_load(), 55);
    EXPECT_EQ(shown_, (std::vector<Shown>{{62, 55, ""}, {62, 55, ""}}));
    // A refused load must not leave the file open or a layout behind.
    EXPECT_EQ(g_print_layout.handle, -1);
    EXPECT_EQ(ut_layout_find_section(1), nullptr);
}

TEST_F(LayoutLoadTest, WithoutACompanyFileTheCommonFileIsUsed) {
    std::remove(path("TMAR01PL.DAT").c_str());
    write_layouts("TMAR00PL.DAT", LAYOUTS);
    g_layout_number = 2;
    ASSERT_EQ(ut_layout_load(), 0);
    EXPECT_EQ(g_layout_page.line_width, 132);
    std::remove(path("TMAR00PL.DAT").c_str());
    // With both files gone the load fails with 1, not 55. The single message names the common
    // file, the last one tried, and also shows that the earlier fallback to it was silent.
    EXPECT_EQ(ut_layout_load(), 1);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].location, 62);
    EXPECT_NE(shown_[0].text.find("TMAR00PL.DAT"), std::string::npos);
}

TEST_F(LayoutLoadTest, TitlesAreFoundByLayoutNumber) {
    char title[PF_TITLE_SIZE] = "";
    EXPECT_EQ(ut_layout_title("TMAR", "01", 2, title), 0);
    EXPECT_STREQ(title, "By Customer");
    EXPECT_EQ(ut_layout_title("TMAR", "01", 3, title), 55);
    // Company 02 has no file of its own, and there is no common file either.
    EXPECT_EQ(ut_layout_title("TMAR", "02", 1, title), 1);
    // Two of the calls above fail but only one message is shown, so a caller can't count on a
    // message for every nonzero result.
    EXPECT_TRUE(shown_.size() == 1 && shown_[0].location == 52);
}

}  // namespace
}  // namespace layout_test
