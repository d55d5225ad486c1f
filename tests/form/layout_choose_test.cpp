// Listing the print layouts page by page and choosing one by its number.
#include <cstdio>

#include "admin/layout_source.h"
#include "forms_fixture.h"
#include "form/layout_choose.h"
#include "layout/layout.h"
#include "screen/editor.h"

namespace forms_test {
namespace {

// Section 2 has two places, so a page lists two layouts. The number in section 3 is a text field,
// which lets the operator type R as well.
const char* const SCREENS = R"(
program 23
  section 2
    field 5 2 data 1 type D length 3 storage V mode S display D repeats
    field 5 8 data 2 type T length 15 storage V mode S display D repeats
    occurs 5 2 0:0 1:0
  section 3
    text 10 2 "Layout:"
    field 10 10 data 1 type T length 3 storage V mode I display D
)";

// Program 23 has no layout 4, so its 5 is out of reach; the 4 of program 22 does not fill the gap.
const char* const LAYOUTS = R"(
layout 23 1 "Summary" page 66 width 80
layout 23 2 "By Customer" page 66 width 80
layout 23 3 "By Class" page 66 width 80
layout 23 5 "Never Listed" page 66 width 80
layout 22 4 "Other Program" page 66 width 80
)";

class LayoutChooseTest : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        load_screens(SCREENS, 23);
    }
    void TearDown() override {
        // The directory is shared by the whole suite, so the layouts must not remain for the next
        // test.
        std::remove((directory_ + "TMAR01PL.DAT").c_str());
        FormsTest::TearDown();
    }
    void write_layouts(const char* source) {
        admin::write_layout_file(directory_ + "TMAR01PL.DAT", admin::parse_layout_source(admin::parse_source(source, "l.txt")));
    }
    int16_t state_ = -1;
};

// The state carries the position between calls: -1 at first, 2 after layouts 1 and 2, and 0 after
// the page with 3 alone. From 0 the list begins again at 1.
TEST_F(LayoutChooseTest, TheListStopsAtTheFirstMissingNumberAndStartsAgain) {
    write_layouts(LAYOUTS);
    EXPECT_EQ(ut_layout_list(&state_), 0);
    EXPECT_EQ(state_, 2);
    EXPECT_EQ(row(5), "   1    Summary");
    EXPECT_EQ(row(6), "   2    By Customer");
    EXPECT_EQ(ut_layout_list(&state_), 0);
    EXPECT_EQ(state_, 0);  // 4 is missing: the end of the list
    EXPECT_EQ(row(5), "   3    By Class");
    EXPECT_EQ(row(6), "");
    EXPECT_EQ(ut_layout_list(&state_), 0);
    EXPECT_EQ(row(5), "   1    Summary");
    EXPECT_EQ(row(6), "   2    By Customer");
    EXPECT_EQ(state_, 2);
}

TEST_F(LayoutChooseTest, ANumberOutsideTheListedOnesIsRefused) {
    write_layouts(LAYOUTS);
    // Only 5 brings message 62. R is taken without one, and 3, which stands on the second page, is
    // then accepted.
    type("5{Enter}R{Enter}3{Enter}");
    EXPECT_EQ(ut_layout_choose(&state_), 0);
    EXPECT_EQ(unread(), 0u);
    EXPECT_EQ(g_layout_number, 3);
    EXPECT_EQ(shown_, (std::vector<Shown>{{82, 62, ""}}));
    EXPECT_EQ(g_print_layout.handle, -1);
}

TEST_F(LayoutChooseTest, WithoutAnyLayoutEveryNumberIsRefusedUntilTheOperatorBacksOut) {
    write_layouts("layout 22 1 \"Other Program\" page 66 width 80\n");
    // Both 1 and 0 are refused with message 62, and Up then leaves with no layout number set.
    type("1{Enter}0{Enter}{Up}");
    EXPECT_EQ(ut_layout_choose(&state_), EDIT_BACK);
    EXPECT_EQ(unread(), 0u);
    EXPECT_EQ(g_layout_number, 0);
    EXPECT_EQ(shown_, (std::vector<Shown>{{82, 62, ""}, {82, 62, ""}}));
}

}  // namespace
}  // namespace forms_test
