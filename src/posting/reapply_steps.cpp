// The step machine of Reapply: the customer, the source of the credit (a row, "A" the
// payment on account, "I" by reference), the target (a row lends its reference and
// description, "A" on account, "I" a reference typed), the description and the amount,
// confirmed and posted at once.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "base/number.h"
#include "data/field.h"
#include "data/record.h"
#include "menu/message.h"
#include "posting/payment_entry.h"
#include "posting/record_update.h"
#include "screen/editor.h"
#include "sys/messages.h"

namespace {

// Drives the reapply screen as a loop over steps: each step method edits one group and returns the
// step to run next, with Back returning an earlier one. Typed values stay in the shared
// PaymentEntry until the operator confirms; the target, description and amount are then copied
// into its ReapplyContext and posted. Items are read into the open-item file's one record buffer,
// so a field belongs to whichever item was read last. A successful post returns to the source
// prompt with the same customer, while a failed one ends the loop with its code.
enum class Step { CUSTOMER, SOURCE, SOURCE_REFERENCE, TARGET, TARGET_REFERENCE, DESCRIPTION, AMOUNT, CONFIRM, MENU };

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Cuts trailing spaces in place and leaves leading ones, so " 12  " becomes " 12".
void trim(char* text) {
    for (size_t n = std::strlen(text); n > 0 && text[n - 1] == ' '; --n) text[n - 1] = '\0';
}

class Reapply {
public:
    Reapply(PaymentEntry& entry, const PaymentScreen& screen) : e_(entry), a_(entry.reapply), s_(screen) {}
    int16_t run();

private:
    Step customer();
    Step source();
    Step source_reference();
    Step target();
    Step target_reference();
    Step description();
    Step amount();
    Step confirm();

    void show(int16_t group) { s_.show(e_, group, 0); }
    void blank_groups() {
        for (int16_t group = GROUP_SOURCE_SELECTION; group <= GROUP_REAPPLY_AMOUNT; ++group) s_.blank(e_, group, 0);
    }
    void invalid() { ut_msg_show(LOC_REAPPLY, MSG_INVALID_ENTRY); }
    int16_t items() const { return a_.files.open_item; }
    // The parameter is a copy, so handing its address to the record access cannot change the
    // caller's item number.
    bool read_item(int32_t item) const { return ut_rec_access(SECTION_DATA, &item, items(), REC_READ_WAIT) == 0; }
    // Reads the source again on each call, which replaces the item in the buffer. The sign is
    // dropped, so a balance of -50.00 gives 50.00; a failed read gives 0, and amount() then
    // accepts nothing.
    double source_balance() {
        double balance = read_item(a_.source) ? std::fabs(ar_get_double(OI_BALANCE, items())) : 0;
        ut_num_round(&balance, a_.amount_decimals, NUM_ROUND_NEAREST);
        return balance;
    }
    Step take_source(int32_t item);

