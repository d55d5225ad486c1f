// The document loop of program 17 driven by a script of what an operator does in each group
// (accept, type a value, back out), on the files: which groups are asked in which order,
// what is refused, and what ends up posted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>

#include "data/field.h"
#include "data/record.h"
#include "posting/charge_entry.h"
#include "posting/entry_script.h"
#include "posting/posting_support.h"
#include "screen/editor.h"
#include "screen/screen.h"
#include "support/scratch.h"
#include "sys/date.h"
#include "sys/messages.h"
#include "sys/service.h"
#include "sys/station_record.h"

namespace {

using posting_test::PostingCompany;
using posting_test::Station;

// Runs ar_post_charges_document_loop without a terminal, by giving it a ChargeScreen whose edit
// callback plays the next action of a script. An action names the group it answers, the result the
// edit returns, and a function that types a value into the entry or checks it. The fixture's run()
// joins the script's parts, fills a ChargeEntry with the handles of an open Station, runs the loop
// and requires that no action is left over. Tests then compare the groups asked, the messages
// given and the records in the files. This constant is the working date that SetUp gives the
// station.
constexpr const char* TODAY = "03.10.26";

using Action = posting_test::ScriptedAction<ChargeEntry>;

// Global because the screen callbacks are free functions that get the entry but not the fixture.
// SetUp empties it, so actions left by a failed test are not played in the next one.
std::deque<Action> g_script;
std::vector<int16_t> g_asked;  // every group edited, in order

// The group is noted before the script is played, so g_asked holds a group even when the script
// had nothing fitting for it. What play_next returns is what the loop takes as the result of the
// edit.
int16_t scripted_edit(ChargeEntry& entry, int16_t group, int16_t) {
    g_asked.push_back(group);
    // Each edit begins with a clear message line, as when the operator leaves a field.
    ut_scr_set_message_line(false);
    return posting_test::play_next(g_script, entry, group);
}

void ignore(ChargeEntry&, int16_t, int16_t) {}
void ignore_screen(int16_t) {}

// The members are, in order, the edit, show, blank and screen callbacks. This set serves the tests
// that look only at files, messages and the groups asked.
const ChargeScreen SCRIPTED = {scripted_edit, ignore, ignore, ignore_screen};

// The groups erased, for the tests of what stays on the screen.
std::vector<int16_t> g_blanked;
// SetUp does not empty g_blanked. A test that reads it clears it at the point from which erasures
// are to count, often inside an action in the middle of the script.
void record_blank(ChargeEntry&, int16_t group, int16_t) { g_blanked.push_back(group); }
// And the groups shown, with the secondary amount they showed.
std::vector<std::pair<int16_t, double>> g_shown;
// Stores the secondary amount as it stands at this moment, so a later change of the entry does not
// alter what was recorded as shown.
void record_show(ChargeEntry& entry, int16_t group, int16_t) { g_shown.emplace_back(group, entry.secondary); }
const ChargeScreen SCRIPTED_BLANKS = {scripted_edit, record_show, record_blank, ignore_screen};
bool blanked(int16_t group) { return std::find(g_blanked.begin(), g_blanked.end(), group) != g_blanked.end(); }

// Leaves the offered value as it is and returns 0, which lets the loop go on to the next group.
Action accept(int16_t group) { return {group, 0, nullptr}; }
// Returns EDIT_BACK, on which the loop goes to the group before this one;
// BackingUpReturnsStepByStep follows the whole way back.
Action back(int16_t group) { return {group, EDIT_BACK, nullptr}; }
// There is one key group for each index: GROUP_KEY_FIRST for the number, the next for the name and
// the one after for the telephone. The action keeps only the pointer, so the text must live until
// the script is played, as a string literal does.
Action key(int16_t group, const char* text) {
    return {group, 0, [text](ChargeEntry& e) { std::snprintf(e.key_entry, sizeof e.key_entry, "%s", text); }};
}
// Moves the look-up to the next key instead of searching: number, name, telephone, then number
// again.
Action key_switch(int16_t group) { return {group, KEY_SWITCH, nullptr}; }
Action reference(const char* text) {
    return {GROUP_REFERENCE, 0, [text](ChargeEntry& e) { std::snprintf(e.reference, sizeof e.reference, "%s", text); }};
}
// The date is not a member of the entry: it goes as a day number into the data section of the
// open-item file's record, where the loop looks for it. Texts are month, day, year, as in
// "12.28.25".
Action document_date(const char* text) {
    return {GROUP_DATE, 0, [text](ChargeEntry& e) {
                const int32_t day = ut_date_to_days(text);
                ut_fld_put(SECTION_DATA, OI_DATE, &day, e.posting.files.open_item);
            }};
}
Action line_type(const char* text) {
    return {GROUP_LINE_TYPE, 0, [text](ChargeEntry& e) { std::snprintf(e.type_text, sizeof e.type_text, "%s", text); }};
}
// Accepts the amount group with this value. The loop checks it afterwards, so a refused amount
// needs a second amount action in the script.
Action amount(double value) { return {GROUP_AMOUNT, 0, [value](ChargeEntry& e) { e.amount = value; }}; }
Action secondary(double value) { return {GROUP_SECONDARY, 0, [value](ChargeEntry& e) { e.secondary = value; }}; }
Action detail(char code) { return {GROUP_DETAIL_CODE, 0, [code](ChargeEntry& e) { e.detail_code = static_cast<uint8_t>(code); }}; }
Action year(const char* choice) {
    return {GROUP_YEAR, 0, [choice](ChargeEntry& e) { std::snprintf(e.year_choice, sizeof e.year_choice, "%s", choice); }};
}
// A check of the entry's state at the moment the group is asked.
Action expect(int16_t group, std::function<void(ChargeEntry&)> check) { return {group, 0, std::move(check)}; }

// The customer by name, a document header with today's date: what begins most scripts.
std::vector<Action> open_document(const char* name, const char* ref) {
    // The look-up starts at the number key, so one switch is needed before the name can be typed.
    // The date is accepted as offered, which is the working date.
    return {key_switch(GROUP_KEY_FIRST), key(GROUP_KEY_FIRST + 1, name), reference(ref), accept(GROUP_DATE), accept(GROUP_DOCUMENT)};
}

// A merchandise line of type 1 with every code accepted as offered.
std::vector<Action> merchandise_line(double value, double second = 0) {
    // The secondary amount is asked before the amount, the reverse of the parameter order. The
    // list fits only a company whose class, salesperson and detail code files are all in use;
    // otherwise those groups are skipped and the script falls out of step.
    return {line_type("1"), accept(GROUP_CLASS), accept(GROUP_SALESPERSON), accept(GROUP_DETAIL_CODE), secondary(second),
            amount(value), accept(GROUP_CONFIRM)};
}

// Document W1 of customer 000100: a line of 100.00, back to the document's fields where
// `describe` changes them, a line of 20.00, and the end.
std::vector<std::vector<Action>> changed_after_the_first_line(const Action& describe) {
    // Backing out of the line type leads to GROUP_DOCUMENT, which is why `describe` must be an
    // action for that group. It has to return 0 for the loop to come forward again to the second
    // line's type.
    return {{key(GROUP_KEY_FIRST, "000100"), reference("W1"), accept(GROUP_DATE), accept(GROUP_DOCUMENT)},
            merchandise_line(100),
            {back(GROUP_LINE_TYPE), describe},
            merchandise_line(20),
            {line_type("Q")}};
}

class ChargeEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixing the working date makes the offered document date and the question about the year
        // independent of the day the tests run.
        std::memcpy(g_station_record + ST_WORKING_DATE, TODAY, DATE_TEXT_SIZE);
        g_script.clear();
        g_asked.clear();
    }

    // Runs the document loop in `mode` on the script; the loop's result.
    int16_t run(Station& station, const std::vector<std::vector<Action>>& parts, uint8_t mode = MODE_POST_INVOICES,
                const ChargeScreen& screen = SCRIPTED) {
        // The division into parts has no meaning for the loop; it only lets a test mix the lists
        // made by the helpers with its own actions.
        for (const auto& part : parts) g_script.insert(g_script.end(), part.begin(), part.end());
        // The entry belongs to the fixture rather than to this call, so a test can examine its
        // state after the loop has ended.
        entry_ = std::make_unique<ChargeEntry>();
        ChargeEntry& e = *entry_;
        e.posting = station.context;
        e.posting.mode = mode;
        e.index[0] = station.handle(CUSTOMER_NUMBER_INDEX);
        e.index[1] = station.handle(CUSTOMER_NAME_INDEX);
        e.index[2] = station.handle(CUSTOMER_TELEPHONE_INDEX);
        // Overwrites one of the handles just set with -1, the mark of a file that is not open. A
        // negative index_missing_ leaves all three alone.
        if (index_missing_ >= 0) e.index[index_missing_] = -1;
        e.code_files[CODE_SALESPERSON] = station.handle(SALESPERSON_FILE);
        e.code_files[CODE_DETAIL] = station.handle(DETAIL_CODE_FILE);
        e.code_files[CODE_CLASS] = station.handle(CLASS_FILE);
        e.code_files[CODE_TAX] = station.handle(TAX_CODE_FILE);
        // Comes after the code file handles are set, because the entry is all it is given to find
        // the files by. What it finds decides whether the class, salesperson and detail code
        // groups are asked.
        ar_read_files_in_use(e);
        const int16_t result = ar_post_charges_document_loop(e, screen);
        // An action left over means the loop ended earlier than the script expects. The message is
        // built only when the check fails, so front() is not called on an empty script.
        EXPECT_TRUE(g_script.empty()) << g_script.size() << " actions left, next for group " << g_script.front().group;
        return result;
    }

    std::unique_ptr<ChargeEntry> entry_;
    int index_missing_ = -1;  // a key index file the run has not open
};

