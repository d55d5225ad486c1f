// Help from a form field, and repeated line groups entered on the row of their occurrence.
#include <cstdlib>
#include <cstring>

#include "admin/help_source.h"
#include "forms_fixture.h"
#include "form/form.h"
#include "layout/layout.h"
#include "screen/screen.h"

namespace forms_test {
namespace {

const char* const SCREENS = R"(
program 17
  section 2
    field 3 12 data 45 type F length 8 decimals 2 storage D file TMAR 1 2 mode I display D
  section 3
    field 11 0 data 1 type T length 3 storage V mode I display D repeats
    field 11 5 data 2 type T length 3 storage V mode I display D repeats
    occurs 11 0 0:0 1:0 2:0 3:0
  section 4
    field 3 40 data 1 type T length 3 storage V mode I display D repeats
    occurs 3 40 0:0 1:0 2:0 3:0 4:0 5:0 6:0 7:0 8:0 9:0 10:0 11:0 12:0 13:0 14:0 15:0 16:0 17:0
)";

class FormHelpTest : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        load_screens(SCREENS);
        ut_form_bind('S', 3, 1, first_);
        ut_form_bind('S', 3, 2, second_);
        ut_form_bind('S', 4, 1, long_);
    }
    void TearDown() override {
        unsetenv("AHELP");
        FormsTest::TearDown();
    }
    int16_t enter(int16_t section, int16_t occurrence, const std::string& keys) {
        type(keys);
        int16_t position = 0;
        const int16_t result = ut_form_enter(section, occurrence, &position);
        EXPECT_EQ(unread(), 0u) << keys;
        return result;
    }
    // Everything sent to the terminal so far, windows that have closed again included.
    std::string drawn_since_start() {
        ut_scr_flush();
        return script_.output;
    }
    char first_[FORM_TEXT_SIZE] = "";
    char second_[FORM_TEXT_SIZE] = "";
    char long_[FORM_TEXT_SIZE] = "";
};

TEST_F(FormHelpTest, HelpOnAFieldLooksUpProgramSectionStorageAndDataNumber) {
    // With AHELP the key is shown instead of a text: (17, 2, "D", 45).
    setenv("AHELP", "1", 1);
    int16_t position = 0;
    // Keys other than Escape leave the key shown.
    type("{F1}x{Esc}{Down}");
    EXPECT_EQ(ut_form_enter(2, 0, &position), 0);
    EXPECT_EQ(unread(), 0u);
    const std::string drawn = drawn_since_start();
    for (const char* text : {"Program:17:", "Section:2:", "Data or Value:D:", "Data Number:45:"})
        EXPECT_NE(drawn.find(text), std::string::npos) << text;
}

TEST_F(FormHelpTest, HelpShowsTheTextOfTheFieldsKey) {
    const std::string path = directory_ + "TMARHELP.DAT";
    admin::HelpSource help;
    help.texts.push_back({17, 2, 'D', 45, {"Percent of the service charge."}});
    admin::write_help_file(path, help);
    type("{F1}{Enter}{Down}");
    int16_t position = 0;
    EXPECT_EQ(ut_form_enter(2, 0, &position), 0);
    EXPECT_EQ(unread(), 0u);
    EXPECT_NE(drawn_since_start().find("Percent of the service charge."), std::string::npos);
    admin::write_help_file(path, admin::read_help_source(std::string(TMAR_SOURCE_DIR) + "/install/help/TMARHELP.txt"));
}

TEST_F(FormHelpTest, ARepeatedGroupIsEnteredOnTheRowOfItsOccurrence) {
    EXPECT_EQ(enter(3, 3, "AB{Enter}CD{Enter}"), 0);
    EXPECT_STREQ(first_, "AB");
    EXPECT_STREQ(second_, "CD");
    EXPECT_EQ(row(13), "AB   CD");
    EXPECT_EQ(row(11), "");
    // Past the table's four places the occurrences wrap around: 6 is shown where 2 is.
    ut_form_show_all(3, 6);
    EXPECT_EQ(row(12), "AB   CD");
    ut_form_blank(3, 3);
    EXPECT_EQ(row(13), "");
    int16_t count = 0;
    EXPECT_EQ(ut_form_occurrences(3, &count), 0);
    EXPECT_EQ(count, 4);
}

TEST_F(FormHelpTest, ATableLongerThanTwelvePlacesReachesEveryOccurrence) {
    int16_t count = 0;
    EXPECT_EQ(ut_form_occurrences(4, &count), 0);
    EXPECT_EQ(count, 18);
    // Occurrences 13 to 18 come from the table's second record: each on its own row.
    struct Case {
        int16_t occurrence;
        int row;
    };
    for (const Case c : {Case{12, 14}, Case{13, 15}, Case{18, 20}, Case{19, 3}, Case{31, 15}}) {
        std::strcpy(long_, std::to_string(c.occurrence).c_str());
        ut_form_show_all(4, c.occurrence);
        EXPECT_EQ(row(c.row).substr(40), std::to_string(c.occurrence)) << c.occurrence;
    }
    EXPECT_EQ(enter(4, 16, "XY{Enter}"), 0);
    EXPECT_STREQ(long_, "XY");
    EXPECT_EQ(row(18).substr(40), "XY");
}

}  // namespace
}  // namespace forms_test
