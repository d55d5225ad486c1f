// The step machine of Payments and Deposit: the customer, the payment (type, its detail,
// amount and date), then one application after another until the payment is used up - the
// item it pays (a row, "A" on account, "I" by reference), the discount offered, the applied
// amount, discount and total credit, confirmed and posted at once.
#include <algorithm>
#include <cstdio>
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

// Each step is handled by a method that returns the step to go to next, forward or back; MENU has
// no method and ends the loop in run().
enum class Step {
    CUSTOMER,      // 1
    TYPE,          // 2
    CHECK_TEXT,    // 3
    CARD_TEXT,     // 4
    DEPOSIT_TEXT,  // 5
    AMOUNT,        // 6
    SELECTION,     // 7
    REFERENCE,     // 8
    OFFER,         // 9
    APPLIED,       // 10
    DISCOUNT,      // 11
    TOTAL,         // 12
    CONFIRM,       // 13 and the posting
    MENU,
};

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// An empty text counts as blank too: strspn then gives 0 and the character there is the
// terminator.
bool is_blank(const char* text) { return text[std::strspn(text, " ")] == '\0'; }

// Holds what must outlast a single step. Typed values live in the entry and reach the receipt
// context only when a step or post() copies them, so a field edited and then backed out of does
// not reach the files. The customer's lock is given up when type() backs out or when a posting
// fails.
class Receive {
public:
    Receive(PaymentEntry& entry, const PaymentScreen& screen, bool deposit_mode)
        : e_(entry), r_(entry.receipt), s_(screen), deposit_(deposit_mode) {}
    int16_t run();

private:
    Step customer();
    Step type();
    Step detail(int16_t group, char* text);
    Step deposit_text();
    Step amount();
    Step selection();
    Step reference();
    Step offer();
    Step applied();
    Step discount();
    Step total();
    Step confirm();
    Step post();

    int16_t edit(int16_t group) { return s_.edit(e_, group); }
    void show(int16_t group) { s_.show(e_, group, 0); }
    void blank(int16_t group) { s_.blank(e_, group, 0); }
    void blank_groups(int16_t from, int16_t to) {
        for (int16_t group = from; group <= to; ++group) blank(group);
    }
    // The row numbers are cleared with the screen lines, so a digit typed later cannot pick an
    // item that is no longer shown.
    void blank_list() {
        std::fill(std::begin(e_.rows), std::end(e_.rows), 0);
        for (int16_t row = 1; row <= LIST_ROWS; ++row) s_.blank(e_, GROUP_ITEM_ROW, row);
    }
    void blank_payment() {
        blank_groups(GROUP_CHECK_TEXT, GROUP_TOTAL_CREDIT);
        blank(GROUP_DISCOUNT_OFFER);
    }
    void invalid() { ut_msg_show(LOC_RECEIVE, MSG_INVALID_ENTRY); }
    void round(double& value) const { ut_num_round(&value, r_.amount_decimals, NUM_ROUND_NEAREST); }
    // The item becomes the charge item; its reference is taken over.
    void take_charge(int32_t item) {
        ar_take_charge_item(r_, item, e_.discount_base);
        ar_copy_text(e_.reference, sizeof e_.reference, r_.reference);
    }

    PaymentEntry& e_;
    // This is the context inside e_, not a copy, so what the steps set here is also seen by the
    // screen functions that are given the entry.
    ReceiptContext& r_;
    const PaymentScreen& s_;
    bool deposit_;
    // Set by "A" in selection() and read by offer(), where it decides how the amounts are preset.
    bool on_account_ = false;
    // Remembers how the item was chosen, so that backing out of the offer returns to the list or
    // to the typed reference.
    bool by_row_ = false;
    // What run() returns: 0 after a normal way back to the menu, otherwise the result that ended
    // the look-up or the posting.
    int16_t stop_ = 0;
};

