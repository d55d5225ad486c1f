// One application of a payment (to an open item, or the rest on account) as a step of the
// recovery log (data/step_log.h): its parts, the inputs that let another station finish it,
// and the finisher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "data/step_log.h"
#include "posting/receipt_posting.h"
#include "posting/record_update.h"

// The parts of the step, in the order an application posts them. A part is done once its
// final write is made; a journal record's part has none and is finished by its record.
constexpr uint8_t PAY_PART_CREDIT_ITEM = 1;          // added and linked (final: the customer)
constexpr uint8_t PAY_PART_CASH = 2;                 // the cash transaction added and linked (final: the credit item)
constexpr uint8_t PAY_PART_CASH_JOURNAL = 3;
constexpr uint8_t PAY_PART_DISCOUNT = 4;             // the discount transaction (final: the credit item)
constexpr uint8_t PAY_PART_DISCOUNT_JOURNAL = 5;
constexpr uint8_t PAY_PART_CUSTOMER = 6;             // final: the customer
constexpr uint8_t PAY_PART_TOTAL = 7;                // final: record 0 of the open-item file
constexpr uint8_t PAY_PART_MEMO_ITEM = 8;            // the deposit's memo item (final: the customer)
constexpr uint8_t PAY_PART_DEPOSIT_USE = 9;          // its transaction (final: the memo item)
constexpr uint8_t PAY_PART_DEPOSIT_USE_JOURNAL = 10;
constexpr uint8_t PAY_PART_CARD_ITEM = 11;           // the card receivable (final: the card company)
constexpr uint8_t PAY_PART_CARD_TRANSACTION = 12;    // its transaction added, not linked yet
constexpr uint8_t PAY_PART_CARD_JOURNAL = 13;
constexpr uint8_t PAY_PART_CARD_LINK = 14;           // the transaction linked (final: the card item)
constexpr uint8_t PAY_PART_CARD_TOTAL = 15;          // final: record 0 of the open-item file

// The parts of a transaction of the application, by the modes of ar_add_credit_transaction.
struct ReceiptParts {
    uint8_t add;
    uint8_t link;
    uint8_t journal;
};
constexpr ReceiptParts ar_receipt_parts(int mode) {
    switch (mode) {
        case CREDIT_DEPOSIT_USE: return {PAY_PART_DEPOSIT_USE, PAY_PART_DEPOSIT_USE, PAY_PART_DEPOSIT_USE_JOURNAL};
        case CREDIT_DISCOUNT: return {PAY_PART_DISCOUNT, PAY_PART_DISCOUNT, PAY_PART_DISCOUNT_JOURNAL};
        case CREDIT_CARD: return {PAY_PART_CARD_TRANSACTION, PAY_PART_CARD_LINK, PAY_PART_CARD_JOURNAL};
        default: return {PAY_PART_CASH, PAY_PART_CASH, PAY_PART_CASH_JOURNAL};
    }
}

// The inputs of the application's step into `bytes` (STEP_INPUTS_SIZE); their length.
uint16_t ar_payment_step_inputs(const ReceiptContext& context, uint8_t* bytes);

// A text of a step's inputs in `size` - 1 bytes: its bytes up to its end, the rest zero; and
// read back, terminated, into a buffer of `size`.
void ar_put_step_text(uint8_t* at, const char* text, size_t size);
void ar_get_step_text(char* text, const uint8_t* at, size_t size);
// An item a dead station added, whose link into the owner's chain may be cut anywhere: the
// chain mended when the item is in it, else the item linked; the owner's write (with what
// `also` changes in it) is the part's last.
int16_t ar_relink_item(const CustomerChain& chain, int32_t item, int32_t date, int32_t after, const std::function<void()>& also);

// Finishes a dead station's application with this process's open files.
bool ar_finish_payment_application(const DeadStep& step);
// Makes this process one that can finish the payments' posting steps of dead stations.
void ar_register_payment_finishers();
