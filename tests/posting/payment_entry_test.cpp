// The step machines of program 18 driven by a script of what an operator does in each group,
// on the files: what is refused with which message, where backing up and "N" lead, and what
// ends up posted.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>

#include "data/field.h"
#include "data/record.h"
#include "posting/entry_script.h"
#include "posting/payment_entry.h"
#include "posting/receipt_support.h"
#include "screen/editor.h"
#include "screen/screen.h"
#include "sys/date.h"
#include "sys/messages.h"
#include "sys/station_record.h"

namespace {

using namespace posting_test;

// Customers are meant by record number here, while the scripts type the number an operator would:
// record 1 is "000100" and record 3 is "000300".
constexpr int32_t ABBOTT = 1;
constexpr int32_t CORBIN = 3;  // 2 % within 10 days

using Action = ScriptedAction<PaymentEntry>;
// The callbacks of the screen are plain functions with no object of their own, so the script, the
// answers and the offers are kept in globals, which SetUp empties before each test.
std::deque<Action> g_script;
std::deque<bool> g_answers;  // to "ARE YOU SURE"

int16_t scripted_edit(PaymentEntry& entry, int16_t group) {
    ut_scr_set_message_line(false);
    return play_next(g_script, entry, group);
}
void ignore_screen(int16_t) {}
// A question beyond the script is answered with no, after failing the test: front() of an empty
// deque is undefined, and a yes could post something the test did not ask for.
bool scripted_confirm() {
    if (g_answers.empty()) {
        ADD_FAILURE() << "a confirmation not in the script";
        return false;
    }
    const bool answer = g_answers.front();
    g_answers.pop_front();
    return answer;
}
// The discount offers shown (their date) and taken off the screen (-1), in order.
std::vector<int32_t> g_offers;
// Only the discount offer is noted; an offer shown with no date is recorded as 0, which stays
// distinct from the -1 of an offer blanked.
void record_show(PaymentEntry& e, int16_t group, int16_t) {
    if (group == GROUP_DISCOUNT_OFFER) g_offers.push_back(e.discount_date);
}
void record_blank(PaymentEntry&, int16_t group, int16_t) {
    if (group == GROUP_DISCOUNT_OFFER) g_offers.push_back(-1);
}
const PaymentScreen SCRIPTED = {scripted_edit, record_show, record_blank, ignore_screen, scripted_confirm};

// With no function to run, the group keeps whatever value the program preset in it, and the 0 ends
// the edit as an ordinary entry; EDIT_BACK ends it as backing up.
Action accept(int16_t group) { return {group, 0, nullptr}; }
Action back(int16_t group) { return {group, EDIT_BACK, nullptr}; }
Action customer(const char* number) {
    return {GROUP_KEY_FIRST, 0, [number](PaymentEntry& e) { std::snprintf(e.key_entry, sizeof e.key_entry, "%s", number); }};
}
// `place` picks the text field to fill; a lambda without captures converts to this function
// pointer, so each group below needs only its field. The value is kept as a pointer until the
// action is played, which string literals outlive.
Action text(int16_t group, char* (*place)(PaymentEntry&), const char* value) {
    return {group, 0, [place, value](PaymentEntry& e) { std::strcpy(place(e), value); }};
}
Action type(const char* value) { return text(GROUP_PAYMENT_TYPE, [](PaymentEntry& e) { return e.type_text; }, value); }
Action select(const char* value) { return text(GROUP_ITEM_SELECTION, [](PaymentEntry& e) { return e.selection; }, value); }
Action source(const char* value) { return text(GROUP_SOURCE_SELECTION, [](PaymentEntry& e) { return e.source_selection; }, value); }
Action target(const char* value) { return text(GROUP_TARGET_SELECTION, [](PaymentEntry& e) { return e.target_selection; }, value); }
Action amount(double value) { return {GROUP_PAYMENT_AMOUNT, 0, [value](PaymentEntry& e) { e.amount = value; }}; }
Action applied(double value) { return {GROUP_APPLIED, 0, [value](PaymentEntry& e) { e.applied = value; }}; }
Action total(double value) { return {GROUP_TOTAL_CREDIT, 0, [value](PaymentEntry& e) { e.total = value; }}; }
// The check runs when the program asks for the group, so it sees the entry in the middle of the
// dialogue, presets included. It may also change the field, which is then entered as changed
// because the result is 0.
Action expect(int16_t group, std::function<void(PaymentEntry&)> check) { return {group, 0, std::move(check)}; }

class PaymentEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(g_station_record + ST_WORKING_DATE, "03.12.26", DATE_TEXT_SIZE);
        g_script.clear();
        g_answers.clear();
        g_offers.clear();
        station_ = std::make_unique<Station>(company_.folder());
    }

    // Plays a whole dialogue with a new entry and gives the result of the step machine. Mode 0
    // receives a payment, 1 reapplies a credit and 2 receives a deposit. Each script has to back
    // out of the customer key at its end, or the program would go on asking for groups.
    int16_t run(const std::vector<Action>& script, const std::vector<bool>& answers, int mode) {
        g_script.assign(script.begin(), script.end());
        g_answers.assign(answers.begin(), answers.end());
        entry_ = std::make_unique<PaymentEntry>();
        PaymentEntry& e = *entry_;
        e.receipt.files = station_->context.files;
        e.reapply.files = station_->context.files;
        e.receipt.customer_index = station_->handle(CUSTOMER_NUMBER_INDEX);
        e.receipt.class_file = station_->handle(CLASS_FILE);
        // The selector indexes are taken by counting on from the customer number index, so their
        // file numbers must stay consecutive and in selector order.
        for (int k = 0; k < KEY_SELECTORS; ++k) e.index[k] = station_->handle(static_cast<uint8_t>(CUSTOMER_NUMBER_INDEX + k));
        // The same day as the working date set in SetUp. An invoice of 03.10.26 is then two days
        // old, inside Corbin's ten discount days.
        e.today = ut_date_to_days("03.12.26");
        const int16_t result = mode == 1 ? ar_reapply(e, SCRIPTED) : ar_receive(e, SCRIPTED, mode == 2);
        // Actions left over mean that the dialogue ended sooner than the script expected. The
        // message is built only when the check fails, that is, when there is a front action to
        // name.
        EXPECT_TRUE(g_script.empty()) << g_script.size() << " actions left, next for group " << g_script.front().group;
        EXPECT_TRUE(g_answers.empty());
        return result;
    }

    // Members are destroyed in reverse order, so the station goes before the company whose folder
    // it works in.
    PostingCompany company_;
    std::unique_ptr<Station> station_;
    std::unique_ptr<PaymentEntry> entry_;
};