int16_t Receive::run() {
    std::memset(e_.key_buffers, 0, sizeof e_.key_buffers);
    // The mode goes into the context as well, because the posting sees only the context and not
    // this object.
    r_.deposit_mode = deposit_;
    s_.draw(SCREEN_PAYMENT_LABELS);
    s_.draw(SCREEN_PAYMENT_HINTS);
    Step step = Step::CUSTOMER;
    while (step != Step::MENU) {
        switch (step) {
            case Step::CUSTOMER: step = customer(); break;
            case Step::TYPE: step = type(); break;
            case Step::CHECK_TEXT: step = detail(GROUP_CHECK_TEXT, e_.check_text); break;
            case Step::CARD_TEXT: step = detail(GROUP_CARD_TEXT, e_.card_text); break;
            case Step::DEPOSIT_TEXT: step = deposit_text(); break;
            case Step::AMOUNT: step = amount(); break;
            case Step::SELECTION: step = selection(); break;
            case Step::REFERENCE: step = reference(); break;
            case Step::OFFER: step = offer(); break;
            case Step::APPLIED: step = applied(); break;
            case Step::DISCOUNT: step = discount(); break;
            case Step::TOTAL: step = total(); break;
            case Step::CONFIRM: step = confirm(); break;
            case Step::MENU: break;
        }
    }
    s_.blank(e_, SCREEN_PAYMENT_LABELS, 0);
    s_.blank(e_, SCREEN_PAYMENT_HINTS, 0);
    return stop_;
}

Step Receive::customer() {
    const int16_t selected = ar_select_payment_customer(e_, s_);
    if (selected != 0) {
        blank(GROUP_PAYMENT_CUSTOMER);
        // Backing out of the look-up is a normal end and leaves 0; other nonzero results are
        // passed on to the caller.
        if (selected != EDIT_BACK) stop_ = selected;
        return Step::MENU;
    }
    std::fill(std::begin(e_.rows), std::end(e_.rows), 0);
    ar_show_item_list(e_, s_, ListMode::PAYMENTS);
    // Check is the preset type; the two bytes copied are the digit and its terminator.
    std::memcpy(e_.type_text, "1", 2);
    return Step::TYPE;
}

Step Receive::type() {
    show(GROUP_PAYMENT_TYPE);
    if (edit(GROUP_PAYMENT_TYPE) == EDIT_BACK) {
        blank_payment();
        blank_list();
        // Leaving the customer releases the record, so other stations can work with it while the
        // next one is chosen.
        ut_rec_unlock(r_.customer, r_.files.customer);
        return Step::CUSTOMER;
    }
    const char typed = upper(e_.type_text[0]);
    if (typed == 'R') {
        ar_show_item_list(e_, s_, ListMode::PAYMENTS);
        return Step::TYPE;
    }
    // Deposit mode refuses 8 and 9 as well, so a deposit cannot be paid out of another deposit.
    if (typed < '1' || typed > '9' || (deposit_ && (typed == '8' || typed == '9'))) {
        invalid();
        return Step::TYPE;
    }
    r_.payment_type = static_cast<uint8_t>(typed - '0');
    r_.credit_item = 0;
    // A new type starts a new payment: the amount is zeroed, the date goes back to today and the
    // detail lines of the former type are blanked.
    e_.amount = 0;
    e_.date = e_.today;
    blank_groups(GROUP_CHECK_TEXT, GROUP_DEPOSIT_TEXT);
    if (r_.payment_type == PAYMENT_CHECK) return Step::CHECK_TEXT;
    if (is_card_payment(r_.payment_type)) return Step::CARD_TEXT;
    if (r_.payment_type == PAYMENT_FROM_DEPOSIT) return Step::DEPOSIT_TEXT;
    return Step::AMOUNT;
}

Step Receive::detail(int16_t group, char* text) {
    // The text is emptied on each entry, also when the user backs up from the amount, so the
    // detail of an earlier payment cannot stay with this one.
    text[0] = '\0';
    s_.draw(group);
    show(group);
    return edit(group) == EDIT_BACK ? Step::TYPE : Step::AMOUNT;
}

Step Receive::deposit_text() {
    ar_copy_text(e_.deposit_text, sizeof e_.deposit_text, DEPOSIT_REFERENCE);
    s_.draw(GROUP_DEPOSIT_TEXT);
    show(GROUP_DEPOSIT_TEXT);
    return edit(GROUP_DEPOSIT_TEXT) == EDIT_BACK ? Step::TYPE : Step::AMOUNT;
}

