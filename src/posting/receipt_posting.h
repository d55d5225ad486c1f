// Posting the money a customer pays: each confirmed application of a payment or deposit
// becomes a credit open item of the customer with its item transactions (the cash, and the
// discount granted), journal records, the customer's balance and the open-item total; a
// payment out of a deposit adds a memo item that uses the deposit up, and a card payment a
// receivable on the card company.
//
// Everything works from a ReceiptContext and the record buffers of the open files, with no
// screen: program 18 fills the context step by step; tests and benchmarks fill it directly.
#pragma once

#include <cstdint>

#include "receivables/invoice_posting.h"
#include "receivables/receivables.h"

// Payment types (group 13). Types 2-6 are the card companies named in the customer file's
// header; 9 pays out of a deposit on file.
constexpr uint8_t PAYMENT_CHECK = 1;
constexpr uint8_t PAYMENT_CARD_FIRST = 2;
constexpr uint8_t PAYMENT_CARD_LAST = 6;
constexpr uint8_t PAYMENT_CASH = 7;
constexpr uint8_t PAYMENT_OTHER = 8;
constexpr uint8_t PAYMENT_FROM_DEPOSIT = 9;

constexpr bool is_card_payment(uint8_t type) { return type >= PAYMENT_CARD_FIRST && type <= PAYMENT_CARD_LAST; }

// Line types of credit transactions.
constexpr uint8_t LINE_DEPOSIT_USE = 9;
constexpr uint8_t LINE_CARD_RECEIVABLE = LINE_FREIGHT;  // 6

// References of credits not given a document's.
inline constexpr const char PAYMENT_REFERENCE[] = " PAYMENT";
inline constexpr const char DEPOSIT_REFERENCE[] = " DEPOSIT";
inline constexpr const char CARD_REFERENCE[] = " CR.CARD";

constexpr int REFERENCE_SIZE = 11;    // 10 characters and the terminator
constexpr int DESCRIPTION_SIZE = 31;  // OpenItemRecord field 80
constexpr int DETAIL_SIZE = 31;       // the texts of groups 10 and 11, the extra value

// What the part of a payment being applied puts into the files.
struct ReceiptContext {
    PostingFiles files;
    int16_t customer_index = -1;  // file 02: the card companies are found by their number
    int16_t class_file = -1;      // file 11 when open; else it is opened for each class fetched
    int16_t amount_decimals = 2;
    bool deposit_mode = false;
    int32_t customer = 0;
    bool customer_held = false;   // the station holds the customer's lock (the look-up's)

    uint8_t payment_type = PAYMENT_CHECK;
    int32_t payment_date = 0;
    double remaining = 0;         // of the payment, not yet applied
    int32_t charge_item = 0;      // the open item paid, or 0
    bool partly_paid = false;     // the charge item's balance differs from its amount
    double amount_due = 0;
    double discount_available = 0;
    uint8_t kind = KIND_PAYMENT_ACCOUNT;  // of the credit item: DOA, DOI, ROA or ROI
    char reference[REFERENCE_SIZE] = "";
    char description[DESCRIPTION_SIZE] = "";
    char extra[DETAIL_SIZE] = "";              // OpenItemRecord field 300 of the credit item
    char payment_detail[DETAIL_SIZE] = "";     // group 10 (type 1) or 11 (types 2-6)
    char deposit_reference[REFERENCE_SIZE] = "";  // group 12 (type 9)
    double applied = 0;
    double discount = 0;
    double total = 0;

    // Taken before the application is posted: the classes of its transactions (by the modes
    // of ar_add_credit_transaction) and, for a card payment, the card company and its fee.
    int16_t classes[4] = {};
    int32_t card_company = 0;
    double card_fee = 0;

    // Records of the last application.
    int32_t credit_item = 0;
    int32_t memo_item = 0;
    int32_t card_item = 0;
    double balance = 0;           // the customer's after the last application
};

// Modes of ar_add_credit_transaction.
constexpr int CREDIT_CASH = 0;
constexpr int CREDIT_DEPOSIT_USE = 1;
constexpr int CREDIT_DISCOUNT = 2;
constexpr int CREDIT_CARD = 3;  // the card receivable's transaction, on the card item

// The charge item chosen (by row or reference), read into the OpenItemFile buffer: the
// context takes its reference, the partly-paid flag and the amount due (the balance, or with
// the discount base "N" on an unpaid item the sum of its merchandise lines).
void ar_take_charge_item(ReceiptContext& context, int32_t item, char discount_base);
// The cash discount offered on the charge item for a payment on the payment date: its
// percent of the amount due while the date is not after the item's discount date; 0 for
// anything but a payment on an unpaid item.
void ar_offer_discount(ReceiptContext& context);
// The application as the entry presets it: applied, discount and total from the remaining
// amount, the balance of the charge item and the discount offered.
void ar_preset_application(ReceiptContext& context, bool on_account);
// The kind of credit a reference typed for "A" or "I" makes.
uint8_t ar_credit_kind(bool deposit_mode, const char* reference);

// Posts the confirmed application of the context in order: room first, then the credit item,
// its cash and discount transactions, the customer, the open-item total, the memo item of a
// payment out of a deposit and the card receivable. 0 when posted (remaining is reduced by
// the applied amount by the caller); MSG_NO_ROOM when a file has no room (nothing is
// written); otherwise the error of the first record operation that failed, reported where it
// failed, with what was written before it kept.
int16_t ar_post_receipt(ReceiptContext& context);

// The classes and the card company of the application into the context.
void ar_take_receipt_codes(ReceiptContext& context);
int16_t ar_check_space_receipt(ReceiptContext& context);
int16_t ar_create_credit_item(ReceiptContext& context, uint8_t kind);
// A transaction of the application (CREDIT_CASH, CREDIT_DEPOSIT_USE or CREDIT_DISCOUNT) with
// its journal record, in three pieces: added, linked into its item's chain with the item's
// amounts (with `mend`, the chain is mended first and a transaction already in it is not
// linked again), journalled.
int16_t ar_add_credit_transaction(ReceiptContext& context, int mode);
int16_t ar_add_receipt_transaction(ReceiptContext& context, int mode, int32_t* transaction);
int16_t ar_link_receipt_transaction(ReceiptContext& context, int mode, int32_t transaction, bool mend);
int16_t ar_journal_receipt_transaction(ReceiptContext& context, int mode);
// The items the application adds, in the OpenItemFile buffer, and what a card receivable
// changes in the card company's record in the CustomerFile buffer.
void ar_fill_credit_item(const ReceiptContext& context);
void ar_fill_memo_item(const ReceiptContext& context);
void ar_fill_card_item(const ReceiptContext& context);
void ar_charge_card_company(const ReceiptContext& context);
int16_t ar_update_customer_after_receipt(ReceiptContext& context);
int16_t ar_update_open_item_total(ReceiptContext& context);
int16_t ar_record_deposit_use(ReceiptContext& context);
int16_t ar_post_card_charge(ReceiptContext& context);
// The card item's journal record, with the item and its transaction read into their buffers.
int16_t ar_journal_card_charge(ReceiptContext& context, int32_t transaction);
int16_t ar_add_card_to_open_item_total(ReceiptContext& context);
// The card company of a card payment type: its customer record, 0 when its number is not on
// file; its fee percent into *fee.
int32_t ar_card_company(const ReceiptContext& context, uint8_t type, double* fee);

// A journal record of an amount of the item and the transaction in their buffers (a card
// receivable, or an amount moved between items). The add's result.
int16_t ar_write_journal_move(const PostingFiles& files, int16_t amount_decimals, double amount, double secondary,
                              int32_t customer);