TEST_F(PaymentEntryTest, RefusedEntriesAreAskedAgainAndNGoesBackToTheTotal) {
    const int32_t item = invoice(*station_, CORBIN, "E1", "03.10.26", 100);
    ReceiptContext paid = payment(*station_, CORBIN, "03.11.26", 10);
    on_account(paid);
    ASSERT_EQ(post(paid), 0);  // row 2: a credit, which cannot be paid
    station_->clear_messages();
    // Row 1 is the invoice, row 2 the payment on account and row 7 is empty. The blank selection
    // and rows 2 and 7 are refused before row 1 is taken.
    const std::vector<Action> script = {
        customer("000300"), type("X"), type("1"), accept(GROUP_CHECK_TEXT), amount(150),
        select(""), select("2"), select("7"), select("1"),
        expect(GROUP_CREDIT_DESCRIPTION, [](PaymentEntry& e) { EXPECT_EQ(e.discount_available, 2); }),
        expect(GROUP_APPLIED, [](PaymentEntry& e) {
            // The preset is the invoice less its discount: 100 - 2 = 98. The 10 paid on account
            // stays a credit of its own and does not lower it.
            EXPECT_EQ(e.applied, 98);
            e.applied = 151;  // more than the payment
        }),
        applied(98), accept(GROUP_DISCOUNT), total(90),  // below the cash applied
        total(100),
        // "N": back to the total, the remaining amount as it was.
        expect(GROUP_TOTAL_CREDIT, [](PaymentEntry& e) { EXPECT_EQ(e.remaining, 150); }),
        // Confirmed: the rest is applied on account.
        expect(GROUP_ITEM_SELECTION, [](PaymentEntry& e) {
            // Only the cash counts against the payment, not the discount: 150 - 98 = 52.
            EXPECT_EQ(e.remaining, 52);
            std::strcpy(e.selection, "A");
        }),
        expect(GROUP_CREDIT_REFERENCE, [](PaymentEntry& e) { EXPECT_STREQ(e.reference, PAYMENT_REFERENCE); }),
        accept(GROUP_CREDIT_DESCRIPTION), accept(GROUP_APPLIED), accept(GROUP_DISCOUNT), accept(GROUP_TOTAL_CREDIT),
        back(GROUP_PAYMENT_TYPE), back(GROUP_KEY_FIRST)};
    // The first answer refuses the application to the invoice, the second confirms it, and the
    // third confirms the rest on account.
    EXPECT_EQ(run(script, {false, true, true}, 0), 0);
    // One message for each refusal: type X, the blank selection, rows 2 and 7, 151 applied, and
    // the total of 90.
    EXPECT_EQ(station_->messages, std::vector<int16_t>(6, MSG_INVALID_ENTRY));
    // The invoice is credited with its full 100, 98 in cash and 2 in discount, so the customer
    // ends 62 in credit.
    EXPECT_NEAR(station_->number(CUSTOMER_FILE, CORBIN, CU_BALANCE), 100 - 10 - 100 - 52, 0.001);
    EXPECT_NE(item, 0);
}

