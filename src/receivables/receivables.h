// The receivables files: what the posting programs store in each numbered file of a company,
// by data number. Section 1 of every file is its control record (record 0), section 2 the
// layout of its data records.
#pragma once

#include <cstdint>

// File numbers.
constexpr int16_t CUSTOMER_FILE = 1;
constexpr int16_t CUSTOMER_NUMBER_INDEX = 2;
constexpr int16_t CUSTOMER_NAME_INDEX = 3;
constexpr int16_t CUSTOMER_TELEPHONE_INDEX = 4;
constexpr int16_t CUSTOMER_RUN_ORDER_INDEX = 5;
constexpr int16_t OPEN_ITEM_FILE = 6;
constexpr int16_t ITEM_TRANSACTION_FILE = 7;
constexpr int16_t BUDGET_FILE = 8;
constexpr int16_t SALESPERSON_FILE = 9;
constexpr int16_t DETAIL_CODE_FILE = 10;
constexpr int16_t CLASS_FILE = 11;
constexpr int16_t TAX_CODE_FILE = 12;
constexpr int16_t BUYERS_DEPARTMENT_FILE = 13;
constexpr int16_t POSTING_JOURNAL_FILE = 16;
constexpr int16_t JOURNAL_KIND_INDEX = 19;
constexpr int16_t QUICK_EDIT_LAYOUT_FILE = 20;

// Header of the code files 09-12: a capacity of 0 marks a file that is not in use.
constexpr uint16_t HDR_CAPACITY = 3;

// CustomerFile header (section 1).
constexpr uint16_t CH_SECONDARY_DECIMALS = 5;
constexpr uint16_t CH_AMOUNT_DECIMALS = 6;
constexpr uint16_t CH_CARD_FEE_PERCENT = 5;      // + payment type 2-6
constexpr uint16_t CH_CARD_COMPANY = 11;         // + payment type 2-6
constexpr uint16_t CH_DISCOUNT_BASE = 222;       // "N": cash discount on merchandise lines only

// CustomerRecord (section 2).
constexpr uint16_t CU_NUMBER = 18;
constexpr uint16_t CU_NAME = 19;
constexpr uint16_t CU_TELEPHONE = 25;
constexpr uint16_t CU_CATEGORY = 26;
constexpr uint16_t CU_CREDIT_LIMIT = 27;
constexpr uint16_t CU_MERCHANDISE = 28;          // pairs: the field and the field + 5
constexpr uint16_t CU_OTHER_CHARGES = 29;
constexpr uint16_t CU_DISCOUNTS = 30;
constexpr uint16_t CU_RETURNED_1_2 = 31;
constexpr uint16_t CU_RETURNED_3_4 = 32;
constexpr uint16_t CU_PAIR_OFFSET = 5;
constexpr uint16_t CU_LAST_ACTIVITY = 38;
constexpr uint16_t CU_SALESPERSON = 39;
constexpr uint16_t CU_TAX_AREA_1 = 40;           // to 43
constexpr uint16_t CU_SERVICE_PERCENT = 45;
constexpr uint16_t CU_BALANCE = 47;
constexpr uint16_t CU_FIRST_BUDGET = 50;
constexpr uint16_t CU_LAST_BUDGET = 51;
constexpr uint16_t CU_FIRST_ITEM = 52;
constexpr uint16_t CU_LAST_ITEM = 53;
constexpr uint16_t CU_CARRIER = 58;
constexpr uint16_t CU_PAYMENT_DAYS = 59;
constexpr uint16_t CU_PAYMENT_FIRST_OF_MONTH = 60;
constexpr uint16_t CU_DISCOUNT_DAYS = 61;
constexpr uint16_t CU_DISCOUNT_FIRST_OF_MONTH = 62;
constexpr uint16_t CU_DISCOUNT_PERCENT = 63;
constexpr uint16_t CU_SERVICE_THIS_YEAR = 64;
constexpr uint16_t CU_SERVICE_LAST_YEAR = 65;
constexpr uint16_t CU_SECONDARY_TOTAL = 169;     // pair with 170
constexpr uint16_t CU_SECONDARY_TOTAL_2 = 170;

