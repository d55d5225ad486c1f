// Program 22, Change Values: chosen fields of many customers changed in one run. The operator
// lists up to 14 changes (a field number 1-30 and a conversion: a new value or text, or an
// arithmetic step "*", "+", "-", "/" and a number), may restrict the run to customers whose
// fields lie in ranges and whose number lies in a range, and every customer in the ranges is
// read, changed and written back through the record layer, so its key indexes follow.
//
// The walk, the tests and the changes work on the customer file's record buffer alone; the
// screens (change_values.cpp) only fill the criteria.
#pragma once

#include <cstdint>

constexpr int CHANGE_FIELD_COUNT = 30;
constexpr int CHANGE_LIST_LINES = 14;
constexpr int CHANGE_TEXT_SIZE = 31;        // from and to texts: up to 30 characters
constexpr int CHANGE_CONVERSION_SIZE = 41;
constexpr int CHANGE_NUMBER_SIZE = 7;       // the customer-number range: 6 characters

// The changes and ranges of one field number (1-30).
struct ChangeCriterion {
    double from_value = 0;   // the range of a numeric field
    double to_value = 0;
    double upper_max = 0;    // the bounds a numeric conversion and result must respect
    double lower_max = 0;
    int16_t section = 0;     // the screen section that shows the field's range
    uint16_t data_number = 0;  // the CustomerRecord field
    char type = 0;           // T D F I J Y, the program form of ut_fld_get / ut_fld_put
    char from_text[CHANGE_TEXT_SIZE] = "";  // the range of a text field
    char to_text[CHANGE_TEXT_SIZE] = "";
    uint8_t select = 0;      // 1: the field is in the change list
    uint8_t range = 0;       // 1: a range was entered for the field
    char conversion[CHANGE_CONVERSION_SIZE] = "";  // the change as entered and normalised
    uint8_t length = 0;      // a text field's length, a numeric field's display width
    uint8_t decimals = 0;
};

// Everything one run works with. Criteria are indexed by field number (entry 0 unused).
struct ChangeRun {
    ChangeCriterion criteria[CHANGE_FIELD_COUNT + 1];
    int16_t list[CHANGE_LIST_LINES + 1] = {};  // line k: a field number or 0 (entry 0 unused)
    char number_from[CHANGE_NUMBER_SIZE] = "";  // the customer-number range
    char number_to[CHANGE_NUMBER_SIZE] = "";
    // Fixed for the program run.
    int16_t customer_file = -1;   // file 01
    int16_t number_index = -1;    // file 02, the order of the walk
    uint8_t decimals = 2;         // the company's amount decimals
    int32_t salespersons = 0;     // record count of file 09
    int32_t tax_codes = 0;        // record count of file 12
};

// The dialogue of one run: the change list, the ranges, the confirmation and the changes.
// 0 when it is back at the menu.
int16_t ar_change_run(ChangeRun& run);
// The range prompt until "Q": 0, or EDIT_BACK when the operator backed out of it.
int16_t ar_change_enter_ranges(ChangeRun& run);
// The next page of the list of the 30 fields (section 1).
void ar_change_show_fields();
// The name shown for a field number 1-30.
const char* ar_change_field_name(int field);
// The criteria as every run starts: types, lengths, bounds from the company's decimals and
// the two record counts, ranges spanning everything, nothing selected, no conversions; the
// customer-number range spans everything too.
void ar_change_init_criteria(ChangeRun& run);
// Checks a conversion typed for the field and rewrites it in its normal form into
// `normalised` (CHANGE_CONVERSION_SIZE bytes). true when it is accepted.
bool ar_change_check_conversion(const ChangeCriterion& criterion, int field, const char* text, char* normalised);
// The limits of the walk over index file 02, built from the ranges: `lower` with record number
// 0, `upper` with the largest record number; both `length` bytes (KEY_MAX_LENGTH bytes each).
int16_t ar_change_build_keys(const ChangeRun& run, uint8_t* lower, uint8_t* upper, int16_t* length);
// Whether the customer in the record buffer lies in the customer-number range and in every
// range entered.
bool ar_change_in_ranges(const ChangeRun& run);
// Changes the selected fields of the customer in the record buffer (not written).
void ar_change_customer(const ChangeRun& run);
// Walks index file 02 from the lower key to the upper key and changes and writes every
// customer in the ranges. 0, or the error that ended the walk (already shown). The count of
// customers written goes to `changed` when given.
int16_t ar_change_apply(const ChangeRun& run, int32_t* changed = nullptr);
// Changes the customer in the buffer (read as record `record`) and writes it, as one step of
// the recovery log: the write and its keys are finished for a station killed in them by the
// next start of program 22 or tmar-admin recover. 0 or the write's error.
int16_t ar_change_and_write(const ChangeRun& run, int32_t record);
// Makes this process one that can finish the change of a customer a killed station was writing.
void ar_register_change_finisher();
