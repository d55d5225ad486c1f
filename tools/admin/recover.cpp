/*
 * Finishes the work that ended stations left half done, company by company. The finishers of the
 * posting steps are registered once; then each company's files are opened, its key indexes settled
 * and its open steps recovered through the customer file's handle. What is still unfinished is
 * counted afterwards and added up over the companies, and repair refuses to go on unless that sum
 * is zero.
 */
#include "admin/recover.h"

#include "admin/check.h"
#include "admin/company_files.h"
#include "customer/budget_posting.h"
#include "customer/change_values.h"
#include "data/key_index.h"
#include "data/step_log.h"
#include "posting/receipt_step.h"
#include "posting/service_charge.h"
#include "receivables/invoice_step.h"
#include "receivables/receivables.h"

namespace admin {
namespace {

// The files the posting steps change, and every key index file of the company.
const std::vector<uint8_t> POSTING_FILES = {CUSTOMER_FILE,      CUSTOMER_NUMBER_INDEX, CUSTOMER_NAME_INDEX,
                                            CUSTOMER_TELEPHONE_INDEX, CUSTOMER_RUN_ORDER_INDEX, OPEN_ITEM_FILE,
                                            ITEM_TRANSACTION_FILE, BUDGET_FILE, POSTING_JOURNAL_FILE, JOURNAL_KIND_INDEX};
// These must also stand in POSTING_FILES, since recovery asks for their handles from the files
// opened with that list.
const std::vector<uint8_t> INDEX_FILES = {CUSTOMER_NUMBER_INDEX, CUSTOMER_NAME_INDEX, CUSTOMER_TELEPHONE_INDEX,
                                          CUSTOMER_RUN_ORDER_INDEX, JOURNAL_KIND_INDEX};

}  // namespace

RecoveryDone recover_installation(const std::string& folder) {
    // Registered ahead of the loop, so that the finishers are in place before the first company's
    // steps are recovered.
    ar_register_step_finishers();
    ar_register_service_charge_finisher();
    ar_register_payment_finishers();
    ar_register_budget_finisher();
    ar_register_change_finisher();
    RecoveryDone done;
    for (const auto& [application, code] : companies_in(folder)) {
        CompanyFiles files(folder, application, code, POSTING_FILES, 0);
        // A cut key index operation is finished by the next taker of the index's lock.
        for (uint8_t index : INDEX_FILES) ut_key_settle(files.handle(index));
        const int16_t customers = files.handle(CUSTOMER_FILE);
        const int finished = ut_step_recover(customers);
        // Asked after the recovery, so it counts only what the recovery could not finish.
        const int left = ut_step_unfinished(customers);
        done.left += left;
        done.lines.push_back(application + code + ": " + std::to_string(finished) +
                             " posting step(s) of stations that ended in them finished, " + std::to_string(left) + " left");
    }
    return done;
}

}  // namespace admin