// OpenItemFile header: the running total of open items.
constexpr uint16_t OH_OPEN_ITEM_TOTAL = 64;

// Chain fields shared by every member record: next and previous member, and the owner.
constexpr uint16_t CHAIN_NEXT = 70;
constexpr uint16_t CHAIN_PREVIOUS = 71;
constexpr uint16_t CHAIN_OWNER = 69;

// OpenItemRecord (section 2).
constexpr uint16_t OI_FIRST_TRANSACTION = 52;
constexpr uint16_t OI_LAST_TRANSACTION = 53;
constexpr uint16_t OI_DISCOUNT_PERCENT = 63;
constexpr uint16_t OI_CUSTOMER = 69;
constexpr uint16_t OI_REFERENCE = 72;
constexpr uint16_t OI_DATE = 73;
constexpr uint16_t OI_DISCOUNT_DATE = 74;
constexpr uint16_t OI_DUE_DATE = 75;
constexpr uint16_t OI_KIND = 76;
constexpr uint16_t OI_CARRIER = 77;
constexpr uint16_t OI_AMOUNT = 78;
constexpr uint16_t OI_BALANCE = 79;
constexpr uint16_t OI_DESCRIPTION = 80;
constexpr uint16_t OI_CREDIT_DETAIL = 300;

// ItemTransactionRecord (section 2).
constexpr uint16_t IT_OPEN_ITEM = 69;
constexpr uint16_t IT_AMOUNT = 78;
constexpr uint16_t IT_CLASS = 81;
constexpr uint16_t IT_SALESPERSON = 82;
constexpr uint16_t IT_DETAIL_CODE = 83;
constexpr uint16_t IT_SECONDARY_AMOUNT = 84;
constexpr uint16_t IT_CARRIED = 86;
constexpr uint16_t IT_LINE_TYPE = 87;
constexpr uint16_t IT_CODE = 88;

// JournalRecord (section 2).
constexpr uint16_t JR_CUSTOMER = 69;
constexpr uint16_t JR_REFERENCE = 72;
constexpr uint16_t JR_DATE = 73;
constexpr uint16_t JR_DISCOUNT_DATE = 74;
constexpr uint16_t JR_DUE_DATE = 75;
constexpr uint16_t JR_KIND = 76;
constexpr uint16_t JR_CODE = 77;
constexpr uint16_t JR_AMOUNT = 78;
constexpr uint16_t JR_CLASS = 81;
constexpr uint16_t JR_SALESPERSON = 82;
constexpr uint16_t JR_DETAIL_CODE = 83;
constexpr uint16_t JR_SECONDARY_AMOUNT = 84;
constexpr uint16_t JR_CARRIED = 86;
constexpr uint16_t JR_LINE_TYPE = 87;
constexpr uint16_t JR_TEXT = 158;
constexpr uint16_t JR_DONE = 221;

// BudgetRecord (section 2) chains under CustomerRecord fields 50 and 51.
constexpr uint16_t BU_CUSTOMER = 69;

// Code files.
constexpr uint16_t SP_FIRST_DETAIL_CODE = 101;   // file 09
constexpr uint16_t SP_DEFAULT_DETAIL_CODE = 105;
constexpr uint16_t DC_CODE = 106;                // file 10; chained through CHAIN_NEXT
constexpr uint16_t CL_DEFAULT_SALESPERSON = 124; // file 11
constexpr uint16_t CL_DEFAULT_DETAIL_CODE = 105;
constexpr uint16_t CLH_DISCOUNT_CLASS = 109;     // file 11 header
constexpr uint16_t CLH_DEPOSIT_CLASS = 110;
constexpr uint16_t CLH_PAYMENT_9_CLASS = 111;
constexpr uint16_t CLH_PAYMENT_CLASS = 112;      // + payment type 1-7
constexpr uint16_t CLH_SERVICE_CHARGE_CLASS = 171;
constexpr uint16_t CLH_TAXABLE_FREIGHT_CLASS = 181;
constexpr uint16_t CLH_FREIGHT_CLASS = 182;
constexpr uint16_t TX_DEFAULT_CLASS = 133;       // file 12

