// The runs of program 20 over the customers of a range, in customer-number order: counting
// what a posting will add, posting the due budgets, and clearing the used-up ones.
#include <cstdio>
#include <cstring>

#include "customer/budget_posting.h"
#include "data/key_index.h"
#include "data/record.h"
#include "menu/message.h"
#include "sys/messages.h"
#include "sys/service.h"

namespace {

constexpr int32_t HIGHEST_RECORD = 2147483647;

template <typename T>
T get(int16_t handle, uint16_t field) {
    T value{};
    ut_fld_get(SECTION_DATA, field, &value, handle);
    return value;
}

void text_of(int16_t handle, uint16_t field, char* text) { ut_fld_get(SECTION_DATA, field, text, handle); }

bool between(const char* value, const char* from, const char* to) {
    return std::strcmp(value, from) >= 0 && std::strcmp(value, to) <= 0;
}

void fill(char* text, size_t width, char letter) {
    std::memset(text, letter, width);
    text[width] = '\0';
}

// The customers of the ranges in number order, each read into the CustomerFile buffer.
class CustomerWalk {
public:
    explicit CustomerWalk(const BudgetRun& run) : run_(run) { error_ = ar_budget_build_keys(run, keys_); }

    // The next customer in the ranges, or 0 at the end of the range or after a failure
    // (shown; error() gives it).
    int32_t next() {
        while (error_ == 0) {
            const int32_t found = ut_key_find(keys_.lower, keys_.length, KEY_NEXT, run_.files.number_index);
            if (found <= 0) {
                // The end of the index is no failure; a short read of its last node neither.
                if (found != -SR_SHORT && found != KEY_FIND_NONE) error_ = ut_msg_show(LOC_NONE, static_cast<int16_t>(-found));
                return 0;
            }
            if (std::memcmp(keys_.lower, keys_.upper, static_cast<size_t>(keys_.length)) > 0) return 0;
            int32_t customer = found;
            error_ = ut_rec_access(SECTION_DATA, &customer, run_.files.customer, REC_READ_WAIT);
            if (error_ == 0 && ar_budget_customer_in_ranges(run_)) return found;
        }
        return 0;
    }
    int16_t error() const { return error_; }

private:
    const BudgetRun& run_;
    CustomerKeys keys_;
    int16_t error_ = 0;
};

// The budgets of the customer in the buffer, in chain order. The next member is taken as the
// budget is read, so the budget may be posted, rewritten or removed before the walk goes on.
class BudgetWalk {
public:
    explicit BudgetWalk(const BudgetRun& run) : run_(run), next_(get<int32_t>(run.files.customer, CU_FIRST_BUDGET)) {
        FileHeader header{};
        if (ut_rec_read_header(&header, run.files.budget) == 0) steps_left_ = header.capacity;
        // A capacity below 0 is a damaged header, not a file without room for a chain.
        if (steps_left_ < 0) error_ = ut_rec_error(MSG_BAD_RECORD_NUMBER, run.files.budget);
    }

    // The next budget of the customer, read into the BudgetFile buffer; 0 at the end. A
    // chain longer than the file (a damaged link) ends there too.
    int32_t next() {
        if (next_ == 0 || steps_left_ <= 0 || error_ != 0) return 0;
        --steps_left_;
        const int32_t budget = next_;
        int32_t record = budget;
        error_ = ut_rec_access(SECTION_DATA, &record, run_.files.budget, REC_READ_WAIT);
        if (error_ != 0) return 0;
        next_ = get<int32_t>(run_.files.budget, CHAIN_NEXT);
        return budget;
    }
    int16_t error() const { return error_; }

private:
    const BudgetRun& run_;
    int32_t next_;
    int32_t steps_left_ = 0;
    int16_t error_ = 0;
};

uint8_t item_kind_of(int16_t budgets) {
    const auto kind = get<uint8_t>(budgets, BU_KIND);
    return kind == BUDGET_KIND_OWN_ITEM ? uint8_t{KIND_BUDGET} : kind;
}

char group_letter(int16_t budgets) {
    char text[KEY_MAX_LENGTH + 1] = "";
    text_of(budgets, BU_GROUP, text);
    return text[0];
}

// The first of the files that cannot take `needed` more records: message 106 naming it.
int16_t check_room(int16_t handle, int32_t needed) {
    int32_t free_records = 0;
    const int16_t result = ut_rec_free_count(&free_records, handle);
    if (result != 0) return result;
    if (free_records >= needed) return 0;
    return ut_msg_show(LOC_NONE, MSG_NO_ROOM_FOR_BUDGETS, ut_dict_file_name(handle));
}

}  // namespace

void ar_budget_reset_ranges(BudgetRanges& ranges) {
    fill(ranges.number_from, 6, ' ');
    fill(ranges.number_to, 6, 'z');
    fill(ranges.name_from, 30, ' ');
    fill(ranges.name_to, 30, 'z');
    fill(ranges.code_from, 6, ' ');
    fill(ranges.code_to, 6, 'z');
}