TEST_F(ChargeEntryTest, AFiveLineDocumentIsPostedLineByLine) {
    PostingCompany company;
    {
        Station station(company.folder());
        // A freight line is not asked for salesperson or detail code here: with classes in use
        // they follow from the class.
        const std::vector<Action> freight = {line_type("5"),
                                             expect(GROUP_CLASS, [](ChargeEntry& e) { EXPECT_EQ(e.class_number, 3); }),
                                             accept(GROUP_SECONDARY), amount(12), accept(GROUP_CONFIRM)};
        const std::vector<Action> first_tax = {
            line_type("7"), expect(GROUP_TAX_CODE, [](ChargeEntry& e) { EXPECT_EQ(e.tax_code, 1); }),  // the customer's first area
            expect(GROUP_CLASS, [](ChargeEntry& e) { EXPECT_EQ(e.class_number, 4); }),  // the tax code's class
            expect(GROUP_AMOUNT, [](ChargeEntry& e) {
                // 100 merchandise - 10 discount + 12 freight = 102. The secondary 60 of the first
                // line plays no part in it.
                EXPECT_EQ(e.secondary, 102);  // the taxable lines so far, less the discount after line 1
                e.amount = 7;
            }),
            accept(GROUP_CONFIRM)};
        const std::vector<Action> discount = {line_type("8"),
                                              expect(GROUP_CLASS, [](ChargeEntry& e) { EXPECT_EQ(e.class_number, 5); }),
                                              amount(10), accept(GROUP_CONFIRM)};
        const std::vector<Action> second_tax = {line_type("7"), accept(GROUP_TAX_CODE), accept(GROUP_CLASS),
                                                expect(GROUP_AMOUNT, [](ChargeEntry& e) {
                                                    // The first tax line used up the 102, and the sum
                                                    // starts again from zero after it.
                                                    EXPECT_EQ(e.secondary, 0);  // nothing taxable since the last tax line
                                                    e.amount = 1;
                                                }),
                                                accept(GROUP_CONFIRM)};
        // This list sets the order of play, not the definitions above: the discount comes directly
        // after the merchandise line, as it must to be accepted.
        EXPECT_EQ(run(station, {open_document("Barl", "INV1"), merchandise_line(100, 60), discount, freight, first_tax,
                                second_tax, {line_type("Q")}}),
                  0);
        EXPECT_EQ(station.records(ITEM_TRANSACTION_FILE).size(), 5u);
        auto journal = station.records(POSTING_JOURNAL_FILE);
        ASSERT_EQ(journal.size(), 4u);  // three lines and the tax code's sum
        // The two tax lines, 7 and 1, are summed under their tax code and reach the journal as one
        // record when the document ends, hence its place after the three other lines.
        EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, journal[3], JR_AMOUNT), 8);
        // 100 - 10 + 12 + 7 + 1 = 110.
        EXPECT_EQ(station.number(CUSTOMER_FILE, 2, CU_BALANCE), 110);
        // Record 0 of the open-item file carries the file's total, not an item. With a single
        // document it equals that customer's balance.
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL), 110);
        auto transactions = station.records(ITEM_TRANSACTION_FILE);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transactions[0], IT_SALESPERSON), 1);  // the customer's
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transactions[1], IT_SALESPERSON), 1);  // the discount's, from line 1
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transactions[0], IT_SECONDARY_AMOUNT), 60);
        // The customer is free again after "Q".
        EXPECT_EQ(ut_rec_lock(2, station.handle(CUSTOMER_FILE)), 0);
        // Gives back the lock that the check above took to prove that the loop had let the
        // customer go.
        ut_rec_unlock(2, station.handle(CUSTOMER_FILE));
    }
    // Runs after the block that holds the Station has ended, so it judges the files as the station
    // left them. An empty list means it found nothing to report.
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

