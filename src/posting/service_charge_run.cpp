// The service-charge run: the customers of the key range in the order of the chosen index,
// each aged on the cutoff date, charged from its own percent, printed in the register and,
// outside a trial, posted.
#include <climits>
#include <cstring>

#include "base/number.h"
#include "data/field.h"
#include "data/key_index.h"
#include "data/record.h"
#include "menu/message.h"
#include "posting/service_charge.h"
#include "screen/editor.h"
#include "sys/date.h"
#include "sys/messages.h"
#include "sys/service.h"

namespace {

// Results of the index search that mean the keys have run out.
constexpr int32_t KEYS_ENDED_SHORT = -SR_SHORT;

void round_amount(double& value, int16_t decimals) { ut_num_round(&value, decimals, NUM_ROUND_NEAREST); }

// The value of a text field against a from or to value, both as stored: blank-padded to the
// field's length.
int compare_to(const char* stored, const char* bound, size_t length) {
    char padded[KEY_MAX_LENGTH];
    const size_t used = strnlen(bound, length);
    std::memcpy(padded, bound, used);
    std::memset(padded + used, ' ', length - used);
    return std::memcmp(stored, padded, length);
}

bool within(const char* stored, const char* from, const char* to, size_t length) {
    return compare_to(stored, from, length) >= 0 && compare_to(stored, to, length) <= 0;
}

void put_bounds(const ServiceChargeRun& run, bool upper) {
    const ServiceChargeSelection& s = run.selection;
    const int16_t customers = run.files.customer;
    ut_fld_put(SECTION_DATA, CU_NUMBER, upper ? s.to_number : s.from_number, customers);
    ut_fld_put(SECTION_DATA, CU_NAME, upper ? s.to_name : s.from_name, customers);
    ut_fld_put(SECTION_DATA, CU_CATEGORY, upper ? s.to_category : s.from_category, customers);
}

bool was_charged(const ServiceChargeRun& run, int32_t customer) {
    return static_cast<size_t>(customer) < run.charged.size() && run.charged[static_cast<size_t>(customer)];
}

void mark_charged(ServiceChargeRun& run, int32_t customer) {
    if (static_cast<size_t>(customer) >= run.charged.size()) run.charged.resize(static_cast<size_t>(customer) + 1);
    run.charged[static_cast<size_t>(customer)] = true;
}

// The register's detail line, on a new page when it no longer fits on the one begun.
void print_line(ServiceChargeRun& run, const ServiceChargeReport& report) {
    double& past_due = run.totals[TOTAL_PAST_DUE];
    double& charges = run.totals[TOTAL_CHARGES];
    past_due += run.line.past_due;
    charges += run.line.charge;
    round_amount(past_due, run.amount_decimals);
    round_amount(charges, run.amount_decimals);
    if (!run.page_started || report.page_full(run, REGISTER_DETAIL)) {
        if (run.page_started) report.new_page(run);
        ++run.heading.page;
        report.print(run, REGISTER_HEADING);
        run.page_started = true;
    }
    report.print(run, REGISTER_DETAIL);
    run.line.past_due = 0;
    run.line.charge = 0;
}

void add_total(ServiceChargeRun& run, int total, double amount) {
    run.totals[total] += amount;
    round_amount(run.totals[total], run.amount_decimals);
}

enum class Next { CUSTOMER, END, FAILED };

// One customer found in the index: aged, charged, printed and posted. Whether the run goes on.
Next charge_customer(ServiceChargeRun& run, const ServiceChargeReport& report, int32_t customer) {
    const ServiceChargeSelection& s = run.selection;
    const int16_t customers = run.files.customer;
    int32_t record = customer;
    const int16_t read = ut_rec_access(SECTION_DATA, &record, customers, REC_READ_WAIT);
    if (read != 0) {
        ut_rec_error(read, customers);
        return Next::END;
    }
    char category[9] = "";
    int32_t head = 0;
    double percent = 0;
    ut_fld_get(SECTION_DATA, CU_NUMBER, run.line.number, customers);
    ut_fld_get(SECTION_DATA, CU_NAME, run.line.name, customers);
    ut_fld_get(SECTION_DATA, CU_CATEGORY, category, customers);
    ut_fld_get(SECTION_DATA, CU_FIRST_ITEM, &head, customers);
    ut_fld_get(SECTION_DATA, CU_SERVICE_PERCENT, &percent, customers);
    if (head == 0 || was_charged(run, customer)) return Next::CUSTOMER;
    if (!within(run.line.name, s.from_name, s.to_name, sizeof run.line.name - 1) ||
        !within(category, s.from_category, s.to_category, sizeof category - 1) ||
        !within(run.line.number, s.from_number, s.to_number, sizeof run.line.number - 1))
        return Next::CUSTOMER;

    run.past_due = {static_cast<int32_t>(s.cutoff_date), 0, run.amount_decimals};
    const int32_t aged = s.exclude[0] == 'Y' ? -customer : customer;
    if (ar_age_customer(customers, run.files.open_item, aged, OI_DUE_DATE, ar_add_past_due, &run.past_due) != 0)
        return Next::FAILED;
    double past_due = run.past_due.amount;
    round_amount(past_due, run.amount_decimals);
    if (past_due <= 0) return Next::CUSTOMER;

    double charge = past_due * percent * 0.01;
    round_amount(charge, run.amount_decimals);
    // Below the minimum amount the minimum charge is posted in place of the charge; a charge
    // that comes to nothing (no minimum charge, or a charge that rounds to 0) is not posted.
    double posted = charge < s.minimum_amount ? s.minimum_charge : charge;
    round_amount(posted, run.amount_decimals);
    run.line.past_due = past_due;
    run.line.percent = percent;
    run.line.charge = charge;
    run.line.remark[0] = '\0';
    if (percent == 0) {
        std::strcpy(run.line.remark, "0%");
        add_total(run, TOTAL_ZERO_PERCENT_PAST_DUE, past_due);
    } else if (posted <= 0) {
        std::strcpy(run.line.remark, "Below");
        add_total(run, TOTAL_BELOW_CHARGES, charge);
        add_total(run, TOTAL_BELOW_PAST_DUE, past_due);
    } else {
        const bool trial = s.trial[0] == 'Y';
        if (!trial && ar_service_charge_space(run) != 0) return Next::END;
        add_total(run, TOTAL_CHARGED_PAST_DUE, past_due);
        add_total(run, TOTAL_POSTED, posted);
        run.line.charge = posted;
        if (!trial) {
            // A failed posting has been reported; what was written of it stays, and the
            // customer is printed as charged.
            ar_post_service_charge(run, customer, posted);
            mark_charged(run, customer);
        }
    }
    print_line(run, report);
    return Next::CUSTOMER;
}

}  // namespace

