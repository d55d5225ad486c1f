// The form entry driver: going back, skipping with ";n", finishing with ";", refusals of
// mandatory fields and rules, and the field's stored value kept on Down.
#include <cstring>

#include "forms_fixture.h"
#include "form/form.h"
#include "form/form_draw.h"
#include "layout/layout.h"
#include "screen/editor.h"

namespace forms_test {
namespace {

// Section 1 has five optional text fields. In section 2, field 2 (mode M) is mandatory, field 3 is
// a number limited to 1 to 9 by the rule, and field 4 (mode S) is only shown. Section 3 has a
// single amount, 9 wide with 4 decimals.
const char* const SCREENS = R"(
program 17
  section 1
    field 1 10 data 1 type T length 5 storage V mode I display D
    field 2 10 data 2 type T length 5 storage V mode I display D
    field 3 10 data 3 type T length 5 storage V mode I display D
    field 4 10 data 4 type T length 5 storage V mode I display D
    field 5 10 data 5 type T length 5 storage V mode I display D
  section 2
    field 1 10 data 1 type T length 5 storage V mode I display D
    field 2 10 data 2 type T length 5 storage V mode M display D
    field 3 10 data 3 type I length 5 storage V mode I display D rule
    field 4 10 data 4 type T length 5 storage V mode S display D
    field 5 10 data 5 type T length 5 storage V mode I display D
    rule 3 10 "F" "1" "9"
  section 3
    field 1 10 data 1 type F length 9 decimals 4 storage V mode I display D
)";

// The variables below are bound to the form, so what a test puts in them is what the fields show,
// and what the driver accepts can be read from them afterwards.
class FormEnterTest : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        load_screens(SCREENS);
        for (uint16_t d = 1; d <= 5; ++d) {
            ut_form_bind('S', 1, d, first_[d]);
            ut_form_bind('S', 2, d, second_[d]);
        }
        second_number_ = 5;
        // The loop bound data 3 of section 2 to a text; this later call binds it to the number
        // instead, so it has to follow the loop.
        ut_form_bind('S', 2, 3, &second_number_);
        ut_form_bind('S', 3, 1, &percent_);
    }
    // All keys are queued before the driver runs, and none may be left over. A wrong count of
    // fields visited therefore shows even when the stored values happen to be right. position_
    // goes in as the starting point and comes back changed.
    int16_t enter(int16_t section, const std::string& keys, int16_t position = 0) {
        type(keys);
        position_ = position;
        const int16_t result = ut_form_enter(section, 0, &position_);
        EXPECT_EQ(unread(), 0u) << keys;
        return result;
    }
    // Data numbers start at 1, so element 0 of both arrays stays unused.
    char first_[6][FORM_TEXT_SIZE] = {};
    char second_[6][FORM_TEXT_SIZE] = {};
    int16_t second_number_ = 0;
    double percent_ = 0;
    int16_t position_ = 0;
};

TEST_F(FormEnterTest, EveryFieldInTurn) {
    EXPECT_EQ(enter(1, "A{Enter}B{Enter}C{Enter}D{Enter}E{Enter}"), 0);
    EXPECT_STREQ(first_[1], "A");
    EXPECT_STREQ(first_[5], "E");
}

TEST_F(FormEnterTest, UpOnTheFirstFieldLeavesTheSectionAndMinusTwoResumesAtTheLast) {
    EXPECT_EQ(enter(1, "{Up}"), EDIT_BACK);
    EXPECT_EQ(position_, -2);
    // The -2 from the first call is handed straight back, and the Z lands in field 5.
    EXPECT_EQ(enter(1, "Z{Enter}", position_), 0);
    EXPECT_STREQ(first_[5], "Z");
    EXPECT_STREQ(first_[4], "");
}

TEST_F(FormEnterTest, UpGoesBackAFieldKeepingWhatWasTyped) {
    // B is typed in field 2, Up goes to field 1 and Down returns to field 2, where X replaces the
    // B. The last three Downs pass fields 3, 4 and 5.
    EXPECT_EQ(enter(1, "A{Enter}B{Up}{Down}X{Enter}{Down}{Down}{Down}"), 0);
    EXPECT_STREQ(first_[1], "A");
    EXPECT_STREQ(first_[2], "X");
}

TEST_F(FormEnterTest, SemicolonAndANumberSkipThatManyFields) {
    // From field 1, ";3" passes fields 1 to 3 and Q goes into field 4; Down then passes field 5.
    EXPECT_EQ(enter(1, ";3{Enter}Q{Enter}{Down}"), 0);
    EXPECT_STREQ(first_[1], "");
    EXPECT_STREQ(first_[4], "Q");
    // "@2" skips just as ";2" would: from field 1 to field 3.
    EXPECT_EQ(enter(1, "@2{Enter}R{Enter};{Enter}"), 0);
    EXPECT_STREQ(first_[3], "R");
}