TEST_F(ChargeEntryTest, RefusedEntriesAreAskedAgain) {
    PostingCompany company;
    Station station(company.folder());
    // The empty reference is refused and asked again. After the refused discount the line type
    // group is asked with "1" on offer, and X and 9 are then refused in turn.
    const std::vector<Action> script = {
        reference(""), reference("R1"), accept(GROUP_DATE), accept(GROUP_DOCUMENT),
        line_type("8"),  // a discount as the first line
        expect(GROUP_LINE_TYPE, [](ChargeEntry& e) { EXPECT_STREQ(e.type_text, "1"); std::snprintf(e.type_text, 2, "X"); }),
        line_type("9")};
    // The limit for the discount is the 50 of the merchandise line before it: 50.01 is refused,
    // while exactly 50 is taken. "I" then ends the document and asks for the reference of the next
    // one without a new look-up.
    std::vector<Action> after_merchandise = {line_type("S"),  // only on line 1
                                             line_type("8"), accept(GROUP_CLASS), amount(50.01), amount(50),
                                             accept(GROUP_CONFIRM), line_type("I")};
    EXPECT_EQ(run(station, {{key(GROUP_KEY_FIRST, "000100")}, script, {line_type("2")},
                            {accept(GROUP_CLASS), accept(GROUP_SALESPERSON), accept(GROUP_DETAIL_CODE), secondary(0),
                             amount(50), accept(GROUP_CONFIRM)},
                            after_merchandise, {back(GROUP_REFERENCE)}}),
              0);
    EXPECT_EQ(station.messages, (std::vector<int16_t>{MSG_INVALID_ENTRY, MSG_DISCOUNT_NOT_AFTER_MERCHANDISE, MSG_INVALID_ENTRY,
                                                      MSG_INVALID_ENTRY, MSG_INVALID_ENTRY, MSG_DISCOUNT_TOO_LARGE}));
    EXPECT_EQ(station.number(CUSTOMER_FILE, 1, CU_BALANCE), 0);  // 50 - 50
    // The balance comes to nothing, but the customer's discount total still shows the 50 given.
    EXPECT_EQ(station.number(CUSTOMER_FILE, 1, CU_DISCOUNTS), 50);
}

TEST_F(ChargeEntryTest, ACodeNamingNoRecordInUseIsRefusedAsAnyBadCode) {
    PostingCompany company;
    Station station(company.folder());
    auto class_number = [](int16_t n) { return Action{GROUP_CLASS, 0, [n](ChargeEntry& e) { e.class_number = n; }}; };
    auto tax_code = [](int16_t n) { return Action{GROUP_TAX_CODE, 0, [n](ChargeEntry& e) { e.tax_code = n; }}; };
    // Class 15 and tax code 15 are free records of their files; class 50 and tax code 99 lie
    // beyond them.
    const std::vector<Action> lines = {
        line_type("1"), class_number(15), class_number(50), class_number(1), accept(GROUP_SALESPERSON), accept(GROUP_DETAIL_CODE),
        secondary(0), amount(10), accept(GROUP_CONFIRM),
        line_type("7"), tax_code(15), tax_code(99), tax_code(1), accept(GROUP_CLASS), amount(1), accept(GROUP_CONFIRM),
        line_type("Q"), back(GROUP_KEY_FIRST)};
    EXPECT_EQ(run(station, {{key(GROUP_KEY_FIRST, "000100"), reference("C1"), accept(GROUP_DATE), accept(GROUP_DOCUMENT)}, lines}), 0);
    // Two class numbers and two tax codes are refused, all with the same message, whether the
    // record is free or lies beyond the end of the file.
    EXPECT_EQ(station.messages, std::vector<int16_t>(4, MSG_INVALID_ENTRY));
    EXPECT_EQ(station.records(ITEM_TRANSACTION_FILE).size(), 2u);
}