    PaymentEntry& e_;
    ReapplyContext& a_;
    const PaymentScreen& s_;
    // Tells where Back from the target and a refused source lead: the row prompt or the reference
    // prompt.
    bool source_by_row_ = false;
    bool target_by_row_ = false;
    // The result of run(): 0 when the operator backs out at the customer, otherwise the code that
    // ended the selection or the posting.
    int16_t stop_ = 0;
};

int16_t Reapply::run() {
    std::memset(e_.key_buffers, 0, sizeof e_.key_buffers);
    s_.draw(SCREEN_REAPPLY_LABELS);
    s_.draw(SCREEN_REAPPLY_HINTS);
    Step step = Step::CUSTOMER;
    while (step != Step::MENU) {
        switch (step) {
            case Step::CUSTOMER: step = customer(); break;
            case Step::SOURCE: step = source(); break;
            case Step::SOURCE_REFERENCE: step = source_reference(); break;
            case Step::TARGET: step = target(); break;
            case Step::TARGET_REFERENCE: step = target_reference(); break;
            case Step::DESCRIPTION: step = description(); break;
            case Step::AMOUNT: step = amount(); break;
            case Step::CONFIRM: step = confirm(); break;
            case Step::MENU: break;
        }
    }
    s_.blank(e_, SCREEN_REAPPLY_LABELS, 0);
    s_.blank(e_, SCREEN_REAPPLY_HINTS, 0);
    return stop_;
}

Step Reapply::customer() {
    const int16_t selected = ar_select_payment_customer(e_, s_);
    if (selected != 0) {
        s_.blank(e_, GROUP_PAYMENT_CUSTOMER, 0);
        // Backing out is an ordinary end and leaves stop_ at 0; another non-zero code is handed to
        // the caller.
        if (selected != EDIT_BACK) stop_ = selected;
        return Step::MENU;
    }
    // A zero marks an empty row, which source() and target() refuse, so no row of the previous
    // customer can still be picked.
    std::fill(std::begin(e_.rows), std::end(e_.rows), 0);
    ar_show_item_list(e_, s_, ListMode::REAPPLY);
    return Step::SOURCE;
}

Step Reapply::take_source(int32_t item) {
    if (!ar_take_reapply_source(a_, item)) {
        invalid();
        return source_by_row_ ? Step::SOURCE : Step::SOURCE_REFERENCE;
    }
    // The reference comes from the item buffer, so the source has to be the item in it at this
    // point.
    ut_fld_get(SECTION_DATA, OI_REFERENCE, e_.source_reference, items());
    show(GROUP_SOURCE_REFERENCE);
    show(GROUP_SOURCE);
    return Step::TARGET;
}

Step Reapply::source() {
    e_.source_selection[0] = '\0';
    if (s_.edit(e_, GROUP_SOURCE_SELECTION) == EDIT_BACK) {
        blank_groups();
        std::fill(std::begin(e_.rows), std::end(e_.rows), 0);
        for (int16_t row = 1; row <= LIST_ROWS; ++row) s_.blank(e_, GROUP_ITEM_ROW, row);
        // Going back gives up the customer's lock, since customer() selects one afresh.
        ut_rec_unlock(a_.customer, a_.files.customer);
        return Step::CUSTOMER;
    }
    const char typed = upper(e_.source_selection[0]);
    // Cleared before the choices branch, so a source found by reference returns to the reference
    // prompt when it is refused.
    source_by_row_ = false;
    if (typed == 'R') {
        ar_show_item_list(e_, s_, ListMode::REAPPLY);
        return Step::SOURCE;
    }
    if (typed == 'A' || typed == 'I') {
        ar_copy_text(e_.source_reference, sizeof e_.source_reference, typed == 'A' ? PAYMENT_REFERENCE : "");
        return Step::SOURCE_REFERENCE;
    }
    // A digit gives its row, '3' giving 3; an empty entry gives -48 and fails the range test.
    const int row = typed - '0';
    if (row < 1 || row > LIST_ROWS || e_.rows[row] == 0) {
        invalid();
        return Step::SOURCE;
    }
    // Set before take_source, which reads it to choose the prompt to return to on refusal.
    source_by_row_ = true;
    return take_source(e_.rows[row]);
}

Step Reapply::source_reference() {
    show(GROUP_SOURCE_REFERENCE);
    if (s_.edit(e_, GROUP_SOURCE_REFERENCE) == EDIT_BACK) return Step::SOURCE;
    char wanted[REFERENCE_SIZE];
    // Works on a copy, so trimming leaves the text shown on the screen as it was typed.
    ar_copy_text(wanted, sizeof wanted, e_.source_reference);
    trim(wanted);
    if (wanted[std::strspn(wanted, " ")] == '\0') {
        invalid();
        return Step::SOURCE_REFERENCE;
    }
    // The first item of that reference that can give credit, from the head of the chain.
    const int16_t customers = a_.files.customer;
    ChainWalk walk;
    int32_t customer = a_.customer;
    int32_t member = ut_rec_access(SECTION_DATA, &customer, customers, REC_READ_WAIT) == 0 ? ar_get_long(CU_FIRST_ITEM, customers) : 0;
    while (member > 0 && walk.goes_on(member)) {
        if (!read_item(member)) break;
        char stored[REFERENCE_SIZE] = "";
        ut_fld_get(SECTION_DATA, OI_REFERENCE, stored, items());
        trim(stored);
        // A payment kind qualifies whatever its balance; another kind needs a balance below zero,
        // such as -20.00.
        const bool gives_credit = is_payment_kind(ar_get_byte(OI_KIND, items())) || ar_get_double(OI_BALANCE, items()) < 0;
        // The first match decides: if take_source refuses it, later items with the same reference
        // are not tried.
        if (gives_credit && std::strcmp(stored, wanted) == 0) return take_source(member);
        member = ar_get_long(CHAIN_NEXT, items());
    }
    // An unreadable record, a walk that is stopped and a chain without a match all end here.
    invalid();
    return Step::SOURCE_REFERENCE;
}

Step Reapply::target() {
    // Starts again from the context's description, so one lent by an earlier row choice does not
    // stay when another target is chosen.
    ar_copy_text(e_.reapply_description, sizeof e_.reapply_description, a_.description);
    e_.target_selection[0] = '\0';
    if (s_.edit(e_, GROUP_TARGET_SELECTION) == EDIT_BACK) return source_by_row_ ? Step::SOURCE : Step::SOURCE_REFERENCE;
    const char typed = upper(e_.target_selection[0]);
    target_by_row_ = false;
    if (typed == 'R') {
        ar_show_item_list(e_, s_, ListMode::REAPPLY);
        return Step::TARGET;
    }
    if (typed == 'A') {
        // A source with debit_balanced set cannot go on account; the row test below refuses
        // payment kinds for the same source.
        if (a_.debit_balanced) {
            ut_msg_show(LOC_REAPPLY, MSG_DEBIT_ON_ACCOUNT);
            return Step::TARGET;
        }
        ar_copy_text(e_.target_reference, sizeof e_.target_reference, PAYMENT_REFERENCE);
        return Step::TARGET_REFERENCE;
    }
    if (typed == 'I') {
        e_.target_reference[0] = '\0';
        return Step::TARGET_REFERENCE;
    }
    const int row = typed - '0';
    // The order matters: the range is checked before the array is indexed, and the item is read
    // last so that the kind tested next is that of the chosen row.
    if (row < 1 || row > LIST_ROWS || e_.rows[row] == 0 || !read_item(e_.rows[row]) ||
        (a_.debit_balanced && is_payment_kind(ar_get_byte(OI_KIND, items())))) {
        invalid();
        return Step::TARGET;
    }
    // A target chosen by row lends its reference and description; the credit lands on a new item.
    ut_fld_get(SECTION_DATA, OI_REFERENCE, e_.target_reference, items());
    ut_fld_get(SECTION_DATA, OI_DESCRIPTION, e_.reapply_description, items());
    show(GROUP_TARGET_REFERENCE);
    target_by_row_ = true;
    return Step::DESCRIPTION;
}

Step Reapply::target_reference() {
    show(GROUP_TARGET_REFERENCE);
    if (s_.edit(e_, GROUP_TARGET_REFERENCE) == EDIT_BACK) return Step::TARGET;
    // strspn skips leading spaces; landing on the terminator means that the reference is empty or
    // blank.
    if (e_.target_reference[std::strspn(e_.target_reference, " ")] == '\0') {
        invalid();
        return Step::TARGET_REFERENCE;
    }
    return Step::DESCRIPTION;
}

Step Reapply::description() {
    show(GROUP_REAPPLY_DESCRIPTION);
    if (s_.edit(e_, GROUP_REAPPLY_DESCRIPTION) == EDIT_BACK) return target_by_row_ ? Step::TARGET : Step::TARGET_REFERENCE;
    // Offers the whole balance each time the description is accepted, replacing an amount typed
    // earlier.
    e_.reapply_amount = source_balance();
    return Step::AMOUNT;
}

Step Reapply::amount() {
    show(GROUP_REAPPLY_AMOUNT);
    if (s_.edit(e_, GROUP_REAPPLY_AMOUNT) == EDIT_BACK) return Step::DESCRIPTION;
    // Rounded before the tests, so that with two decimals 0.004 becomes 0 and is refused. Either
    // sign is accepted: -25.00 is tested, and later posted, as 25.00.
    ut_num_round(&e_.reapply_amount, a_.amount_decimals, NUM_ROUND_NEAREST);
    // Nothing to move would leave an empty item behind.
    if (std::fabs(e_.reapply_amount) > source_balance() || e_.reapply_amount == 0) {
        invalid();
        return Step::AMOUNT;
    }
    return Step::CONFIRM;
}

// Copies the entry into the context once the operator agrees, so declining returns to the amount
// with the context's target and description untouched.
Step Reapply::confirm() {
    if (!s_.confirm()) return Step::AMOUNT;
    ar_copy_text(a_.target_reference, sizeof a_.target_reference, e_.target_reference);
    ar_copy_text(a_.description, sizeof a_.description, e_.reapply_description);
    a_.amount = std::fabs(e_.reapply_amount);
    const int16_t result = ar_post_reapply(a_);
    if (result != 0) {
        blank_groups();
        for (int16_t row = 1; row <= LIST_ROWS; ++row) s_.blank(e_, GROUP_ITEM_ROW, row);
        s_.blank(e_, GROUP_PAYMENT_CUSTOMER, 0);
        // A failed post ends the whole screen, so the customer's lock is released here; after a
        // successful one the customer is kept for the next reapplication.
        ut_rec_unlock(a_.customer, a_.files.customer);
        stop_ = result;
        return Step::MENU;
    }
    // Read after the post, so this is the source's previous link as the posting left it, or 0 if
    // the source cannot be read. It has to be set before the list is shown again.
    e_.rows[LIST_ROWS] = read_item(a_.source) ? ar_get_long(CHAIN_PREVIOUS, items()) : 0;
    ar_show_item_list(e_, s_, ListMode::REAPPLY);
    blank_groups();
    return Step::SOURCE;
}

}  // namespace

// The step flags live in the local object and start afresh on each call; what was typed lives in
// the entry.
int16_t ar_reapply(PaymentEntry& entry, const PaymentScreen& screen) {
    Reapply reapply(entry, screen);
    return reapply.run();
}
