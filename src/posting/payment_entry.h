// Program 18, Post Payments: a payment or deposit entered once as a total and applied piece
// by piece to the customer's open items, each application posted at once; and Reapply,
// which moves credit on file from one item to a new one. Both are step machines over the
// groups of the program's screen format; what they ask of the screen goes through
// PaymentScreen, which the program binds to form entry.
#pragma once

#include <cstdint>

#include "posting/customer_lookup.h"
#include "posting/reapply_posting.h"
#include "posting/receipt_posting.h"

// Groups (sections) of the screen format of program 18.
constexpr int16_t GROUP_PAYMENT_CUSTOMER = 5;
constexpr int16_t SCREEN_PAYMENT_LABELS = 6;   // the texts of a payment's groups
constexpr int16_t SCREEN_REAPPLY_LABELS = 7;   // the texts of a reapplication's groups
constexpr int16_t SCREEN_PAYMENT_HINTS = 8;    // what the payment types and choices mean
constexpr int16_t SCREEN_REAPPLY_HINTS = 9;    // what a reapplication's choices mean
constexpr int16_t GROUP_CHECK_TEXT = 10;       // asked for payment type 1
constexpr int16_t GROUP_CARD_TEXT = 11;        // types 2-6
constexpr int16_t GROUP_DEPOSIT_TEXT = 12;     // type 9: the deposit used
constexpr int16_t GROUP_PAYMENT_TYPE = 13;
constexpr int16_t GROUP_PAYMENT_AMOUNT = 14;   // amount and date
constexpr int16_t GROUP_REMAINING = 15;
constexpr int16_t GROUP_ITEM_SELECTION = 16;
constexpr int16_t GROUP_CREDIT_REFERENCE = 17;
constexpr int16_t GROUP_CREDIT_DESCRIPTION = 18;  // description and extra value
constexpr int16_t GROUP_APPLIED = 19;
constexpr int16_t GROUP_DISCOUNT = 20;
constexpr int16_t GROUP_TOTAL_CREDIT = 21;
constexpr int16_t GROUP_ITEM_ROW = 22;         // rows 1-9 of the item list
constexpr int16_t GROUP_SOURCE_SELECTION = 23;
constexpr int16_t GROUP_SOURCE_REFERENCE = 24;
constexpr int16_t GROUP_SOURCE = 25;
constexpr int16_t GROUP_TARGET_SELECTION = 26;
constexpr int16_t GROUP_TARGET_REFERENCE = 27;
constexpr int16_t GROUP_REAPPLY_DESCRIPTION = 28;
constexpr int16_t GROUP_REAPPLY_AMOUNT = 29;
constexpr int16_t GROUP_DISCOUNT_OFFER = 30;   // discount available and its date

constexpr int LIST_ROWS = 9;
constexpr int PAYMENT_KEY_BUFFER_SIZE = 40;

// Modes of ar_show_item_list.
enum class ListMode : uint8_t { PAYMENTS, REAPPLY, AFTER_APPLICATION };

struct PaymentEntry {
    ReceiptContext receipt;
    ReapplyContext reapply;
    int16_t index[KEY_SELECTORS] = {-1, -1, -1};
    int16_t key_selector = 1;
    uint8_t key_buffers[KEY_SELECTORS][PAYMENT_KEY_BUFFER_SIZE] = {};
    char key_entry[PAYMENT_KEY_BUFFER_SIZE + 1] = "";
    int32_t picked_record = 0;
    char discount_base = 'Y';     // CustomerFile header field 222
    int32_t today = 0;
    int32_t rows[LIST_ROWS + 1] = {};  // rows 1-9; row 9 marks where the next page starts
    uint8_t last_kind = 0;        // the kind of the previous application of this run

    // Values of the groups.
    char type_text[2] = "1";
    double amount = 0;
    double date = 0;              // a day number: a date value field holds it as a double
    double remaining = 0;
    char selection[2] = "";
    char reference[REFERENCE_SIZE] = "";
    char description[DESCRIPTION_SIZE] = "";
    char extra[DETAIL_SIZE] = "";
    char check_text[DETAIL_SIZE] = "";
    char card_text[DETAIL_SIZE] = "";
    char deposit_text[REFERENCE_SIZE] = "";
    double applied = 0;
    double discount = 0;
    double total = 0;
    double discount_available = 0;
    double discount_date = 0;
    char row_kind[4] = "";
    char source_selection[2] = "";
    char source_reference[REFERENCE_SIZE] = "";
    char target_selection[2] = "";
    char target_reference[REFERENCE_SIZE] = "";
    char reapply_description[DESCRIPTION_SIZE] = "";
    double reapply_amount = 0;
};

// What the step machines ask of the screen. edit returns 0 when the group was accepted,
// EDIT_BACK when the operator backed out of it, KEY_SWITCH from a key group. confirm asks
// "ARE YOU SURE" and is true for Y.
struct PaymentScreen {
    int16_t (*edit)(PaymentEntry& entry, int16_t group);
    void (*show)(PaymentEntry& entry, int16_t group, int16_t row);
    void (*blank)(PaymentEntry& entry, int16_t group, int16_t row);
    void (*draw)(int16_t screen);
    bool (*confirm)();
};

// The step machine of Payments (deposit mode off) and Deposit (on), until the operator backs
// out of the customer look-up or a posting stops for a full file. 0 or that error.
int16_t ar_receive(PaymentEntry& entry, const PaymentScreen& screen, bool deposit_mode);
// The step machine of Reapply.
int16_t ar_reapply(PaymentEntry& entry, const PaymentScreen& screen);
// Fills rows 1-9 from the customer's chain, after the item in row 9 (from the head when row
// 9 is empty or the chain ends there) and shows them; after an application the item `keep`
// is put in a row when the page does not hold it.
void ar_show_item_list(PaymentEntry& entry, const PaymentScreen& screen, ListMode mode, int32_t keep = 0);
// The look-up with program 18's key buffers, the record read waiting for it.
int16_t ar_select_payment_customer(PaymentEntry& entry, const PaymentScreen& screen);