// Kinds of open items (OpenItemRecord field 76).
enum OpenItemKind : uint8_t {
    KIND_INVOICE = 0,          // "Inv"
    KIND_RETURNED_CHECK = 1,   // "Rck"
    KIND_SERVICE_CHARGE = 2,   // "Svc"
    KIND_DEPOSIT_ACCOUNT = 3,  // "DOA"
    KIND_DEPOSIT_INVOICE = 4,  // "DOI"
    KIND_PAYMENT_ACCOUNT = 5,  // "ROA"
    KIND_PAYMENT_INVOICE = 6,  // "ROI"
    KIND_BUDGET = 7,           // "Bud"
};
extern const char* const OPEN_ITEM_KIND_LABELS[8];

// Debit kinds raise a customer's balance by their balance; payment kinds lower it.
constexpr bool is_debit_kind(uint8_t kind) {
    return kind == KIND_INVOICE || kind == KIND_RETURNED_CHECK || kind == KIND_SERVICE_CHARGE || kind == KIND_BUDGET;
}
constexpr bool is_payment_kind(uint8_t kind) { return kind == KIND_PAYMENT_ACCOUNT || kind == KIND_PAYMENT_INVOICE; }

// Line types (ItemTransactionRecord and JournalRecord field 87).
enum LineType : uint8_t {
    LINE_TAXABLE_MERCHANDISE = 1,
    LINE_MERCHANDISE = 2,
    LINE_TAXABLE_MERCHANDISE_3 = 3,
    LINE_MERCHANDISE_4 = 4,
    LINE_TAXABLE_FREIGHT = 5,
    LINE_FREIGHT = 6,
    LINE_TAX = 7,
    LINE_DISCOUNT = 8,
    LINE_SERVICE_CHARGE = 9,  // keyed as "S"; stored as 2
};

// Labels of the line types 0-9 in the charge summary (0: none; 9 has no label of its own).
extern const char* const LINE_TYPE_LABELS[10];
// The previous-merchandise-type value of a document without a merchandise line yet.
constexpr uint8_t NO_MERCHANDISE_LINE = 99;

constexpr bool is_merchandise_line(uint8_t type) { return type >= LINE_TAXABLE_MERCHANDISE && type <= LINE_MERCHANDISE_4; }
// Lines whose amount is part of the base of the next tax line.
constexpr bool is_taxable_line(uint8_t type) {
    return type == LINE_TAXABLE_MERCHANDISE || type == LINE_TAXABLE_MERCHANDISE_3 || type == LINE_TAXABLE_FREIGHT;
}

// The date text that stands for a day never reached (December 31 of 2099).
inline constexpr const char NEVER_DATE_TEXT[] = "12.31.99";

// ---------------------------------------------------------------------------------------
// Record chains: doubly linked lists inside the files. The owner keeps head and tail; each
// member keeps its next and previous member. The caller writes head and tail into the owner.

enum class ChainVariant : uint8_t {
    PLAIN,         // members are read, changed and written
    LOCK_MEMBERS,  // each member is locked around its change (waiting until granted)
    ADD_FIRST,     // the new member is added from the record buffer first, then linked as LOCK_MEMBERS
};

struct ChainList {
    int32_t position = 0;  // the member after which the new one goes; 0 = before the head
    int32_t head = 0;
    int32_t tail = 0;
    int32_t member = 0;    // the new (or removed) member's record number
    int16_t handle = -1;   // the members' file
    uint16_t next_field = CHAIN_NEXT;
    uint16_t previous_field = CHAIN_PREVIOUS;
};

