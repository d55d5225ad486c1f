// Adding the posting's amount to a stored total.
#include "base/number.h"
#include "data/field.h"
#include "receivables/receivables.h"

// Adds one of a line's two amounts to the stored total held in a field of the current record
// buffer. A negative section means subtract: 100 with an amount of 30 becomes 70. The caller must
// still write the record.
int16_t ar_add_amount(int16_t section, uint16_t data_number, int16_t handle, char which, const PostingAmounts& amounts) {
    const auto field_section = static_cast<int16_t>(section < 0 ? -section : section);
    double value = 0;
    const int16_t got = ut_fld_get(field_section, data_number, &value, handle);
    if (got != 0) return got;
    const bool amount = which == ADD_AMOUNT;
    const double added = amount ? amounts.amount : amounts.secondary;
    value += section < 0 ? -added : added;
    // Rounded after the addition, so binary fractions do not build up over many postings.
    ut_num_round(&value, amount ? amounts.amount_decimals : amounts.secondary_decimals, NUM_ROUND_NEAREST);
    return ut_fld_put(field_section, data_number, &value, handle);
}
