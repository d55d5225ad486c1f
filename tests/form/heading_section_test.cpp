// The heading's section mode: the screen rectangle of a form section is blanked, and a
// section the screen format does not have leaves the screen alone.
#include "forms_fixture.h"
#include "menu/heading.h"
#include "screen/screen.h"

namespace forms_test {
namespace {

const char* const SCREENS = R"(
program 17
  section 4
    header 5 10 7 19
    text 5 10 "Section four"
)";

TEST_F(FormsTest, HeadingModeOfASectionBlanksItsRectangle) {
    load_screens(SCREENS);
    for (int16_t row = 4; row <= 8; ++row) ut_scr_printf_at(row, 0, 0, "%s", std::string(40, 'x').c_str());
    ut_scr_heading(9);  // no such section
    EXPECT_EQ(row(6).substr(0, 40), std::string(40, 'x'));
    ut_scr_heading(4);
    for (int r = 5; r <= 7; ++r) EXPECT_EQ(row(r).substr(0, 40), std::string(10, 'x') + std::string(10, ' ') + std::string(20, 'x')) << r;
    EXPECT_EQ(row(4).substr(0, 40), std::string(40, 'x'));
    EXPECT_EQ(row(8).substr(0, 40), std::string(40, 'x'));
}

}  // namespace
}  // namespace forms_test