// A walk along a chain that tells when it comes round to a member met before, so that a chain
// broken into a loop cannot hold a station for ever. The member met at each power of two of
// the steps is kept (Brent's method): a loop is found within twice its start and length.
class ChainWalk {
public:
    // False when `member` was met before: the walk stops there.
    bool goes_on(int32_t member) {
        if (member == kept_) return false;
        if (++steps_ == limit_) {
            kept_ = member;
            limit_ *= 2;
            steps_ = 0;
        }
        return true;
    }

private:
    int32_t kept_ = 0;
    int32_t limit_ = 1;
    int32_t steps_ = 0;
};

// The chain of a customer's items as the customer record in the buffer of `customers` names
// it, and of an item's transactions as the item in the buffer of `items` names it; `member`
// is the item or transaction to be linked, mended or removed.
ChainList ar_items_of(int16_t customers, int16_t items, int32_t member);
ChainList ar_transactions_of(int16_t items, int16_t transactions, int32_t member);

// Links `member` in after `position`; head and tail of the list are updated. With ADD_FIRST
// the record buffer is added first and `member` receives its number. 0, or the first failing
// read, write or add (reported there); nothing is linked after a failure.
int16_t ar_chain_insert(ChainList& list, ChainVariant variant = ChainVariant::PLAIN);
// Links `member` in after the chain's last member (PLAIN). With `mend` the chain is mended
// first (ar_chain_mend) and a member already in it, linked by a station killed before it wrote
// the owner, is not linked again. 0 or the first failing read or write.
int16_t ar_chain_append(ChainList& list, bool mend);
// Before the add of a member meant for the chain's end: puts the links it has there (previous:
// the list's tail, as the owner in the buffer names it; next: none) into the member's record
// buffer, so that the add writes them with the record. For a chain changed only under the
// owner's lock (PLAIN).
void ar_chain_put_end_links(const ChainList& list);
// Under the owner's lock, with `list` from the owner read again: links in at the end the
// member added with ar_chain_put_end_links(`linked_after` being the tail it was given). While
// that is still the tail and nothing follows it, only the tail's next link is written; else
// the member is linked as ar_chain_append(list, false) links it. 0 or the first failing read
// or write.
int16_t ar_chain_append_added(ChainList& list, int32_t linked_after);
// Unlinks `member` (its links read from the file); neighbours are locked around their change,
// the successor first. The member record itself stays. 0 or the first failing read or write.
int16_t ar_chain_remove(ChainList& list);
// The member after which a record dated `date` goes in a chain kept by date: walking from the
// tail, the first member not dated later (0 when every member is later). Members are read
// into the record buffer of the list's file. A read failure gives minus its number. What a
// station killed in a chain change left lagging is mended on the way: the list's tail moves to
// the last member, a previous link to the member whose next link names it.
int32_t ar_chain_position_by_date(ChainList& list, uint16_t date_field, int32_t date);
// Under the owner's lock: the chain as its next links make it, from the first member (a
// member linked before the head by a station that died counts), every previous link set to
// the member before it, the list's head and tail to the first and last. *found tells whether
// `member` is among them. 0 or the first failing read or write.
int16_t ar_chain_mend(ChainList& list, ChainVariant variant, bool* found);

// ---------------------------------------------------------------------------------------
// Amounts of the posting under way: what ar_add_amount adds, and the company's decimals.

struct PostingAmounts {
    double amount = 0;
    double secondary = 0;
    int16_t amount_decimals = 2;     // CustomerFile header field 6
    int16_t secondary_decimals = 2;  // CustomerFile header field 5
};

// The letter of ar_add_amount that picks the amount; any other letter picks the secondary.
constexpr char ADD_AMOUNT = 'P';
constexpr char ADD_SECONDARY = 'S';

// Reads the field (section |section|) from the record buffer, adds the amount or the
// secondary amount (subtracts when `section` is negative), rounds to the matching decimals
// and stores it back; the record is written by the caller. 0 or the field's error.
int16_t ar_add_amount(int16_t section, uint16_t data_number, int16_t handle, char which, const PostingAmounts& amounts);