Step Receive::amount() {
    show(GROUP_PAYMENT_AMOUNT);
    if (edit(GROUP_PAYMENT_AMOUNT) == EDIT_BACK) {
        // Back leads to the detail step this type came through; cash and other payments have none
        // and return to the type.
        if (r_.payment_type == PAYMENT_FROM_DEPOSIT) return Step::DEPOSIT_TEXT;
        if (r_.payment_type == PAYMENT_CHECK) return Step::CHECK_TEXT;
        if (is_card_payment(r_.payment_type)) return Step::CARD_TEXT;
        return Step::TYPE;
    }
    // Rounded before it is copied to the remaining amount, so the applications are measured
    // against an amount the files can hold.
    round(e_.amount);
    r_.payment_date = static_cast<int32_t>(e_.date);
    e_.remaining = e_.amount;
    show(GROUP_REMAINING);
    e_.description[0] = '\0';
    e_.extra[0] = '\0';
    // Money out of a deposit gets its description preset from the kind of the last application
    // posted, which post() keeps: "Deposit Used As ROA" after a payment on account, "Deposit Used
    // As ROI" otherwise.
    if (r_.payment_type == PAYMENT_FROM_DEPOSIT)
        std::snprintf(e_.description, sizeof e_.description, "Deposit Used As %s",
                      e_.last_kind == KIND_PAYMENT_ACCOUNT ? "ROA" : "ROI");
    return Step::SELECTION;
}

Step Receive::selection() {
    e_.selection[0] = '\0';
    if (edit(GROUP_ITEM_SELECTION) == EDIT_BACK) return Step::AMOUNT;
    const char typed = upper(e_.selection[0]);
    // All traces of the former choice are dropped before the new one is looked at; a charge item
    // left over would otherwise give its discount and balance to a credit on account.
    by_row_ = false;
    on_account_ = false;
    r_.charge_item = 0;
    r_.partly_paid = false;
    if (typed == 'R') {
        ar_show_item_list(e_, s_, ListMode::PAYMENTS);
        return Step::SELECTION;
    }
    if (typed == 'A') {
        on_account_ = true;
        ar_copy_text(e_.reference, sizeof e_.reference, deposit_ ? DEPOSIT_REFERENCE : PAYMENT_REFERENCE);
        return Step::REFERENCE;
    }
    if (typed == 'I') {
        e_.reference[0] = '\0';
        return Step::REFERENCE;
    }
    // Any other character falls outside 1 to LIST_ROWS, for example a blank gives 32 - 48 = -16.
    // The range is tested before the row is looked up, which keeps the index inside the array.
    const int row = typed - '0';
    if (row < 1 || row > LIST_ROWS || e_.rows[row] == 0) {
        invalid();
        return Step::SELECTION;
    }
    const int16_t items = r_.files.open_item;
    int32_t item = e_.rows[row];
    if (ut_rec_access(SECTION_DATA, &item, items, REC_READ_WAIT) != 0) return Step::SELECTION;
    const uint8_t kind = ar_get_byte(OI_KIND, items);
    // Items of these kinds are credits themselves, deposits and payments, and cannot be picked as
    // the charge to pay. The range test relies on the numbering of the kinds.
    if (kind >= KIND_DEPOSIT_ACCOUNT && kind <= KIND_PAYMENT_INVOICE) {
        invalid();
        return Step::SELECTION;
    }
    take_charge(item);
    ar_copy_text(e_.extra, sizeof e_.extra, r_.extra);  // only an item picked by its row gives it
    r_.kind = deposit_ ? KIND_DEPOSIT_INVOICE : KIND_PAYMENT_INVOICE;
    by_row_ = true;
    show(GROUP_CREDIT_REFERENCE);
    return Step::OFFER;
}