TEST_F(ChargeEntryTest, TheCustomerShownLeavesTheScreenWhenTheLookUpAsksAgain) {
    PostingCompany company;
    Station station(company.folder());
    // Builds the answer to a look-up that is asked again. It requires that customer and balance
    // were erased since the last check, then empties the list, so the next check cannot pass on
    // the strength of an earlier erasure.
    auto shown_cleared = [](const char* next) {
        return Action{GROUP_KEY_FIRST, 0, [next](ChargeEntry& e) {
                          EXPECT_TRUE(blanked(GROUP_CUSTOMER));
                          EXPECT_TRUE(blanked(GROUP_BALANCE));
                          g_blanked.clear();
                          std::snprintf(e.key_entry, sizeof e.key_entry, "%s", next);
                      }};
    };
    const std::vector<Action> script = {key(GROUP_KEY_FIRST, "000100"), reference("Q1"), accept(GROUP_DATE), accept(GROUP_DOCUMENT),
                                        line_type("Q"), shown_cleared("999999"),  // after "Q"
                                        shown_cleared("000200"),                  // after a number not on file
                                        back(GROUP_REFERENCE), back(GROUP_KEY_FIRST)};
    // Needed here because SetUp leaves this list as the previous test left it.
    g_blanked.clear();
    EXPECT_EQ(run(station, {script}, MODE_POST_INVOICES, SCRIPTED_BLANKS), 0);
    EXPECT_EQ(station.messages, std::vector<int16_t>{MSG_NO_SUCH_KEY});
}

TEST_F(ChargeEntryTest, BackingUpReturnsStepByStep) {
    PostingCompany company;
    Station station(company.folder());
    // Goes forward as far as the secondary amount and then back through each group in reverse
    // order, ending at the look-up. A step that skipped or repeated a group would not match the
    // script.
    const std::vector<Action> script = {
        key(GROUP_KEY_FIRST, "000300"), reference("B1"), accept(GROUP_DATE), accept(GROUP_DOCUMENT),
        line_type("1"), accept(GROUP_CLASS), accept(GROUP_SALESPERSON), accept(GROUP_DETAIL_CODE),
        back(GROUP_SECONDARY), back(GROUP_DETAIL_CODE), back(GROUP_SALESPERSON), back(GROUP_CLASS),
        back(GROUP_LINE_TYPE), back(GROUP_DOCUMENT), back(GROUP_DATE), back(GROUP_REFERENCE), back(GROUP_KEY_FIRST)};
    EXPECT_EQ(run(station, {script}), 0);
    // A document accepted up to its first line has written no open item yet, so backing out of it
    // leaves nothing to undo in the file.
    EXPECT_TRUE(station.records(OPEN_ITEM_FILE).empty());
    EXPECT_TRUE(station.messages.empty());
}

TEST_F(ChargeEntryTest, CodesAreCheckedAgainstTheSalespersonsChain) {
    PostingCompany company;
    Station station(company.folder());
    // The salesperson is the one offered for the customer. C is not among that salesperson's codes
    // and is asked again; B is.
    const std::vector<Action> line = {line_type("2"), accept(GROUP_CLASS), accept(GROUP_SALESPERSON), detail('C'),
                                      detail('B'), secondary(0), amount(5), accept(GROUP_CONFIRM), line_type("Q")};
    EXPECT_EQ(run(station, {{key(GROUP_KEY_FIRST, "000100"), reference("K1"), accept(GROUP_DATE), accept(GROUP_DOCUMENT)}, line}), 0);
    EXPECT_EQ(station.messages, std::vector<int16_t>{MSG_INVALID_ENTRY});
    auto transactions = station.records(ITEM_TRANSACTION_FILE);
    ASSERT_EQ(transactions.size(), 1u);
    EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transactions[0], IT_DETAIL_CODE), 'B');
    ChargeEntry& e = *entry_;
    // The entry still has the handles of the open station, so the check can be called directly. A
    // is valid for salesperson 1 yet refused for 19, since the answer depends on the pair and not
    // on the code alone.
    EXPECT_TRUE(ar_check_code(e, 'A', 1));
    EXPECT_TRUE(ar_check_code(e, 'B', 1));
    EXPECT_FALSE(ar_check_code(e, 'C', 1));
    EXPECT_FALSE(ar_check_code(e, 'A', 19));  // no such salesperson
}

TEST_F(ChargeEntryTest, ClassesSalespersonsAndCodesNotInUseAreSkippedAndClassOneIsPosted) {
    // A file given 0 records counts as not in use.
    PostingCompany company(posting_test::standard_customers(), {{SALESPERSON_FILE, 0}, {DETAIL_CODE_FILE, 0}, {CLASS_FILE, 0}});
    {
        Station station(company.folder());
        // The script has no actions for class, salesperson or detail code, so a loop that asked
        // for one would also fail to match it.
        const std::vector<Action> lines = {line_type("3"), secondary(4), amount(30), accept(GROUP_CONFIRM),
                                           line_type("8"), amount(5), accept(GROUP_CONFIRM),
                                           line_type("6"), accept(GROUP_SECONDARY), amount(3), accept(GROUP_CONFIRM), line_type("Q")};
        EXPECT_EQ(run(station, {{key(GROUP_KEY_FIRST, "000200"), reference("N1"), accept(GROUP_DATE), accept(GROUP_DOCUMENT)}, lines}), 0);
        for (int16_t skipped : {GROUP_CLASS, GROUP_SALESPERSON, GROUP_DETAIL_CODE})
            EXPECT_EQ(std::count(g_asked.begin(), g_asked.end(), skipped), 0) << skipped;
        auto transactions = station.records(ITEM_TRANSACTION_FILE);
        ASSERT_EQ(transactions.size(), 3u);
        // Skipped groups still leave values in the record: class 1, which stands for having no
        // classes, and salesperson 0.
        for (int32_t t : transactions) {
            EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, t, IT_CLASS), 1);
            EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, t, IT_SALESPERSON), 0);
        }
        // 30 of merchandise, less the discount of 5, plus the line of 3 makes 28.
        EXPECT_EQ(station.number(CUSTOMER_FILE, 2, CU_BALANCE), 28);
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

