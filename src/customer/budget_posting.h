// Posting the budgets of customers: each budget that is due becomes a transaction on an open
// item of the customer (grouped items collect several budgets), with the customer's balance
// and totals, the open-item file's running total and a journal record, as a posted invoice
// line would. Clearing removes the budgets that are used up.
//
// Everything works from a BudgetRun and the record buffers of the open files, with no screen:
// program 20 fills the run from its screens; tests fill it directly. The files are opened
// exclusively by the program, so nothing here waits for another station. Each budget posted is
// a step of the recovery log (customer/budget_step.h): what a station killed in it left undone
// is finished at program 20's next start.
#pragma once

#include <cstdint>

#include "data/field.h"
#include "receivables/receivables.h"
#include "sys/messages.h"

// BudgetRecord (file 08, section 2).
constexpr uint16_t BU_PAYMENT_DAYS = 59;
constexpr uint16_t BU_PAYMENT_FIRST_OF_MONTH = 60;
constexpr uint16_t BU_DISCOUNT_DAYS = 61;
constexpr uint16_t BU_DISCOUNT_FIRST_OF_MONTH = 62;
constexpr uint16_t BU_DISCOUNT_PERCENT = 63;
constexpr uint16_t BU_REFERENCE = 72;     // blank: the next running reference
constexpr uint16_t BU_KIND = 76;          // 0 grouped "Inv"; 1 makes a "Bud"; others as they are
constexpr uint16_t BU_AMOUNT = 78;        // posted on each run
constexpr uint16_t BU_BALANCE = 79;       // remaining balance
constexpr uint16_t BU_DESCRIPTION = 80;
constexpr uint16_t BU_CLASS = 81;
constexpr uint16_t BU_SALESPERSON = 82;
constexpr uint16_t BU_DETAIL_CODE = 83;
constexpr uint16_t BU_SECONDARY_AMOUNT = 84;
constexpr uint16_t BU_LIMITED = 85;       // "N": posted on every run without limit
constexpr uint16_t BU_LINE_TYPE = 87;
constexpr uint16_t BU_CODE = 89;          // budget code
constexpr uint16_t BU_REMAINING_RUNS = 90;
constexpr uint16_t BU_GROUP = 220;        // grouping letter

constexpr char BUDGET_UNLIMITED = 'N';
constexpr char BUDGET_FIRST_OF_MONTH = 'Y';
constexpr char BUDGET_CLEARABLE = 'Y';    // field 85 of a limited budget that Clear may remove
constexpr uint8_t BUDGET_KIND_OWN_ITEM = 1;  // a budget of this kind makes an item of kind 7

// Grouping letters: "A"-"Z" are groups 0-25, "0"-"9" groups 26-35; anything else is the
// group that never collects (36 is not used).
constexpr int BUDGET_GROUP_SLOTS = 38;
constexpr int BUDGET_GROUP_ALONE = 37;

struct BudgetFiles {
    int16_t customer = -1;      // 01
    int16_t number_index = -1;  // 02: the customers are walked in number order
    int16_t open_item = -1;     // 06
    int16_t transaction = -1;   // 07
    int16_t budget = -1;        // 08
    int16_t journal = -1;       // 16
};

// Both ends are included; texts compare as C strings, so each holds the field's full width
// (blank-padded), as the screen's left-justified fields give them.
struct BudgetRanges {
    char number_from[7];
    char number_to[7];
    char name_from[31];
    char name_to[31];
    char code_from[7];
    char code_to[7];
};
// Everything: blanks to "z" letters.
void ar_budget_reset_ranges(BudgetRanges& ranges);

struct BudgetRun {
    BudgetFiles files;
    BudgetRanges ranges{};
    int32_t posting_date = 0;
    char running_reference[9] = "";   // the reference of the next budget without its own
    PostingAmounts amounts;           // of the budget being posted, and the company's decimals
    // Called after the running reference moved on (the screen shows it again); may be null.
    void (*reference_taken)(const BudgetRun& run) = nullptr;

    // The budget being posted.
    int32_t customer = 0;   // record numbers
    int32_t budget = 0;
    int32_t open_item = 0;
    int32_t transaction = 0;
    int group = BUDGET_GROUP_ALONE;
    uint8_t line_type = 0;
    uint8_t kind = 0;
    // The open item of each group for the customer being posted; 0 none yet.
    int32_t slots[BUDGET_GROUP_SLOTS] = {};
    int32_t posted = 0;     // budgets posted by the run
};

// The group of a grouping letter.
int ar_budget_group(char letter);

// The range tests: the customer in the CustomerFile buffer, the budget in the BudgetFile buffer.
bool ar_budget_customer_in_ranges(const BudgetRun& run);
bool ar_budget_code_in_ranges(const BudgetRun& run);

// Whether the budget in the buffer is due, and with what amount (into run.amounts.amount).
bool ar_budget_due_amount(BudgetRun& run);
// After the posting: the remaining balance and runs of a limited budget go down by what was
// posted, and the budget is written. 0 or the write's error.
int16_t ar_budget_update(BudgetRun& run);

// The due (days, flag) of the terms from `date`: with the first-of-month flag "Y" the day
// `days` of the next calendar month (day 1 for 0 or less; the month's last day when it is
// shorter; December 2099 has no next month, so the last date there is), otherwise date + days.
int32_t ar_budget_terms_date(int32_t date, int16_t days, char flag);
// OpenItemRecord fields 73 (the date), 75 and 74 from the budget's payment and discount terms.
void ar_budget_due_dates(BudgetRun& run, int32_t date);

// The steps of posting one due budget (ar_budget_post_one runs them in order). The create and
// the add give 1 when their record could not be added (reported by the record layer); the
// others give 0 or the first failing record operation's error.
int16_t ar_budget_create_item(BudgetRun& run);
int16_t ar_budget_add_transaction(BudgetRun& run);
int16_t ar_budget_add_to_open_item_total(BudgetRun& run);
int16_t ar_budget_customer_totals(BudgetRun& run);
int16_t ar_budget_journal(BudgetRun& run);
// Posts the due budget in the buffer (its amount already taken) for the customer in the
// buffer. 0, or the failure that ends the run; what was written before it stays.
int16_t ar_budget_post_one(BudgetRun& run);
// Makes this process one that can finish a budget a killed station left half posted.
void ar_register_budget_finisher();

// The lowest and highest key of the customer-number range in index file 02.
struct CustomerKeys {
    uint8_t lower[KEY_MAX_LENGTH];
    uint8_t upper[KEY_MAX_LENGTH];
    int16_t length = 0;
};
int16_t ar_budget_build_keys(const BudgetRun& run, CustomerKeys& keys);

// Counts the budgets due in the ranges and checks that files 06, 07 and 16 have room for
// what posting them adds: 0, or MSG_NO_ROOM_FOR_BUDGETS shown naming the first file without room
// (or the error of the walk). The count of due budgets comes back in *due.
int16_t ar_budget_precount(BudgetRun& run, int32_t* due);
// Posts every due budget of the customers and budget codes in the ranges. 0, or the failure
// that ended the run.
int16_t ar_budgets_post_run(BudgetRun& run);
// Removes the used-up budgets (balance 0, field 85 "Y") of the ranges from their customers'
// chains and from the file. 0 or the first failure. *removed counts them when not null.
int16_t ar_budgets_clear_run(BudgetRun& run, int32_t* removed = nullptr);
