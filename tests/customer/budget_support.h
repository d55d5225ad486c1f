// Budgets on the small receivables company of the posting tests: a station with program 20's
// files, budgets added to a customer's chain, and a BudgetRun on the station's files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "customer/budget_posting.h"
#include "posting/posting_support.h"

namespace budget_test {

// The files program 20 opens.
std::vector<uint8_t> budget_files();

struct Budget {
    double amount = 100;
    double balance = 0;
    char limited = 'N';
    int16_t runs = 0;
    uint8_t kind = 0;
    uint8_t line_type = LINE_TAXABLE_MERCHANDISE;
    char group = 'A';
    std::string code = "RENT";
    std::string reference;
    std::string description = "Budget";
    int16_t payment_days = 30;
    char payment_flag = 'N';
    int16_t discount_days = 0;
    char discount_flag = 'N';
    double discount_percent = 0;
    double secondary = 0;
    int16_t class_number = 1;
    int16_t salesperson = 1;
    uint8_t detail_code = 0;
};

// Adds the budget at the end of the customer's chain; its record number.
int32_t add_budget(posting_test::Station& station, int32_t customer, const Budget& budget);

// A run over every customer and budget code, dated `date` ("MM/DD/YY" or "MM.DD.YY"), with
// the running reference given.
BudgetRun run_on(posting_test::Station& station, const char* date, const char* running_reference = "00000001");

// The open items of a customer in chain order.
std::vector<int32_t> items_of(posting_test::Station& station, int32_t customer);
// The transactions of an open item in chain order.
std::vector<int32_t> transactions_of(posting_test::Station& station, int32_t item);

}  // namespace budget_test