// Without classes every line is asked its salesperson and detail code, a freight or discount
// line too (with classes those follow from the class), and posts class 1.
TEST_F(ChargeEntryTest, WithoutClassesEveryLineIsAskedItsSalespersonAndDetailCode) {
    // Only the class file is out of use; salespersons and detail codes stay, unlike in the test
    // before.
    PostingCompany company(posting_test::standard_customers(), {{CLASS_FILE, 0}});
    {
        Station station(company.folder());
        const std::vector<Action> lines = {
            line_type("1"), accept(GROUP_SALESPERSON), detail('B'), secondary(0), amount(10), accept(GROUP_CONFIRM),
            line_type("8"), accept(GROUP_SALESPERSON), accept(GROUP_DETAIL_CODE), amount(2), accept(GROUP_CONFIRM),
            line_type("5"), accept(GROUP_SALESPERSON), accept(GROUP_DETAIL_CODE), secondary(0), amount(4), accept(GROUP_CONFIRM),
            line_type("Q")};
        EXPECT_EQ(run(station, {{key(GROUP_KEY_FIRST, "000100"), reference("C1"), accept(GROUP_DATE), accept(GROUP_DOCUMENT)}, lines}), 0);
        EXPECT_EQ(std::count(g_asked.begin(), g_asked.end(), GROUP_CLASS), 0);
        EXPECT_EQ(std::count(g_asked.begin(), g_asked.end(), GROUP_SALESPERSON), 3);
        EXPECT_EQ(std::count(g_asked.begin(), g_asked.end(), GROUP_DETAIL_CODE), 3);
        auto transactions = station.records(ITEM_TRANSACTION_FILE);
        ASSERT_EQ(transactions.size(), 3u);
        const double salesperson = station.number(ITEM_TRANSACTION_FILE, transactions[0], IT_SALESPERSON);
        EXPECT_NE(salesperson, 0);
        for (int32_t t : transactions) {
            EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, t, IT_CLASS), 1);
            EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, t, IT_SALESPERSON), salesperson);
            EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, t, IT_DETAIL_CODE), 'B');
        }
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

// One document date, whether the year question must come up for it, and the customer's field in
// which the charge must then be totalled.
struct YearCase {
    const char* date;
    bool asked;
    uint16_t total_field;
};

class ServiceChargeYear : public ChargeEntryTest, public ::testing::WithParamInterface<YearCase> {};

TEST_P(ServiceChargeYear, IsAskedOnlyForADocumentOfAnotherYear) {
    PostingCompany company;
    Station station(company.folder());
    std::vector<Action> script = {key(GROUP_KEY_FIRST, "000300"), reference("SC"), document_date(GetParam().date),
                                  accept(GROUP_DOCUMENT), line_type("S"), accept(GROUP_CLASS), amount(9.5), accept(GROUP_CONFIRM)};
    // The answer is in the script only when the question is expected. A question that came up
    // without cause would meet the action for GROUP_REFERENCE instead.
    if (GetParam().asked) script.push_back(year("L"));
    script.push_back(back(GROUP_REFERENCE));  // a service-charge document ends after its line
    EXPECT_EQ(run(station, {script}), 0);
    // Counts the question itself, since the total alone would not show that it was left out.
    EXPECT_EQ(std::count(g_asked.begin(), g_asked.end(), GROUP_YEAR), GetParam().asked ? 1 : 0);
    EXPECT_EQ(station.number(CUSTOMER_FILE, 3, GetParam().total_field), 9.5);
    auto transactions = station.records(ITEM_TRANSACTION_FILE);
    ASSERT_EQ(transactions.size(), 1u);
    EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transactions[0], IT_CLASS), 7);  // the service-charge class
    EXPECT_EQ(station.number(OPEN_ITEM_FILE, station.records(OPEN_ITEM_FILE)[0], OI_KIND), KIND_SERVICE_CHARGE);
}

// Against the working date 03.10.26, a document of 12.28.25 belongs to another year and "L" puts
// its 9.50 in last year's total. One of 01.15.26 is in the same year and goes to this year's total
// unasked.
INSTANTIATE_TEST_SUITE_P(ChargeEntry, ServiceChargeYear,
                         ::testing::Values(YearCase{"12.28.25", true, CU_SERVICE_LAST_YEAR},
                                           YearCase{"01.15.26", false, CU_SERVICE_THIS_YEAR}));

// A line that is not merchandise, keyed after a merchandise line: a discount may not follow it.
struct LineBeforeDiscount {
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // characters GoogleTest allows there.
    const char* name;
    std::vector<Action> line;
};

class DiscountAfter : public ChargeEntryTest, public ::testing::WithParamInterface<LineBeforeDiscount> {};

TEST_P(DiscountAfter, AnotherThanAMerchandiseLineIsRefused) {
    PostingCompany company;
    Station station(company.folder());
    // The merchandise line comes first in each case, so it is the line between that causes the
    // refusal. The type group is then asked again offering "1", and the check types Q over it to
    // end the document.
    EXPECT_EQ(run(station, {open_document("Barl", "D1"), merchandise_line(100), GetParam().line,
                            {line_type("8"),
                             expect(GROUP_LINE_TYPE, [](ChargeEntry& e) {
                                 EXPECT_STREQ(e.type_text, "1");
                                 std::snprintf(e.type_text, sizeof e.type_text, "Q");
                             })}}),
              0);
    EXPECT_EQ(station.messages, std::vector<int16_t>{MSG_DISCOUNT_NOT_AFTER_MERCHANDISE});
    // The merchandise line and the line under test; the refused discount has written nothing.
    EXPECT_EQ(station.records(ITEM_TRANSACTION_FILE).size(), 2u);
}