bool ar_budget_customer_in_ranges(const BudgetRun& run) {
    char number[KEY_MAX_LENGTH + 1] = "";
    char name[KEY_MAX_LENGTH + 1] = "";
    text_of(run.files.customer, CU_NUMBER, number);
    text_of(run.files.customer, CU_NAME, name);
    return between(number, run.ranges.number_from, run.ranges.number_to) &&
           between(name, run.ranges.name_from, run.ranges.name_to);
}

bool ar_budget_code_in_ranges(const BudgetRun& run) {
    char code[KEY_MAX_LENGTH + 1] = "";
    text_of(run.files.budget, BU_CODE, code);
    return between(code, run.ranges.code_from, run.ranges.code_to);
}

int16_t ar_budget_build_keys(const BudgetRun& run, CustomerKeys& keys) {
    const int16_t customers = run.files.customer;
    const int16_t index = run.files.number_index;
    ut_fld_fill_buffer(customers);
    ut_fld_put(SECTION_DATA, CU_NUMBER, run.ranges.number_to, customers);
    int16_t result = ut_fld_pack_key(keys.upper, HIGHEST_RECORD, customers, index, &keys.length);
    if (result != 0) return result;
    ut_fld_clear_section(SECTION_DATA, customers);
    ut_fld_put(SECTION_DATA, CU_NUMBER, run.ranges.number_from, customers);
    return ut_fld_pack_key(keys.lower, 0, customers, index, &keys.length);
}

int16_t ar_budget_precount(BudgetRun& run, int32_t* due) {
    int32_t due_budgets = 0;
    int32_t new_items = 0;
    CustomerWalk customers(run);
    while (customers.next() != 0) {
        // The items the posting will create, counted as it creates them: a budget of kind 0
        // joins the item its group has already, every other budget makes one.
        bool group_has_item[BUDGET_GROUP_SLOTS] = {};
        BudgetWalk budgets(run);
        while (budgets.next() != 0) {
            if (!ar_budget_code_in_ranges(run) || !ar_budget_due_amount(run)) continue;
            ++due_budgets;
            const int group = ar_budget_group(group_letter(run.files.budget));
            if (item_kind_of(run.files.budget) != KIND_INVOICE || !group_has_item[group]) {
                ++new_items;
                group_has_item[group] = true;
            }
            if (group == BUDGET_GROUP_ALONE) group_has_item[group] = false;
        }
        if (budgets.error() != 0) return budgets.error();
    }
    if (customers.error() != 0) return customers.error();
    if (due != nullptr) *due = due_budgets;
    int16_t result = check_room(run.files.open_item, new_items);
    if (result == 0) result = check_room(run.files.transaction, due_budgets);
    if (result == 0) result = check_room(run.files.journal, due_budgets);
    return result;
}

int16_t ar_budgets_post_run(BudgetRun& run) {
    run.posted = 0;
    CustomerWalk customers(run);
    while (const int32_t customer = customers.next()) {
        run.customer = customer;
        std::memset(run.slots, 0, sizeof run.slots);
        BudgetWalk budgets(run);
        while (const int32_t budget = budgets.next()) {
            if (!ar_budget_code_in_ranges(run) || !ar_budget_due_amount(run)) continue;
            run.budget = budget;
            const int16_t result = ar_budget_post_one(run);
            if (result != 0) return result;
        }
        if (budgets.error() != 0) return budgets.error();
    }
    return customers.error();
}

int16_t ar_budgets_clear_run(BudgetRun& run, int32_t* removed) {
    const int16_t budget_file = run.files.budget;
    const int16_t customer_file = run.files.customer;
    int32_t count = 0;
    CustomerWalk customers(run);
    while (const int32_t customer = customers.next()) {
        ChainList chain;
        chain.handle = budget_file;
        chain.head = get<int32_t>(customer_file, CU_FIRST_BUDGET);
        chain.tail = get<int32_t>(customer_file, CU_LAST_BUDGET);
        BudgetWalk budgets(run);
        while (const int32_t budget = budgets.next()) {
            char limited[KEY_MAX_LENGTH + 1] = "";
            text_of(budget_file, BU_LIMITED, limited);
            if (!ar_budget_code_in_ranges(run) || get<double>(budget_file, BU_BALANCE) != 0 || limited[0] != BUDGET_CLEARABLE)
                continue;
            chain.member = budget;
            int16_t result = ar_chain_remove(chain);
            if (result != 0) return result;
            // The customer lets go of the budget before it is deleted, so that no chain ever
            // names a free record.
            ut_fld_put(SECTION_DATA, CU_FIRST_BUDGET, &chain.head, customer_file);
            ut_fld_put(SECTION_DATA, CU_LAST_BUDGET, &chain.tail, customer_file);
            int32_t record = customer;
            result = ut_rec_access(SECTION_DATA, &record, customer_file, REC_WRITE);
            record = budget;
            if (result == 0) result = ut_rec_access(SECTION_DATA, &record, budget_file, REC_DELETE);
            if (result != 0) return result;
            ++count;
        }
        if (budgets.error() != 0) return budgets.error();
    }
    if (removed != nullptr) *removed = count;
    return customers.error();
}
