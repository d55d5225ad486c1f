// The program entries of the customer executable TMAR0302.
#pragma once

#include <cstdint>

int16_t ar_budgets_start();        // 20 Post/Clear Budgets
int16_t ar_quick_edit_start();     // 21 Quick Edit Values
int16_t ar_change_values_start();  // 22 Change Values
int16_t ar_charge_start();         // 23 Charge Summary