Step Receive::reference() {
    show(GROUP_CREDIT_REFERENCE);
    if (edit(GROUP_CREDIT_REFERENCE) == EDIT_BACK) return Step::SELECTION;
    if (is_blank(e_.reference)) {
        invalid();
        return Step::REFERENCE;
    }
    // Typed again after backing up from the offer, the reference stands on its own: an item
    // the last one matched would otherwise still earn the discount and set the amounts.
    r_.charge_item = 0;
    r_.partly_paid = false;
    r_.kind = ar_credit_kind(deposit_, e_.reference);
    // Credits on account have no item to look for, so the search is only made for the two invoice
    // kinds.
    if (r_.kind != KIND_DEPOSIT_INVOICE && r_.kind != KIND_PAYMENT_INVOICE) return Step::OFFER;
    // The item of that reference, searched from the head of the customer's chain.
    const int16_t items = r_.files.open_item;
    const int16_t customers = r_.files.customer;
    ChainWalk walk;
    int32_t customer = r_.customer;
    // If the customer cannot be read the member is 0, the loop does not start, and the reference
    // is treated as one that matches no item.
    int32_t member = ut_rec_access(SECTION_DATA, &customer, customers, REC_READ_WAIT) == 0 ? ar_get_long(CU_FIRST_ITEM, customers) : 0;
    char wanted[REFERENCE_SIZE];
    ar_copy_text(wanted, sizeof wanted, e_.reference);
    // Trailing blanks are cut from both sides of the comparison, so "1001" finds a stored "1001
    // ". Leading blanks count.
    for (size_t n = std::strlen(wanted); n > 0 && wanted[n - 1] == ' '; --n) wanted[n - 1] = '\0';
    while (member > 0 && walk.goes_on(member)) {
        int32_t item = member;
        if (ut_rec_access(SECTION_DATA, &item, items, REC_READ_WAIT) != 0) break;
        char stored[REFERENCE_SIZE] = "";
        ut_fld_get(SECTION_DATA, OI_REFERENCE, stored, items);
        for (size_t n = std::strlen(stored); n > 0 && stored[n - 1] == ' '; --n) stored[n - 1] = '\0';
        // The first match from the head of the chain wins when several items carry the same
        // reference.
        if (std::strcmp(stored, wanted) == 0) {
            take_charge(item);
            show(GROUP_CREDIT_REFERENCE);
            return Step::OFFER;
        }
        // The next member comes from the item still in the buffer, so nothing between the read and
        // this line may read another open item.
        member = ar_get_long(CHAIN_NEXT, items);
    }
    // No item matched: the charge item stays 0 and the credit keeps the typed reference, while the
    // buffer is cleared of the last item the search read.
    ut_fld_clear_section(SECTION_DATA, items);
    return Step::OFFER;
}

Step Receive::offer() {
    // The date must be in the context before ar_offer_discount compares it with the item's
    // discount date.
    r_.payment_date = static_cast<int32_t>(e_.date);
    ar_offer_discount(r_);
    e_.discount_available = r_.discount_available;
    if (r_.kind == KIND_PAYMENT_INVOICE && !r_.partly_paid) {
        // A reference that names no item offers its discount too: none, dated 00/00/00.
        e_.discount_date = 0;
        int32_t item = r_.charge_item;
        if (item != 0 && ut_rec_access(SECTION_DATA, &item, r_.files.open_item, REC_READ_WAIT) == 0)
            e_.discount_date = ar_get_long(OI_DISCOUNT_DATE, r_.files.open_item);
        show(GROUP_DISCOUNT_OFFER);
    } else {
        blank(GROUP_DISCOUNT_OFFER);
    }
    show(GROUP_CREDIT_DESCRIPTION);
    if (edit(GROUP_CREDIT_DESCRIPTION) == EDIT_BACK) return by_row_ ? Step::SELECTION : Step::REFERENCE;
    // The preset is worked out from the remaining amount, so the entry's current figure is handed
    // over first.
    r_.remaining = e_.remaining;
    ar_preset_application(r_, on_account_);
    e_.applied = r_.applied;
    e_.discount = r_.discount;
    e_.total = r_.total;
    for (int16_t group : {GROUP_APPLIED, GROUP_DISCOUNT, GROUP_TOTAL_CREDIT}) show(group);
    return Step::APPLIED;
}

Step Receive::applied() {
    if (edit(GROUP_APPLIED) == EDIT_BACK) return Step::OFFER;
    round(e_.applied);
    // One application cannot take more than is left of the payment, which keeps the remaining
    // amount from falling below zero in confirm().
    if (e_.applied > e_.remaining) {
        invalid();
        return Step::APPLIED;
    }
    // Deposits carry no discount, so the total equals the applied amount and the discount and
    // total steps are skipped.
    if (deposit_) {
        e_.total = e_.applied;
        e_.discount = 0;
        show(GROUP_TOTAL_CREDIT);
        return Step::CONFIRM;
    }
    e_.total = e_.applied + e_.discount;
    round(e_.total);
    show(GROUP_TOTAL_CREDIT);
    return Step::DISCOUNT;
}

Step Receive::discount() {
    if (edit(GROUP_DISCOUNT) == EDIT_BACK) return Step::APPLIED;
    round(e_.discount);
    // Changing the discount moves the total and leaves the cash alone: 95.00 applied with a
    // discount of 5.00 gives a credit of 100.00.
    e_.total = e_.applied + e_.discount;
    round(e_.total);
    show(GROUP_TOTAL_CREDIT);
    return Step::TOTAL;
}

