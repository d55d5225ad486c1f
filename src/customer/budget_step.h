// Posting one due budget as a step of the recovery log (data/step_log.h): its parts, the
// guard that opens and closes the step, and the sequence of parts that both the posting and
// the finisher of a station killed in it run.
#pragma once

#include <cstdint>

#include "customer/budget_posting.h"
#include "data/step_log.h"

// The parts of the step, in the order a budget posts them. A part is done once its final
// write is made.
constexpr uint8_t BUDGET_PART_ITEM = 1;         // a new item added and linked (final: the customer)
constexpr uint8_t BUDGET_PART_BUDGET = 2;       // final: the budget with its balance and runs
constexpr uint8_t BUDGET_PART_TRANSACTION = 3;  // the transaction added and linked (final: the item)
constexpr uint8_t BUDGET_PART_TOTAL = 4;        // final: record 0 of the open-item file
constexpr uint8_t BUDGET_PART_CUSTOMER = 5;     // final: the customer
constexpr uint8_t BUDGET_PART_JOURNAL = 6;      // the journal record; no final write, finished idempotently

// The budget's posting as one step of the recovery log, from its construction (the run holding
// the budget's due amount, run.open_item its group's item or 0) to its end.
class BudgetStep : StepScope {
public:
    explicit BudgetStep(const BudgetRun& run);
};

// The kind, line type, group and secondary amount of the budget in the buffer, into the run.
void ar_budget_take(BudgetRun& run);
// The parts of posting the budget: every one of them, or (with `dead`) those a killed station
// left undone, each taken up where the files show it stopped. 0 or the first failure.
int16_t ar_budget_post_parts(BudgetRun& run, const DeadStep* dead);