// A reference typed again after backing up from the offer is matched afresh: one that names
// no item leaves no charge item behind, so no discount is offered and nothing is preset. An
// item matched by its reference gives its reference but not its extra value.
TEST_F(PaymentEntryTest, AReferenceTypedAgainAfterBackingUpLetsTheItemMatchedBeforeGo) {
    const int32_t item = invoice(*station_, CORBIN, "E1", "03.10.26", 100);
    const int16_t items = station_->handle(OPEN_ITEM_FILE);
    int32_t record = item;
    // The field is put into the record buffer, so the record is read first, to keep its other
    // fields, and written afterwards to bring the change to the file.
    ASSERT_EQ(ut_rec_access(SECTION_DATA, &record, items, REC_READ_WAIT), 0);
    ut_fld_put(SECTION_DATA, OI_CREDIT_DETAIL, "ITEM DETAIL", items);
    ASSERT_EQ(ut_rec_access(SECTION_DATA, &record, items, REC_WRITE), 0);
    auto reference = [](const char* value) {
        return text(GROUP_CREDIT_REFERENCE, [](PaymentEntry& e) { return e.reference; }, value);
    };
    // Where backing up from the description leads depends on how the item was chosen: to the
    // reference after "I", but straight to the item selection after a row number.
    const std::vector<Action> script = {
        customer("000300"), type("1"), accept(GROUP_CHECK_TEXT), amount(150), select("I"), reference("E1"),
        {GROUP_CREDIT_DESCRIPTION, EDIT_BACK, [](PaymentEntry& e) {
             EXPECT_EQ(e.discount_available, 2);
             EXPECT_STREQ(e.extra, "") << "the extra value of an item matched by its reference";
         }},
        reference("ZZZ"),
        expect(GROUP_CREDIT_DESCRIPTION, [](PaymentEntry& e) {
            EXPECT_EQ(e.discount_available, 0);
            // The offer still stands on the screen: none, dated 00/00/00.
            ASSERT_FALSE(g_offers.empty());
            // A -1 here would mean that the offer had been blanked.
            EXPECT_EQ(g_offers.back(), 0);
        }),
        {GROUP_APPLIED, EDIT_BACK, [](PaymentEntry& e) {
             // Without a charge item even the 150 of the payment is not proposed as the amount
             // applied.
             EXPECT_EQ(e.applied, 0);
             EXPECT_EQ(e.discount, 0);
             EXPECT_EQ(e.total, 0);
             EXPECT_EQ(e.receipt.charge_item, 0);
         }},
        back(GROUP_CREDIT_DESCRIPTION), back(GROUP_CREDIT_REFERENCE),
        // Picked by its row, the item gives its extra value too.
        select("1"),
        expect(GROUP_CREDIT_DESCRIPTION, [](PaymentEntry& e) { EXPECT_EQ(std::string(e.extra).find("ITEM DETAIL"), 0u); }),
        back(GROUP_APPLIED), back(GROUP_CREDIT_DESCRIPTION), back(GROUP_ITEM_SELECTION), back(GROUP_PAYMENT_AMOUNT),
        back(GROUP_CHECK_TEXT), back(GROUP_PAYMENT_TYPE), back(GROUP_KEY_FIRST)};
    // The empty list of answers makes any confirmation fail the test, so nothing may be posted and
    // the balance stays at 100.
    EXPECT_EQ(run(script, {}, 0), 0);
    EXPECT_EQ(station_->messages, std::vector<int16_t>{});
    EXPECT_NEAR(station_->number(CUSTOMER_FILE, CORBIN, CU_BALANCE), 100, 0.001);
}

