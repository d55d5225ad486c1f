/*
 * Each chain change runs as one sequence under the customer's lock: lock and read again, load head
 * and tail into a ChainList, let the chain routine change the links, put both ends back and write
 * the customer. Linking and unlinking share that path and differ only in the chain call. The field
 * getters read whatever record the handle's buffer currently holds, so a read must come before
 * them.
 */
#include "posting/record_update.h"

#include <cstring>

#include "base/number.h"
#include "data/field.h"
#include "data/record.h"
#include "data/step_log.h"

LockedRecord::LockedRecord(int32_t record, int16_t section, int16_t handle, bool held)
    : record_(record), section_(section), handle_(handle) {
    // For a held record lock_ stays empty, which makes the later releases skip it.
    if (!held) {
        lock_.emplace(record, handle);
        if (lock_->result() != 0) {
            result_ = ut_rec_error(lock_->result(), handle);
            return;
        }
    }
    result_ = ut_rec_access(section, &record, handle, REC_READ_WAIT);
    if (result_ != 0 && lock_) lock_->release();
}

// Call only after result() gave 0, since it writes whatever the buffer holds. The lock is released
// even when the write fails.
int16_t LockedRecord::write_and_release() {
    int32_t record = record_;
    const int16_t written = ut_rec_access(section_, &record, handle_, REC_WRITE);
    if (lock_) lock_->release();
    return written;
}

int32_t ar_get_long(uint16_t field, int16_t handle) {
    int32_t value = 0;
    ut_fld_get(SECTION_DATA, field, &value, handle);
    return value;
}

double ar_get_double(uint16_t field, int16_t handle) {
    double value = 0;
    ut_fld_get(SECTION_DATA, field, &value, handle);
    return value;
}

uint8_t ar_get_byte(uint16_t field, int16_t handle) {
    uint8_t value[2] = {};
    ut_fld_get(SECTION_DATA, field, value, handle);
    return value[0];
}

namespace {

int16_t change_chain(const CustomerChain& chain, int32_t item, int32_t date, int32_t after, bool remove,
                     const std::function<void()>& also) {
    LockedRecord customer(chain.customer, SECTION_DATA, chain.customers, chain.held);
    int16_t result = customer.result();
    if (result != 0) return result;
    ChainList list;
    list.head = ar_get_long(CU_FIRST_ITEM, chain.customers);
    list.tail = ar_get_long(CU_LAST_ITEM, chain.customers);
    list.member = item;
    list.handle = chain.items;
    if (remove) {
        result = ar_chain_remove(list);
    } else {
        list.position = after != 0 ? after : ar_chain_position_by_date(list, OI_DATE, date);
        // A negative position carries an error code, so -5 is returned as 5.
        result = list.position < 0 ? static_cast<int16_t>(-list.position) : ar_chain_insert(list, ChainVariant::LOCK_MEMBERS);
    }
    // Returning here leaves the customer unwritten, and the destructor of lock_ ends the lock.
    if (result != 0) return result;
    // The chain walk read items into the open-item buffer; the customer buffer still holds the
    // customer read under its lock.
    if (also) also();
    ut_fld_put(SECTION_DATA, CU_FIRST_ITEM, &list.head, chain.customers);
    ut_fld_put(SECTION_DATA, CU_LAST_ITEM, &list.tail, chain.customers);
    // Within a posting step the customer's write ends the change of its chain.
    ut_step_final_write();
    return customer.write_and_release();
}

}  // namespace

int16_t ar_link_item(const CustomerChain& chain, int32_t item, int32_t date, int32_t after, const std::function<void()>& also) {
    return change_chain(chain, item, date, after, false, also);
}

int16_t ar_unlink_item(const CustomerChain& chain, int32_t item) { return change_chain(chain, item, 0, 0, true, {}); }

void ar_copy_text(char* to, size_t size, const char* from) {
    // size must be at least 1; with size 7, an eight-character text keeps six characters and to[6]
    // ends it.
    const size_t length = strnlen(from, size - 1);
    std::memcpy(to, from, length);
    to[length] = '\0';
}

double ar_shown_amount(double value, int16_t decimals) {
    ut_num_round(&value, decimals, NUM_ROUND_NEAREST);
    // Negative zero compares equal to 0, so -0.004 rounded to two decimals comes back as plain
    // 0.0.
    return value == 0 ? 0.0 : value;
}