TEST_F(FormEnterTest, ASemicolonAloneFinishesTheSection) {
    EXPECT_EQ(enter(1, "A{Enter};{Enter}"), 0);
    EXPECT_STREQ(first_[1], "A");
    EXPECT_STREQ(first_[2], "");
}

TEST_F(FormEnterTest, PositionsSkipFieldsBeforeTheFirstEdit) {
    // A starting position of 3 passes three fields, so the first edit is in field 4.
    EXPECT_EQ(enter(1, "P{Enter}{Down}", 3), 0);
    EXPECT_STREQ(first_[4], "P");
}

TEST_F(FormEnterTest, AMandatoryFieldRefusesDownAndCommands) {
    // Field 2 is mandatory: Down on its blank text and ";" are refused with message 62.
    EXPECT_EQ(enter(2, "{Down}{Down};{Enter}M{Enter}{Down}{Down}"), 0);
    EXPECT_EQ(shown_, (std::vector<Shown>{{76, 62, ""}, {76, 62, ""}}));
    EXPECT_STREQ(second_[2], "M");
}

TEST_F(FormEnterTest, ASkipStopsAtAMandatoryField) {
    // Four fields on from field 1 would be field 5, but the skip halts at the blank field 2, which
    // takes the N. The ";" on field 3 then ends the section.
    EXPECT_EQ(enter(2, ";4{Enter}N{Enter};{Enter}"), 0);
    EXPECT_STREQ(second_[2], "N");
}

TEST_F(FormEnterTest, ValuesOutsideTheRuleAreRefusedAndTheFieldStartsAgain) {
    // Field 3 holds 5, within 1-9; Down stores it again. 12 is refused.
    EXPECT_EQ(enter(2, "{Down}N{Enter}12{Enter}7{Enter}{Down}"), 0);
    EXPECT_EQ(shown_, (std::vector<Shown>{{76, 62, ""}}));
    EXPECT_EQ(second_number_, 7);
}

TEST_F(FormEnterTest, AFieldThatIsOnlyShownIsPassedOver) {
    // Field 4 (mode S) is never entered: after field 3 the driver edits field 5.
    EXPECT_EQ(enter(2, "{Down}N{Enter}{Down}F{Enter}"), 0);
    EXPECT_STREQ(second_[5], "F");
    EXPECT_STREQ(second_[4], "");
}

TEST_F(FormEnterTest, DownOnAShownValueStoresItAgainWithItsChecks) {
    second_number_ = 0;  // outside 1-9
    // Down on field 3 tries to store the 0 it shows and is refused, so the driver stays there
    // until 3 is entered.
    EXPECT_EQ(enter(2, "{Down}N{Enter}{Down}3{Enter}{Down}"), 0);
    EXPECT_EQ(shown_, (std::vector<Shown>{{76, 62, ""}}));
    EXPECT_EQ(second_number_, 3);
}

// "1234.5000-" is a column wider than the field: its sign must not be the part cut away, or
// passing over the field would store the value turned positive.
TEST_F(FormEnterTest, AnAmountWiderThanItsFieldKeepsItsSignWhenPassedOver) {
    percent_ = -1234.5;
    // Sign included, the text takes ten columns in a field of nine. Down stores the shown text
    // again, so a lost last column would give 1234.5.
    EXPECT_EQ(enter(3, "{Down}"), 0);
    EXPECT_EQ(percent_, -1234.5);
    ut_form_show_all(3, 0);
    EXPECT_EQ(row(1).substr(10), "1234.5000-");
    // A narrower value shown there next leaves no sign of the wider one behind.
    percent_ = 5;
    ut_form_show_all(3, 0);
    EXPECT_EQ(row(1).substr(10), "  5.0000");
    percent_ = -1234.5;
    ut_form_show_all(3, 0);
    // Blanking has to clear the tenth column as well, or the minus sign would stay on the screen.
    ut_form_blank(3, 0);
    EXPECT_EQ(row(1), "");
}

TEST_F(FormEnterTest, ASkipTestsTheStoredValueOfEveryFieldItPasses) {
    second_number_ = 0;
    // ";2" is typed on field 3, whose stored 0 breaks the rule. The skip is refused there with
    // message 62, and the 3 that follows goes into the same field.
    EXPECT_EQ(enter(2, "{Down}N{Enter};2{Enter}3{Enter}{Down}"), 0);
    EXPECT_EQ(shown_, (std::vector<Shown>{{76, 62, ""}}));
    EXPECT_EQ(second_number_, 3);
}

TEST_F(FormEnterTest, FieldsAreShownAtTheirPlaces) {
    std::strcpy(first_[1], "HELLO");
    ut_form_show_all(1, 0);
    EXPECT_EQ(row(1).substr(10), "HELLO");
    ut_form_blank(1, 0);
    EXPECT_EQ(row(1), "");
    // SCREENS defines nothing under 9, so the call returns 44 and shows a message with that
    // number.
    EXPECT_EQ(ut_form_draw(9), 44);
    EXPECT_EQ(shown_, (std::vector<Shown>{{39, 44, ""}}));
}

}  // namespace
}  // namespace forms_test