TEST_F(PaymentEntryTest, ADepositRefusesTypesEightAndNineAndPostsTheCashOnly) {
    // Record 0 of the open-item file holds the total; it is read before the deposit, to compare
    // with afterwards.
    const double total = station_->number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL);
    // Type 7 goes to the amount without asking for a check text, and the confirmation follows the
    // applied amount at once, with no discount or total asked.
    const std::vector<Action> script = {
        customer("000100"), type("8"), type("9"), type("7"), amount(40), select("A"), accept(GROUP_CREDIT_REFERENCE),
        accept(GROUP_CREDIT_DESCRIPTION),
        expect(GROUP_APPLIED, [](PaymentEntry& e) { EXPECT_EQ(e.applied, 40); }),
        back(GROUP_PAYMENT_TYPE), back(GROUP_KEY_FIRST)};
    EXPECT_EQ(run(script, {true}, 2), 0);
    EXPECT_EQ(station_->messages, std::vector<int16_t>(2, MSG_INVALID_ENTRY));
    EXPECT_EQ(station_->number(CUSTOMER_FILE, ABBOTT, CU_BALANCE), 0);
    EXPECT_EQ(station_->number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL), total);
    bool deposit = false;
    // A deposit changes neither balance nor total, so the item itself is looked for, by its kind,
    // to show that something was posted.
    for (int32_t i : station_->records(OPEN_ITEM_FILE)) deposit |= station_->number(OPEN_ITEM_FILE, i, OI_KIND) == double{KIND_DEPOSIT_ACCOUNT};
    EXPECT_TRUE(deposit);
}

// The invoice is row 1 and the payment on account row 2, both of 30, so the whole credit can be
// moved to a reference and leaves its source empty.
TEST_F(PaymentEntryTest, ReapplyRefusesWhatCannotGiveOrTakeTheCredit) {
    invoice(*station_, ABBOTT, "I1", "03.01.26", 30);
    ReceiptContext paid = payment(*station_, ABBOTT, "03.05.26", 30);
    on_account(paid);
    ASSERT_EQ(post(paid), 0);
    station_->clear_messages();
    const std::vector<Action> script = {
        customer("000100"), source("1"),  // an invoice gives no credit
        source("2"), target("I"), accept(GROUP_TARGET_REFERENCE),  // a blank reference
        text(GROUP_TARGET_REFERENCE, [](PaymentEntry& e) { return e.target_reference; }, "I1"), accept(GROUP_REAPPLY_DESCRIPTION),
        expect(GROUP_REAPPLY_AMOUNT, [](PaymentEntry& e) {
            EXPECT_EQ(e.reapply_amount, 30);
            e.reapply_amount = 31;  // more than the source holds
        }),
        {GROUP_REAPPLY_AMOUNT, 0, [](PaymentEntry& e) { e.reapply_amount = 30; }},
        // The list goes on after the item before the source: the emptied payment has left it,
        // the new credit follows.
        expect(GROUP_SOURCE_SELECTION, [](PaymentEntry& e) {
            // Row 1 would otherwise still be the payment; the item before it, the invoice, is
            // where the list takes up again.
            EXPECT_EQ(e.rows[1], e.reapply.target);
            EXPECT_EQ(e.rows[2], 0);
            std::strcpy(e.source_selection, "");
        }),
        back(GROUP_SOURCE_SELECTION), back(GROUP_KEY_FIRST)};
    EXPECT_EQ(run(script, {true}, 1), 0);
    // Refused are the invoice as source, the blank reference, the amount of 31 and the blank
    // source selection at the end.
    EXPECT_EQ(station_->messages, std::vector<int16_t>(4, MSG_INVALID_ENTRY));
    EXPECT_EQ(station_->number(OPEN_ITEM_FILE, paid.credit_item, OI_BALANCE), 0);
}

}  // namespace
