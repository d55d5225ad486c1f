// A budget that a killed station left half posted, finished as the posting would have gone on:
// the parts whose final write was made are not posted again, a record it added is not added
// again (its keys are put in afresh and its link mended), and the parts it never reached are
// posted from the step's inputs and the budget as it is on file.
#include "customer/budget_step.h"

#include <cstring>

#include "data/field.h"
#include "data/record.h"
#include "platform/bytes.h"

namespace {

// The inputs of the step.
constexpr size_t IN_CUSTOMER = 0;            // 4
constexpr size_t IN_BUDGET = 4;              // 4
constexpr size_t IN_OPEN_ITEM = 8;           // 4: the group's item, 0 for a new one
constexpr size_t IN_POSTING_DATE = 12;       // 4
constexpr size_t IN_AMOUNT = 16;             // 8: the due amount, before a discount's sign
constexpr size_t IN_AMOUNT_DECIMALS = 24;    // 2
constexpr size_t IN_SECONDARY_DECIMALS = 26; // 2
constexpr size_t IN_FILES = 28;              // 5: file numbers of customer, open item,
                                             //    transaction, budget, journal
constexpr size_t IN_REFERENCE = 33;          // 9: the running reference a new item may take
constexpr size_t IN_SIZE = 42;
constexpr size_t FILE_COUNT = 5;

int16_t* file_of(BudgetFiles& files, size_t i) {
    int16_t* const all[FILE_COUNT] = {&files.customer, &files.open_item, &files.transaction, &files.budget, &files.journal};
    return all[i];
}

bool finish_budget(const DeadStep& step) {
    if (step.inputs.size() < IN_SIZE) return false;
    const uint8_t* in = step.inputs.data();
    BudgetRun run;
    for (size_t i = 0; i < FILE_COUNT; ++i) {
        *file_of(run.files, i) = step.handle_of(in[IN_FILES + i]);
        if (*file_of(run.files, i) < 0) return false;
    }
    run.customer = tmar::get_be32s(in + IN_CUSTOMER);
    run.budget = tmar::get_be32s(in + IN_BUDGET);
    run.open_item = tmar::get_be32s(in + IN_OPEN_ITEM);
    run.posting_date = tmar::get_be32s(in + IN_POSTING_DATE);
    run.amounts.amount = tmar::get_le_double(in + IN_AMOUNT);
    run.amounts.amount_decimals = tmar::get_be16s(in + IN_AMOUNT_DECIMALS);
    run.amounts.secondary_decimals = tmar::get_be16s(in + IN_SECONDARY_DECIMALS);
    std::memcpy(run.running_reference, in + IN_REFERENCE, sizeof run.running_reference);
    run.running_reference[sizeof run.running_reference - 1] = '\0';
    // What the budget posts apart from its balance and runs stays as it was when it was taken.
    int32_t budget = run.budget;
    if (ut_rec_access(SECTION_DATA, &budget, run.files.budget, REC_READ_WAIT) != 0) return false;
    ar_budget_take(run);
    return ar_budget_post_parts(run, &step) == 0;
}

}  // namespace

BudgetStep::BudgetStep(const BudgetRun& run) {
    ar_register_budget_finisher();
    uint8_t inputs[IN_SIZE] = {};
    tmar::put_be32s(inputs + IN_CUSTOMER, run.customer);
    tmar::put_be32s(inputs + IN_BUDGET, run.budget);
    tmar::put_be32s(inputs + IN_OPEN_ITEM, run.open_item);
    tmar::put_be32s(inputs + IN_POSTING_DATE, run.posting_date);
    tmar::put_le_double(inputs + IN_AMOUNT, run.amounts.amount);
    tmar::put_be16s(inputs + IN_AMOUNT_DECIMALS, run.amounts.amount_decimals);
    tmar::put_be16s(inputs + IN_SECONDARY_DECIMALS, run.amounts.secondary_decimals);
    BudgetFiles files = run.files;
    for (size_t i = 0; i < FILE_COUNT; ++i) inputs[IN_FILES + i] = ut_dict_file_number(*file_of(files, i));
    std::memcpy(inputs + IN_REFERENCE, run.running_reference, sizeof run.running_reference);
    ut_step_begin(run.files.customer, STEP_BUDGET, inputs, IN_SIZE);
}

void ar_register_budget_finisher() { ut_step_register(STEP_BUDGET, finish_budget); }
