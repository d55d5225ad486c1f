// The run of program 22 over the customers: the limits of the walk over index file 02, the
// test of a customer against the ranges, the change of its selected fields, the write.
//
// The run holds the customer files exclusively, so no other station changes a customer
// between its read and its write, and the keys of index 02 (the customer number, which is not
// among the fields changed) stay as they are while the walk steps over them.
#include <cstdlib>
#include <cstring>

#include "base/number.h"
#include "customer/change_values.h"
#include "data/field.h"
#include "data/key_index.h"
#include "data/record.h"
#include "menu/message.h"
#include "receivables/receivables.h"
#include "sys/date.h"
#include "sys/messages.h"
#include "sys/service.h"

namespace {

constexpr int32_t LAST_RECORD_NUMBER = 2147483647;
// The ends of the walk that are no failure: no further key, or an index read past its end.
constexpr int32_t KEY_FIND_SHORT = -SR_SHORT;

// A number put into a customer field in the field's type: I and J truncated, Y one byte.
void put_number(const ChangeCriterion& c, double value, int16_t handle) {
    switch (c.type) {
    case 'D':
    case 'F': ut_fld_put(SECTION_DATA, c.data_number, &value, handle); break;
    case 'I': {
        const auto v = static_cast<int16_t>(static_cast<int32_t>(value));
        ut_fld_put(SECTION_DATA, c.data_number, &v, handle);
        break;
    }
    case 'J': {
        const auto v = static_cast<int32_t>(value);
        ut_fld_put(SECTION_DATA, c.data_number, &v, handle);
        break;
    }
    default: {
        const auto v = static_cast<uint8_t>(static_cast<int32_t>(value));
        ut_fld_put(SECTION_DATA, c.data_number, &v, handle);
    }
    }
}

double get_number(const ChangeCriterion& c, int16_t handle) {
    switch (c.type) {
    case 'D':
    case 'F': {
        double v = 0;
        ut_fld_get(SECTION_DATA, c.data_number, &v, handle);
        return v;
    }
    case 'I': {
        int16_t v = 0;
        ut_fld_get(SECTION_DATA, c.data_number, &v, handle);
        return v;
    }
    case 'J': {
        int32_t v = 0;
        ut_fld_get(SECTION_DATA, c.data_number, &v, handle);
        return v;
    }
    default: {
        uint8_t v = 0;
        ut_fld_get(SECTION_DATA, c.data_number, &v, handle);
        return v;
    }
    }
}

// Puts the to (upper) or from (lower) end of every field's range into the buffer.
void put_range_ends(const ChangeRun& run, bool upper) {
    for (int n = 1; n <= CHANGE_FIELD_COUNT; ++n) {
        const ChangeCriterion& c = run.criteria[n];
        if (c.type == 'T') ut_fld_put(SECTION_DATA, c.data_number, upper ? c.to_text : c.from_text, run.customer_file);
        else put_number(c, upper ? c.to_value : c.from_value, run.customer_file);
    }
}

double stepped(const ChangeCriterion& c, double value) {
    double operand = 0;
    ut_num_parse(c.conversion + 1, &operand, 'D');
    switch (c.conversion[0]) {
    case '*': value *= operand; break;
    case '+': value += operand; break;
    case '-': value -= operand; break;
    default:
        if (operand != 0) value /= operand;
    }
    ut_num_round(&value, c.decimals, NUM_ROUND_NEAREST);
    if (value < c.lower_max) value = c.lower_max;
    if (value > c.upper_max) value = c.upper_max;
    return value;
}

}  // namespace

int16_t ar_change_build_keys(const ChangeRun& run, uint8_t* lower, uint8_t* upper, int16_t* length) {
    const int16_t customers = run.customer_file;
    ut_fld_fill_buffer(customers);
    put_range_ends(run, true);
    int16_t result = ut_fld_pack_key(upper, LAST_RECORD_NUMBER, customers, run.number_index, length);
    if (result != 0) return result;
    ut_fld_clear_section(SECTION_DATA, customers);
    put_range_ends(run, false);
    return ut_fld_pack_key(lower, 0, customers, run.number_index, length);
}

bool ar_change_in_ranges(const ChangeRun& run) {
    const int16_t customers = run.customer_file;
    char text[CHANGE_TEXT_SIZE + 1];
    ut_fld_get(SECTION_DATA, CU_NUMBER, text, customers);
    if (std::strcmp(run.number_from, text) > 0 || std::strcmp(text, run.number_to) > 0) return false;
    for (int n = 1; n <= CHANGE_FIELD_COUNT; ++n) {
        const ChangeCriterion& c = run.criteria[n];
        if (c.range == 0) continue;
        if (c.type == 'T') {
            ut_fld_get(SECTION_DATA, c.data_number, text, customers);
            const size_t over = std::strlen(c.from_text);
            if (std::strncmp(c.from_text, text, over) > 0 || std::strncmp(text, c.to_text, over) > 0) return false;
        } else {
            const double value = get_number(c, customers);
            if (value < c.from_value || value > c.to_value) return false;
        }
    }
    return true;
}

void ar_change_customer(const ChangeRun& run) {
    const int16_t customers = run.customer_file;
    for (int n = 1; n <= CHANGE_FIELD_COUNT; ++n) {
        const ChangeCriterion& c = run.criteria[n];
        if (c.select == 0) continue;
        if (c.type == 'T') {
            ut_fld_put(SECTION_DATA, c.data_number, c.conversion, customers);
            continue;
        }
        double value = 0;
        if (c.conversion[0] >= '0' && c.conversion[0] <= '9') {
            if (c.type == 'J') value = ut_date_to_days(c.conversion);
            else ut_num_parse(c.conversion, &value, 'D');
        } else {
            value = stepped(c, get_number(c, customers));
        }
        put_number(c, value, customers);
    }
}

int16_t ar_change_apply(const ChangeRun& run, int32_t* changed) {
    uint8_t key[KEY_MAX_LENGTH] = {};
    uint8_t upper[KEY_MAX_LENGTH] = {};
    int16_t length = 0;
    if (changed != nullptr) *changed = 0;
    const int16_t built = ar_change_build_keys(run, key, upper, &length);
    if (built != 0) return built;
    for (;;) {
        int32_t record = ut_key_find(key, length, KEY_NEXT, run.number_index);
        if (record <= 0) {
            if (record == KEY_FIND_NONE || record == KEY_FIND_SHORT) return 0;
            return ut_msg_show(LOC_NONE, static_cast<int16_t>(-record));
        }
        if (std::memcmp(key, upper, static_cast<size_t>(length)) > 0) return 0;
        // A customer that cannot be read or written has been reported by the record access;
        // the run goes on with the next one.
        if (ut_rec_access(SECTION_DATA, &record, run.customer_file, REC_READ_WAIT) != 0) continue;
        if (!ar_change_in_ranges(run)) continue;
        if (ar_change_and_write(run, record) == 0 && changed != nullptr) ++*changed;
    }
}
