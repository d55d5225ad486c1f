// Record chains: the doubly linked lists that tie a customer to its open items and an open
// item to its transactions. Only the members' link fields are changed here; the owner's head
// and tail come back in the list for the caller to write.
#include "data/field.h"
#include "data/record.h"
#include "receivables/receivables.h"

namespace {

struct Link {
    uint16_t field = 0;  // 0: none
    int32_t value = 0;
};

// Reads a member, sets one or two of its link fields and writes it back. With `lock` the
// member is held around the change, so that a station changing another field of the same
// record (its amounts, its other link) cannot write back a copy read before this change.
int16_t set_links(int32_t record, int16_t handle, bool lock, Link first, Link second = {}) {
    if (lock) {
        const int16_t locked = ut_rec_lock_wait(record, handle);
        if (locked != 0) return ut_rec_error(locked, handle);
    }
    int16_t result = ut_rec_access(SECTION_DATA, &record, handle, REC_READ_WAIT);
    if (result == 0) result = ut_fld_put(SECTION_DATA, first.field, &first.value, handle);
    if (result == 0 && second.field != 0) result = ut_fld_put(SECTION_DATA, second.field, &second.value, handle);
    if (result == 0) result = ut_rec_access(SECTION_DATA, &record, handle, REC_WRITE);
    if (lock) ut_rec_unlock(record, handle);
    return result;
}

int32_t get_link(uint16_t field, int16_t handle) {
    int32_t value = 0;
    ut_fld_get(SECTION_DATA, field, &value, handle);
    return value;
}

}  // namespace

int16_t ar_chain_insert(ChainList& list, ChainVariant variant) {
    const bool lock = variant != ChainVariant::PLAIN;
    if (variant == ChainVariant::ADD_FIRST) {
        const int16_t added = ut_rec_access(SECTION_DATA, &list.member, list.handle, REC_ADD);
        if (added != 0) return added;
        // A head naming the record just added is a link left behind by a record freed
        // since: the chain counts as empty.
        if (list.head == list.member) list.head = list.tail = 0;
    }
    if (list.head == 0 && list.tail == 0) {
        list.head = list.tail = list.member;
        return 0;
    }
    if (list.position == 0) {
        const int32_t old_head = list.head;
        int16_t result = set_links(old_head, list.handle, lock, {list.previous_field, list.member});
        if (result == 0)
            result = set_links(list.member, list.handle, lock, {list.next_field, old_head}, {list.previous_field, 0});
        if (result == 0) list.head = list.member;
        return result;
    }
    // After member P: P -> new -> N.
    const int32_t after = list.position;
    int32_t record = after;
    if (lock) {
        const int16_t locked = ut_rec_lock_wait(after, list.handle);
        if (locked != 0) return ut_rec_error(locked, list.handle);
    }
    int16_t result = ut_rec_access(SECTION_DATA, &record, list.handle, REC_READ_WAIT);
    const int32_t before = result == 0 ? get_link(list.next_field, list.handle) : 0;
    if (result == 0) result = ut_fld_put(SECTION_DATA, list.next_field, &list.member, list.handle);
    if (result == 0) result = ut_rec_access(SECTION_DATA, &record, list.handle, REC_WRITE);
    if (lock) ut_rec_unlock(after, list.handle);
    if (result != 0) return result;
    result = set_links(list.member, list.handle, lock, {list.previous_field, after}, {list.next_field, before});
    if (result != 0) return result;
    if (before == 0) {
        list.tail = list.member;
        return 0;
    }
    return set_links(before, list.handle, lock, {list.previous_field, list.member});
}

int16_t ar_chain_remove(ChainList& list) {
    int32_t record = list.member;
    const int16_t read = ut_rec_access(SECTION_DATA, &record, list.handle, REC_READ_WAIT);
    if (read != 0) return read;
    const int32_t next = get_link(list.next_field, list.handle);
    const int32_t previous = get_link(list.previous_field, list.handle);
    if (previous != 0) {
        const int16_t result = set_links(previous, list.handle, true, {list.next_field, next});
        if (result != 0) return result;
    } else {
        list.head = next;
    }
    if (next != 0) return set_links(next, list.handle, true, {list.previous_field, previous});
    list.tail = previous;
    return 0;
}

int32_t ar_chain_position_by_date(const ChainList& list, uint16_t date_field, int32_t date) {
    // Where a chain that loops comes round, the new member goes at the head.
    ChainWalk walk;
    int32_t member = list.tail;
    while (member != 0 && walk.goes_on(member)) {
        int32_t record = member;
        const int16_t read = ut_rec_access(SECTION_DATA, &record, list.handle, REC_READ_WAIT);
        if (read != 0) return -read;
        int32_t member_date = 0;
        ut_fld_get(SECTION_DATA, date_field, &member_date, list.handle);
        if (member_date <= date) return member;
        member = get_link(list.previous_field, list.handle);
    }
    return 0;
}