int32_t ar_today() {
    std::memcpy(g_date_entry, ".", 2);
    ut_date_check();
    return ut_date_to_days(g_date_entry);
}

int16_t ar_build_range_keys(const ServiceChargeRun& run, uint8_t* lower, uint8_t* upper, int16_t* length) {
    const int16_t key = run.selection.key_number;
    if (key < 1 || key > KEY_INDEX_COUNT) return MSG_INVALID_ENTRY;
    const int16_t customers = run.files.customer;
    const int16_t index = run.files.index[key - 1];
    ut_fld_fill_buffer(customers);
    put_bounds(run, true);
    int16_t result = ut_fld_pack_key(upper, INT32_MAX, customers, index, length);
    if (result != 0) return result;
    ut_fld_clear_section(SECTION_DATA, customers);
    put_bounds(run, false);
    return ut_fld_pack_key(lower, 0, customers, index, length);
}

int16_t ar_service_charge_run(ServiceChargeRun& run, const ServiceChargeReport& report) {
    const ServiceChargeSelection& s = run.selection;
    run.heading.today = ar_today();
    run.heading.page = 0;
    run.heading.cutoff = s.cutoff_date;
    run.heading.posting = s.posting_date;
    std::memcpy(run.heading.exclude, s.exclude, sizeof run.heading.exclude);
    run.heading.class_number = s.class_number;
    for (double& total : run.totals) total = 0;
    run.line = RegisterLine{};
    run.page_started = false;
    run.charged.clear();
    const int16_t opened = report.open(run);
    if (opened != 0) return opened;

    uint8_t lower[KEY_MAX_LENGTH] = {};
    uint8_t upper[KEY_MAX_LENGTH] = {};
    int16_t length = 0;
    Next next = ar_build_range_keys(run, lower, upper, &length) == 0 ? Next::CUSTOMER : Next::END;
    const int16_t index = next == Next::CUSTOMER ? run.files.index[run.selection.key_number - 1] : -1;
    uint8_t key[KEY_MAX_LENGTH];
    std::memcpy(key, lower, sizeof key);
    while (next == Next::CUSTOMER) {
        const int32_t customer = ut_key_find(key, length, KEY_NEXT, index);
        if (customer <= 0) {
            if (customer != KEYS_ENDED_SHORT && customer != KEY_FIND_NONE)
                ut_msg_show(LOC_SERVICE_CHARGE_RUN, static_cast<int16_t>(-customer));
            break;
        }
        if (std::memcmp(key, upper, static_cast<size_t>(length)) > 0) break;
        next = charge_customer(run, report, customer);
    }
    if (next != Next::FAILED && run.page_started) {
        // The totals go on to the next page when the last is full, as a continuation of the
        // register: no heading and no page number of their own.
        if (report.page_full(run, REGISTER_TOTALS)) report.new_page(run);
        report.print(run, REGISTER_TOTALS);
    }
    report.close(run);
    return next == Next::FAILED ? -1 : 0;
}