Step Receive::total() {
    if (edit(GROUP_TOTAL_CREDIT) == EDIT_BACK) return Step::DISCOUNT;
    round(e_.total);
    // A total below the applied amount would make the discount negative.
    if (e_.total < e_.applied) {
        invalid();
        return Step::TOTAL;
    }
    // Here the total leads and the discount follows: with 95.00 applied, typing 98.00 makes the
    // discount 3.00.
    e_.discount = e_.total - e_.applied;
    round(e_.discount);
    show(GROUP_DISCOUNT);
    return Step::CONFIRM;
}

Step Receive::confirm() {
    // The remaining amount is reduced before the question, so the user confirms with the new
    // figure in view: 500.00 less 200.00 shows 300.00, and a refusal puts 500.00 back.
    e_.remaining -= e_.applied;
    round(e_.remaining);
    show(GROUP_REMAINING);
    if (!s_.confirm()) {
        e_.remaining += e_.applied;
        round(e_.remaining);
        show(GROUP_REMAINING);
        // A refusal returns to the last field that was open for editing, which for a deposit is
        // the applied amount.
        return deposit_ ? Step::APPLIED : Step::TOTAL;
    }
    return post();
}

Step Receive::post() {
    ar_copy_text(r_.reference, sizeof r_.reference, e_.reference);
    ar_copy_text(r_.description, sizeof r_.description, e_.description);
    ar_copy_text(r_.extra, sizeof r_.extra, e_.extra);
    // The detail is chosen by type, so a check or card text typed for an earlier payment is not
    // stored with a cash payment.
    ar_copy_text(r_.payment_detail, sizeof r_.payment_detail,
                 r_.payment_type == PAYMENT_CHECK ? e_.check_text : is_card_payment(r_.payment_type) ? e_.card_text : "");
    ar_copy_text(r_.deposit_reference, sizeof r_.deposit_reference, e_.deposit_text);
    r_.payment_date = static_cast<int32_t>(e_.date);
    r_.applied = e_.applied;
    r_.discount = e_.discount;
    r_.total = e_.total;
    // Already reduced by confirm(), which covers the subtraction ar_post_receipt leaves to its
    // caller.
    r_.remaining = e_.remaining;
    const int16_t result = ar_post_receipt(r_);
    if (result != 0) {
        // A full file, or a record that could not be added: what was applied before stays.
        blank_payment();
        blank_list();
        blank(GROUP_PAYMENT_CUSTOMER);
        ut_rec_unlock(r_.customer, r_.files.customer);
        stop_ = result;
        return Step::MENU;
    }
    e_.last_kind = r_.kind;
    const int16_t items = r_.files.open_item;
    int32_t charge = r_.charge_item;
    // The posting used the open-item buffer for its own items, so the charge item is read again to
    // get the one before it in the chain; without a charge item, or when the read fails, the slot
    // gets 0.
    e_.rows[LIST_ROWS] = charge != 0 && ut_rec_access(SECTION_DATA, &charge, items, REC_READ_WAIT) == 0 ? ar_get_long(CHAIN_PREVIOUS, items) : 0;
    ar_show_item_list(e_, s_, ListMode::AFTER_APPLICATION, r_.credit_item);
    int32_t customer = r_.customer;
    // Read again before showing, because a card payment leaves the card company's record in the
    // customer buffer.
    ut_rec_access(SECTION_DATA, &customer, r_.files.customer, REC_READ_WAIT);
    show(GROUP_PAYMENT_CUSTOMER);
    blank(GROUP_DISCOUNT_OFFER);
    blank_groups(GROUP_CREDIT_REFERENCE, GROUP_TOTAL_CREDIT);
    // While money is left the same payment goes on to its next item, with its type, detail and
    // amount still on the screen. Once it is used up, the next payment of the same customer starts
    // at the type.
    if (e_.remaining > 0) return Step::SELECTION;
    blank_groups(GROUP_CHECK_TEXT, GROUP_TOTAL_CREDIT);
    return Step::TYPE;
}

}  // namespace

int16_t ar_receive(PaymentEntry& entry, const PaymentScreen& screen, bool deposit_mode) {
    // The object lives for one call, so the choice flags and the stop result start fresh each
    // time; what must last longer is in the entry.
    Receive receive(entry, screen, deposit_mode);
    return receive.run();
}