// The last case shows that one merchandise line admits one discount: the first is posted, and the
// second is refused because the line before it is now a discount.
INSTANTIATE_TEST_SUITE_P(
    ChargeEntry, DiscountAfter,
    ::testing::Values(
        LineBeforeDiscount{"Freight", {line_type("5"), accept(GROUP_CLASS), secondary(0), amount(12), accept(GROUP_CONFIRM)}},
        LineBeforeDiscount{"Tax", {line_type("7"), accept(GROUP_TAX_CODE), accept(GROUP_CLASS), amount(5), accept(GROUP_CONFIRM)}},
        LineBeforeDiscount{"Discount", {line_type("8"), accept(GROUP_CLASS), amount(10), accept(GROUP_CONFIRM)}}),
    [](const ::testing::TestParamInfo<LineBeforeDiscount>& info) { return std::string(info.param.name); });

TEST_F(ChargeEntryTest, ABlankKeyBrowsesAndATypedOneSearches) {
    PostingCompany company;
    Station station(company.folder());
    std::vector<int32_t> found;
    // Played at the reference group, which is reached only once a customer has been taken, so it
    // records the customer's record number at that point.
    auto note = [&found](ChargeEntry& e) { found.push_back(e.posting.customer); };
    // Each customer found is taken, its reference backed out of, and the look-up asked again.
    const std::vector<Action> script = {
        key(GROUP_KEY_FIRST, ""), {GROUP_REFERENCE, EDIT_BACK, note}, key(GROUP_KEY_FIRST, ""), {GROUP_REFERENCE, EDIT_BACK, note},
        key(GROUP_KEY_FIRST, "0009"),  // no such key: message 33
        key(GROUP_KEY_FIRST, ""), {GROUP_REFERENCE, EDIT_BACK, note},
        key(GROUP_KEY_FIRST, ""),  // past the last: message 5, and browsing starts over
        key(GROUP_KEY_FIRST, ""), {GROUP_REFERENCE, EDIT_BACK, note},
        key_switch(GROUP_KEY_FIRST), key_switch(GROUP_KEY_FIRST + 1), key(GROUP_KEY_FIRST + 2, "(555) 2"),
        {GROUP_REFERENCE, EDIT_BACK, note}, key_switch(GROUP_KEY_FIRST + 2), back(GROUP_KEY_FIRST)};
    EXPECT_EQ(run(station, {script}), 0);
    // Blank keys give 1 and 2. The failed search for 0009 does not disturb the browsing, so the
    // next blank gives 3; after the end is reported it starts over at 1. The telephone search then
    // finds 2.
    EXPECT_EQ(found, (std::vector<int32_t>{1, 2, 3, 1, 2}));
    EXPECT_EQ(station.messages, (std::vector<int16_t>{MSG_NO_SUCH_KEY, MSG_CUSTOMER_NOT_FOUND}));
    EXPECT_EQ(entry_->key_selector, 1);  // 3 and on to 1 again
}

TEST_F(ChargeEntryTest, DocumentFieldsChangedAfterTheFirstLineAreWrittenToTheOpenItem) {
    PostingCompany company;
    {
        Station station(company.folder());
        // Changes the record in the data section, as an editor would; bringing it into the file is
        // left to the loop.
        const Action describe = {GROUP_DOCUMENT, 0, [](ChargeEntry& e) {
                                     ut_fld_put(SECTION_DATA, OI_DESCRIPTION, "Changed after line 1", e.posting.files.open_item);
                                 }};
        EXPECT_EQ(run(station, changed_after_the_first_line(describe)), 0);
        const int32_t item = station.records(OPEN_ITEM_FILE)[0];
        // Read back from the file, so it proves the write and not just the changed buffer. The
        // amount below, 100 + 20, shows that the rewritten item still takes the second line.
        EXPECT_EQ(station.text(OPEN_ITEM_FILE, item, OI_DESCRIPTION), "Changed after line 1");
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, item, OI_AMOUNT), 120);
        EXPECT_EQ(station.records(ITEM_TRANSACTION_FILE).size(), 2u);
        // The journal record of the second line carries the changed description.
        auto journal = station.records(POSTING_JOURNAL_FILE);
        ASSERT_EQ(journal.size(), 2u);
        EXPECT_EQ(station.text(POSTING_JOURNAL_FILE, journal[1], JR_TEXT), "Changed after line 1");
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

TEST_F(ChargeEntryTest, AKeyIndexNotOpenEndsTheLookUpWithoutACustomer) {
    PostingCompany company;
    Station station(company.folder());
    // Must be set before run(), which puts the -1 into the entry. The look-up meets it on
    // switching from the number to the name.
    index_missing_ = 1;  // the names
    // The loop ends with an error instead of asking for a name, so the script has no action for
    // the name group.
    EXPECT_NE(run(station, {{key_switch(GROUP_KEY_FIRST)}}), 0);
    EXPECT_EQ(std::count(g_asked.begin(), g_asked.end(), GROUP_REFERENCE), 0);
    EXPECT_EQ(station.messages, std::vector<int16_t>{MSG_FIELD_NOT_IN_DICTIONARY});
}

