#include "posting/record_update.h"

#include <cstring>

#include "base/number.h"
#include "data/field.h"
#include "data/record.h"

int16_t ar_lock_and_read(int32_t record, int16_t section, int16_t handle) {
    const int16_t locked = ut_rec_lock_wait(record, handle);
    if (locked != 0) return ut_rec_error(locked, handle);
    const int16_t read = ut_rec_access(section, &record, handle, REC_READ_WAIT);
    if (read != 0) ut_rec_unlock(record, handle);
    return read;
}

int16_t ar_write_and_unlock(int32_t record, int16_t section, int16_t handle) {
    const int16_t written = ut_rec_access(section, &record, handle, REC_WRITE);
    ut_rec_unlock(record, handle);
    return written;
}

int16_t ar_take_record(int32_t record, int16_t handle, bool held) {
    if (!held) return ar_lock_and_read(record, SECTION_DATA, handle);
    return ut_rec_access(SECTION_DATA, &record, handle, REC_READ_WAIT);
}

int16_t ar_put_record(int32_t record, int16_t handle, bool held) {
    if (!held) return ar_write_and_unlock(record, SECTION_DATA, handle);
    return ut_rec_access(SECTION_DATA, &record, handle, REC_WRITE);
}

void ar_release_record(int32_t record, int16_t handle, bool held) {
    if (!held) ut_rec_unlock(record, handle);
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
    int16_t result = ar_take_record(chain.customer, chain.customers, chain.held);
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
        result = list.position < 0 ? static_cast<int16_t>(-list.position) : ar_chain_insert(list, ChainVariant::LOCK_MEMBERS);
    }
    if (result != 0) {
        ar_release_record(chain.customer, chain.customers, chain.held);
        return result;
    }
    // The chain walk read items into the open-item buffer; the customer buffer still holds the
    // customer read under its lock.
    if (also) also();
    ut_fld_put(SECTION_DATA, CU_FIRST_ITEM, &list.head, chain.customers);
    ut_fld_put(SECTION_DATA, CU_LAST_ITEM, &list.tail, chain.customers);
    return ar_put_record(chain.customer, chain.customers, chain.held);
}

}  // namespace

int16_t ar_link_item(const CustomerChain& chain, int32_t item, int32_t date, int32_t after, const std::function<void()>& also) {
    return change_chain(chain, item, date, after, false, also);
}

int16_t ar_unlink_item(const CustomerChain& chain, int32_t item) { return change_chain(chain, item, 0, 0, true, {}); }

void ar_copy_text(char* to, size_t size, const char* from) {
    const size_t length = strnlen(from, size - 1);
    std::memcpy(to, from, length);
    to[length] = '\0';
}

double ar_shown_amount(double value, int16_t decimals) {
    ut_num_round(&value, decimals, NUM_ROUND_NEAREST);
    return value == 0 ? 0.0 : value;
}
