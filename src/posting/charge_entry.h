// Program 17, Post Charges: documents keyed for one customer at a time, each line posted at
// once. The document loop is a step machine over the groups of the program's screen format;
// what it asks of the screen goes through ChargeScreen, which the program binds to form
// entry (tests bind it to a script of what an operator types).
#pragma once

#include <cstdint>

#include "posting/customer_lookup.h"
#include "receivables/invoice_posting.h"

// Groups (sections) of the screen format of program 17.
constexpr int16_t GROUP_CUSTOMER = 5;
constexpr int16_t GROUP_BALANCE = 6;
constexpr int16_t GROUP_REFERENCE = 7;
constexpr int16_t GROUP_DATE = 8;
constexpr int16_t GROUP_DOCUMENT = 9;
constexpr int16_t GROUP_TOTAL = 10;
constexpr int16_t GROUP_LINE_TYPE = 11;
constexpr int16_t GROUP_TAX_CODE = 12;
constexpr int16_t GROUP_CLASS = 13;
constexpr int16_t GROUP_SALESPERSON = 14;
constexpr int16_t GROUP_DETAIL_CODE = 15;
constexpr int16_t GROUP_SECONDARY = 16;
constexpr int16_t GROUP_AMOUNT = 17;
constexpr int16_t GROUP_CONFIRM = 18;
constexpr int16_t GROUP_TAX_TOTAL = 20;
constexpr int16_t GROUP_YEAR = 21;
constexpr int16_t SCREEN_YEAR = 21;  // drawn before the year choice is asked

// The code files whose steps are skipped when not in use (header field 3 is 0).
enum CodeFile : uint8_t { CODE_SALESPERSON, CODE_DETAIL, CODE_CLASS, CODE_TAX, CODE_FILE_COUNT };

constexpr int KEY_BUFFER_SIZE = 35;  // the longest of the three keys with its record number

// The working state of one run of program 17 beyond what the posting needs.
struct ChargeEntry {
    PostingContext posting;
    int16_t index[KEY_SELECTORS] = {-1, -1, -1};  // files 02, 03, 04
    int16_t code_files[CODE_FILE_COUNT] = {-1, -1, -1, -1};  // files 09, 10, 11, 12
    bool in_use[CODE_FILE_COUNT] = {};

    // Customer look-up.
    int16_t key_selector = 1;
    uint8_t key_buffers[KEY_SELECTORS][KEY_BUFFER_SIZE] = {};
    char key_entry[KEY_BUFFER_SIZE + 1] = "";
    int32_t picked_record = 0;  // the record a look-up window picked, 0 none

    // Values of the groups.
    char reference[9] = "";
    char type_text[2] = "1";
    int16_t tax_code = 0;
    int16_t class_number = 0;
    int16_t salesperson = 0;
    uint8_t detail_code = 0;
    double secondary = 0;
    double amount = 0;
    char confirmation[2] = "Y";
    char year_choice[2] = "T";

    // Defaults.
    int16_t default_class[LINE_SERVICE_CHARGE + 1] = {};  // by line type
    int16_t document_salesperson = 0;
    int16_t tax_code_counter = 0;
    bool posted_in_run = false;
};

// What the document loop asks of the screen; `line` is the current line number (the row of
// the line groups). edit returns 0 when the group was accepted, EDIT_BACK when the operator
// backed out of it, KEY_SWITCH from a key group; the group's values are the entry's.
struct ChargeScreen {
    int16_t (*edit)(ChargeEntry& entry, int16_t group, int16_t line);
    void (*show)(ChargeEntry& entry, int16_t group, int16_t line);
    void (*blank)(ChargeEntry& entry, int16_t group, int16_t line);
    void (*draw)(int16_t screen);
};

// Sets the file-in-use flags from record 0 of files 12, 11, 09 and 10.
void ar_read_files_in_use(ChargeEntry& entry);
// The step machine for one mode (entry.posting.mode) until the operator backs out of the
// customer look-up or a posting stops for a full file. 0, or the posting's or the look-up's
// error.
int16_t ar_post_charges_document_loop(ChargeEntry& entry, const ChargeScreen& screen);
// The customer look-up of ar_select_customer with program 17's key buffers, the record read
// without waiting; the customer is taken into the posting and shown. 0, EDIT_BACK when the
// operator backed out, or the error of a key index that cannot be searched.
int16_t ar_select_charge_customer(ChargeEntry& entry, const ChargeScreen& screen);
// Whether `code` is in the chain of detail codes of the salesperson.
bool ar_check_code(const ChargeEntry& entry, uint8_t code, int16_t salesperson);
// Whether the two-digit year of `date` differs from that of today's (working) date.
bool ar_year_differs_from_today(int32_t date);