TEST_F(ChargeEntryTest, NoReferenceOfALeftDocumentStaysOnTheScreen) {
    // With room for one transaction, the first line is posted and the second fails.
    PostingCompany company(posting_test::standard_customers(), {{ITEM_TRANSACTION_FILE, 1}});
    Station station(company.folder());
    // Empties the list at the second line's confirmation, the last edit before posting, so that
    // only erasures caused by the failure are counted.
    const Action forget_blanks = {GROUP_CONFIRM, 0, [](ChargeEntry&) { g_blanked.clear(); }};
    // Types a reference and backs out in the same edit, so the text is in the entry although it
    // was never accepted. The list is emptied there for the same reason as at the confirmation.
    const std::vector<Action> backed_out = {
        key(GROUP_KEY_FIRST, "000100"),
        {GROUP_REFERENCE, EDIT_BACK, [](ChargeEntry& e) {
             std::snprintf(e.reference, sizeof e.reference, "LEFT");
             g_blanked.clear();
         }},
        // Back at the look-up: the reference typed is gone from the screen.
        expect(GROUP_KEY_FIRST, [](ChargeEntry& e) {
            EXPECT_TRUE(blanked(GROUP_REFERENCE));
            std::snprintf(e.key_entry, sizeof e.key_entry, "000100");
        })};
    // The second line finds the transaction file full: the document ends, and with it the
    // customer and the reference leave the screen.
    std::vector<Action> second_line = merchandise_line(20);
    // The last action of merchandise_line is the plain confirmation, which is replaced by the one
    // that also empties the list.
    second_line.back() = forget_blanks;
    EXPECT_EQ(run(station, {backed_out, {reference("FULL"), accept(GROUP_DATE), accept(GROUP_DOCUMENT)}, merchandise_line(10),
                            second_line},
                  MODE_POST_INVOICES, SCRIPTED_BLANKS),
              MSG_NO_ROOM);
    for (int16_t group : {GROUP_CUSTOMER, GROUP_BALANCE, GROUP_REFERENCE}) EXPECT_TRUE(blanked(group)) << group;
}

TEST_F(ChargeEntryTest, ATaxLineShowsTheTaxableAmountItIsPostedWith) {
    PostingCompany company;
    Station station(company.folder());
    // The shown amounts are forgotten at the class group, so the 80 must be shown again between
    // there and the amount. An earlier showing does not count.
    const std::vector<Action> tax_line = {line_type("7"), accept(GROUP_TAX_CODE),
                                          {GROUP_CLASS, 0, [](ChargeEntry&) { g_shown.clear(); }},
                                          expect(GROUP_AMOUNT, [](ChargeEntry& e) {
                                              EXPECT_NE(std::find(g_shown.begin(), g_shown.end(), std::make_pair(GROUP_SECONDARY, 80.0)),
                                                        g_shown.end());
                                              e.amount = 4;
                                          }),
                                          accept(GROUP_CONFIRM)};
    EXPECT_EQ(run(station, {open_document("Abb", "TX"), merchandise_line(80), tax_line, {line_type("Q")}}, MODE_POST_INVOICES,
                  SCRIPTED_BLANKS),
              0);
    // The second transaction is the tax line, and it must carry the same 80 the operator saw.
    EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, station.records(ITEM_TRANSACTION_FILE).at(1), IT_SECONDARY_AMOUNT), 80);
}

TEST_F(ChargeEntryTest, ADocumentRedatedAfterItsFirstLineMovesToItsPlaceInTheCustomersChain) {
    PostingCompany company;
    {
        Station station(company.folder());
        // A1 is posted with 10 and B1 with 20, placed after it. Going back two groups reaches B1's
        // date, and 02.01.26 puts it before A1's 03.01.26, so the item already in the chain has to
        // change places.
        EXPECT_EQ(run(station, {{key(GROUP_KEY_FIRST, "000100"), reference("A1"), document_date("03.01.26"), accept(GROUP_DOCUMENT)},
                                merchandise_line(10),
                                {line_type("I"), reference("B1"), accept(GROUP_DATE), accept(GROUP_DOCUMENT)},
                                merchandise_line(20),
                                // Back to the date: the document is dated before the other.
                                {back(GROUP_LINE_TYPE), back(GROUP_DOCUMENT), document_date("02.01.26"), accept(GROUP_DOCUMENT)},
                                merchandise_line(5),
                                {line_type("Q")}}),
                  0);
        const auto items = station.records(OPEN_ITEM_FILE);
        ASSERT_EQ(items.size(), 2u);
        // The records come in the order they were added, so the first is A1 and the second B1,
        // whatever their order in the chain.
        const int32_t first = items[0];
        const int32_t redated = items[1];
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, redated, OI_DATE), ut_date_to_days("02.01.26"));
        // The 20 posted before the new date and the 5 posted after it are on the same item:
        // redating moves the item and does not start another.
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, redated, OI_AMOUNT), 25);
        // Both ends and all four links are checked, because a move that mended only one direction
        // would leave a chain that reads differently from head and tail. A link of 0 marks the
        // end.
        EXPECT_EQ(station.number(CUSTOMER_FILE, 1, CU_FIRST_ITEM), redated);
        EXPECT_EQ(station.number(CUSTOMER_FILE, 1, CU_LAST_ITEM), first);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, redated, CHAIN_NEXT), first);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, redated, CHAIN_PREVIOUS), 0);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, first, CHAIN_PREVIOUS), redated);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, first, CHAIN_NEXT), 0);
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

TEST_F(ChargeEntryTest, ADateTypedAndBackedOutOfDoesNotReachTheJournalOfTheDocumentsTaxLines) {
    PostingCompany company;
    {
        Station station(company.folder());
        // Leaves the new date in the open-item record's data section while returning EDIT_BACK, so
        // the typed value is still in the buffer though it was not accepted.
        const Action typed_then_left = {GROUP_DATE, EDIT_BACK, [](ChargeEntry& e) {
                                            const int32_t day = ut_date_to_days("02.01.26");
                                            ut_fld_put(SECTION_DATA, OI_DATE, &day, e.posting.files.open_item);
                                        }};
        const std::vector<Action> tax_line = {line_type("7"), accept(GROUP_TAX_CODE), accept(GROUP_CLASS), amount(5),
                                              accept(GROUP_CONFIRM)};
        // The tax sum reaches the journal only when the document ends, here after the last step
        // back. That is later than the abandoned date, so a date left in the buffer would show up
        // in that record.
        EXPECT_EQ(run(station, {open_document("Abb", "TD"), merchandise_line(100), tax_line,
                                {back(GROUP_LINE_TYPE), back(GROUP_DOCUMENT), typed_then_left, back(GROUP_REFERENCE)}}),
                  0);
        const auto journal = station.records(POSTING_JOURNAL_FILE);
        ASSERT_EQ(journal.size(), 2u);  // the merchandise line, then the tax code's sum
        const int32_t item = station.records(OPEN_ITEM_FILE).at(0);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, item, OI_DATE), ut_date_to_days(TODAY));
        EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, journal[1], JR_LINE_TYPE), LINE_TAX);
        // The tax record must have the date of the stored item, 03.10.26, and not 02.01.26.
        EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, journal[1], JR_DATE), ut_date_to_days(TODAY));
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

TEST_F(ChargeEntryTest, APaymentAppliedWhileTheDocumentFieldsAreEditedIsKept) {
    PostingCompany company;
    // Another station applies a payment to the document's item while this one edits its
    // further fields after the first line: the item's balance it leaves must stay.
    tmar_test::ChildProcess other([&](tmar_test::ChildProcess& self) {
        self.wait_for_parent();
        Station station(company.folder());
        const int16_t items = station.handle(OPEN_ITEM_FILE);
        // Looked up only after the parent's signal, since the item does not exist until the first
        // line is posted.
        int32_t item = station.records(OPEN_ITEM_FILE).at(0);
        // The lock is taken before the record is read, so the balance cannot change between this
        // read and the write below. A failure ends the child with 2, and a failed write with 1.
        if (ut_rec_lock_wait(item, items) != 0 || ut_rec_access(SECTION_DATA, &item, items, REC_READ_WAIT) != 0) return 2;
        double balance = 0;
        ut_fld_get(SECTION_DATA, OI_BALANCE, &balance, items);
        balance -= 40;
        ut_fld_put(SECTION_DATA, OI_BALANCE, &balance, items);
        const int16_t written = ut_rec_access(SECTION_DATA, &item, items, REC_WRITE);
        ut_rec_unlock(item, items);
        // Sent after the unlock, so the parent does not find the item still held when it goes on.
        self.tell_parent();
        return written == 0 ? 0 : 1;
    });
    {
        Station station(company.folder());
        const Action describe = {GROUP_DOCUMENT, 0, [&](ChargeEntry& e) {
                                     // Puts the whole payment inside the edit of the document's
                                     // fields: the loop has already read the item, and the payment
                                     // is in the file before the edit returns.
                                     other.tell_child();
                                     EXPECT_TRUE(other.wait_for_child());
                                     ut_fld_put(SECTION_DATA, OI_DESCRIPTION, "Changed after line 1", e.posting.files.open_item);
                                 }};
        EXPECT_EQ(run(station, changed_after_the_first_line(describe)), 0);
        const int32_t item = station.records(OPEN_ITEM_FILE)[0];
        EXPECT_EQ(station.text(OPEN_ITEM_FILE, item, OI_DESCRIPTION), "Changed after line 1");
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, item, OI_AMOUNT), 120);
        // 100 - 40 + 20 = 80. Had the loop written back the item as it held it before the edit,
        // the payment would be lost and the balance would be 120.
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, item, OI_BALANCE), 80);
    }
    EXPECT_EQ(other.wait_for_exit(), 0);
}

TEST_F(ChargeEntryTest, ACustomerHeldByAnotherStationIsReportedAndTheLookUpAsksAgain) {
    PostingCompany company;
    tmar_test::ChildProcess other([&](tmar_test::ChildProcess& self) {
        Station station(company.folder());
        if (ut_rec_lock(1, station.handle(CUSTOMER_FILE)) != 0) return 1;
        // Tells the parent that the lock is held; the parent waits for this before it starts its
        // script, so the first look-up is certain to meet it.
        self.tell_parent();
        self.wait_for_parent();
        ut_rec_unlock(1, station.handle(CUSTOMER_FILE));
        self.tell_parent();
        // Stays alive after the unlock until the parent has finished, so it is the unlock that
        // frees the customer and not the end of the process.
        self.wait_for_parent();
        return 0;
    });
    ASSERT_TRUE(other.wait_for_child());
    Station station(company.folder());
    const std::vector<Action> script = {
        key(GROUP_KEY_FIRST, "000100"),  // held: the lock's result is shown
        {GROUP_KEY_FIRST, 0, [&](ChargeEntry& e) {
             // The release is timed by the second look-up, after the first was refused. Waiting
             // for the answer makes sure the lock is gone before the same number is tried again.
             other.tell_child();  // the other station lets go
             EXPECT_TRUE(other.wait_for_child());
             std::snprintf(e.key_entry, sizeof e.key_entry, "000100");
         }},
        back(GROUP_REFERENCE), back(GROUP_KEY_FIRST)};
    EXPECT_EQ(run(station, {script}), 0);
    // The result of the failed lock is itself the message number.
    EXPECT_EQ(station.messages, std::vector<int16_t>{SR_LOCKED});
    // Once, for the second try: the held customer did not get as far as the reference.
    EXPECT_EQ(std::count(g_asked.begin(), g_asked.end(), GROUP_REFERENCE), 1);
    other.tell_child();
    EXPECT_EQ(other.wait_for_exit(), 0);
}

}  // namespace
