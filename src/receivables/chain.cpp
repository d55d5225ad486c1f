// Record chains: the doubly linked lists that tie a customer to its open items and an open
// item to its transactions. Only the members' link fields are changed here; the owner's head
// and tail come back in the list for the caller to write.
//
// A station can die between any two writes. The next links, followed from the owner's head,
// are the chain; the previous links and the owner's tail only follow them. So a member's own
// links are written before any link names it, the next link that takes it into the chain
// before the previous link of its successor, and a removal turns the successor's previous link
// away before the predecessor's next link lets the member go. A kill then leaves at worst a
// member that no link names yet, or a previous link or an owner's tail lagging behind the next
// links; the next station that walks the chain under the owner's lock mends the lag.
#include "data/dictionary.h"
#include "data/field.h"
#include "data/record.h"
#include "receivables/receivables.h"
#include "sys/service.h"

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

// Sets both links of the member to none, unless they are so already. 0 or the first error.
int16_t clear_links(const ChainList& list, bool lock) {
    int32_t record = list.member;
    const int16_t read = ut_rec_access(SECTION_DATA, &record, list.handle, REC_READ_WAIT);
    if (read != 0) return read;
    if (get_link(list.next_field, list.handle) == 0 && get_link(list.previous_field, list.handle) == 0) return 0;
    return set_links(list.member, list.handle, lock, {list.next_field, 0}, {list.previous_field, 0});
}

// Reads a member's link `field` into `value`. 0 or the read's error.
int16_t read_link(int32_t record, uint16_t field, int16_t handle, int32_t* value) {
    const int16_t read = ut_rec_access(SECTION_DATA, &record, handle, REC_READ_WAIT);
    *value = read == 0 ? get_link(field, handle) : 0;
    return read;
}

// The chain's first member: the owner's head, or a member a station linked before it and died
// before it wrote the owner (its next link names the head, the head's previous link names it).
int16_t first_member(const ChainList& list, int32_t* first) {
    *first = list.head;
    ChainWalk walk;
    while (walk.goes_on(*first)) {
        int32_t previous = 0;
        int16_t result = read_link(*first, list.previous_field, list.handle, &previous);
        if (result != 0 || previous == 0) return result;
        int32_t its_next = 0;
        result = read_link(previous, list.next_field, list.handle, &its_next);
        if (result != 0 || its_next != *first) return result;
        *first = previous;
    }
    return 0;
}

// The member whose next link names `successor`, looked for forward from `from`; 0 when the
// chain ends first. A read failure gives minus its number.
int32_t predecessor_from(const ChainList& list, int32_t from, int32_t successor) {
    ChainWalk walk;
    for (int32_t member = from; member != 0 && member != successor && walk.goes_on(member);) {
        int32_t next = 0;
        const int16_t read = read_link(member, list.next_field, list.handle, &next);
        if (read != 0) return -read;
        if (next == successor) return member;
        member = next;
    }
    return 0;
}

// Whether `next` was linked after `member` by a station that died before it wrote the owner's
// tail: `member` is in use and `next` names it as its previous member. 0 (no), 1 (yes), or
// minus a read's error.
int32_t linked_after(const ChainList& list, int32_t member, int32_t next) {
    if (ut_rec_is_deleted(member, list.handle) != SR_RECORD_IN_USE) return 0;
    int32_t previous = 0;
    const int16_t read = read_link(next, list.previous_field, list.handle, &previous);
    if (read != 0) return -read;
    return previous == member ? 1 : 0;
}

// Where the walk from the tail finds `member`'s next link not naming `successor` (the member
// walked from; 0 at the tail), the station that changed the chain last died half way: the
// owner's tail or the successor's previous link lags behind the next links. Mends it and gives
// the member to walk on from; 0 when nothing is to be mended; minus an error.
int32_t mend_lag(ChainList& list, int32_t member, int32_t successor, int32_t next) {
    if (successor == 0) {
        const int32_t lags = linked_after(list, member, next);
        if (lags <= 0) return lags;
        list.tail = next;
        return next;
    }
    const int32_t found = predecessor_from(list, next, successor);
    if (found <= 0) return found;
    const int16_t mended = set_links(successor, list.handle, true, {list.previous_field, found});
    return mended != 0 ? -mended : found;
}

}  // namespace

namespace {

ChainList chain_of(int16_t owners, uint16_t head_field, uint16_t tail_field, int16_t members, int32_t member) {
    ChainList list;
    list.head = get_link(head_field, owners);
    list.tail = get_link(tail_field, owners);
    list.member = member;
    list.handle = members;
    return list;
}

}  // namespace

ChainList ar_items_of(int16_t customers, int16_t items, int32_t member) {
    return chain_of(customers, CU_FIRST_ITEM, CU_LAST_ITEM, items, member);
}

ChainList ar_transactions_of(int16_t items, int16_t transactions, int32_t member) {
    return chain_of(items, OI_FIRST_TRANSACTION, OI_LAST_TRANSACTION, transactions, member);
}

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
        // Alone in the chain, the member names no other. A member added before it is linked
        // may carry links given it for another place (before its add, for the end the chain
        // had then): they are cleared.
        if (variant != ChainVariant::ADD_FIRST) {
            const int16_t cleared = clear_links(list, lock);
            if (cleared != 0) return cleared;
        }
        list.head = list.tail = list.member;
        return 0;
    }
    if (list.position == 0) {
        int32_t first = 0;
        int16_t result = first_member(list, &first);
        if (result == 0)
            result = set_links(list.member, list.handle, lock, {list.next_field, first}, {list.previous_field, 0});
        if (result == 0) result = set_links(first, list.handle, lock, {list.previous_field, list.member});
        if (result == 0) list.head = list.member;
        return result;
    }
    // After member P: P -> new -> N. Appending after the owner's tail goes after the last
    // member: a station may have linked one behind the tail and died before it wrote the owner.
    int32_t after = list.position;
    int32_t before = 0;
    int16_t result = read_link(after, list.next_field, list.handle, &before);
    ChainWalk walk;
    while (result == 0 && after == list.tail && before != 0 && walk.goes_on(before)) {
        const int32_t lags = linked_after(list, after, before);
        if (lags < 0) return static_cast<int16_t>(-lags);
        if (lags == 0) break;
        after = list.tail = before;
        result = read_link(after, list.next_field, list.handle, &before);
    }
    if (result == 0)
        result = set_links(list.member, list.handle, lock, {list.previous_field, after}, {list.next_field, before});
    if (result == 0) result = set_links(after, list.handle, lock, {list.next_field, list.member});
    if (result != 0) return result;
    if (before == 0) {
        list.tail = list.member;
        return 0;
    }
    return set_links(before, list.handle, lock, {list.previous_field, list.member});
}

int16_t ar_chain_append(ChainList& list, bool mend) {
    bool linked = false;
    const int16_t mended = mend ? ar_chain_mend(list, ChainVariant::PLAIN, &linked) : 0;
    if (mended != 0 || linked) return mended;
    list.position = list.tail;
    return ar_chain_insert(list);
}

void ar_chain_put_end_links(const ChainList& list) {
    const int32_t none = 0;
    ut_fld_put(SECTION_DATA, list.previous_field, &list.tail, list.handle);
    ut_fld_put(SECTION_DATA, list.next_field, &none, list.handle);
}

int16_t ar_chain_append_added(ChainList& list, int32_t linked_after) {
    list.position = list.tail;
    if (list.head == 0 && list.tail == 0 && linked_after == 0) {
        list.head = list.tail = list.member;
        return 0;
    }
    if (list.tail != 0 && list.tail == linked_after && list.tail != list.member) {
        int32_t after = list.tail;
        int32_t before = 0;
        const int16_t read = read_link(after, list.next_field, list.handle, &before);
        if (read != 0) return read;
        if (before == 0) {
            // The member's own links are in the file since its add; the tail, in the buffer
            // now, takes it in with its next link.
            int16_t result = ut_fld_put(SECTION_DATA, list.next_field, &list.member, list.handle);
            if (result == 0) result = ut_rec_access(SECTION_DATA, &after, list.handle, REC_WRITE);
            if (result == 0) list.tail = list.member;
            return result;
        }
    }
    // The chain's end moved, or a station killed behind the tail left a member there: the
    // member's links are written again where the chain now ends.
    return ar_chain_insert(list);
}

int16_t ar_chain_remove(ChainList& list) {
    int32_t record = list.member;
    const int16_t read = ut_rec_access(SECTION_DATA, &record, list.handle, REC_READ_WAIT);
    if (read != 0) return read;
    const int32_t next = get_link(list.next_field, list.handle);
    const int32_t previous = get_link(list.previous_field, list.handle);
    if (next != 0) {
        const int16_t result = set_links(next, list.handle, true, {list.previous_field, previous});
        if (result != 0) return result;
    } else {
        list.tail = previous;
    }
    if (previous != 0) return set_links(previous, list.handle, true, {list.next_field, next});
    list.head = next;
    return 0;
}

int32_t ar_chain_position_by_date(ChainList& list, uint16_t date_field, int32_t date) {
    // Where a chain that loops comes round, the new member goes at the head. A walk on from a
    // mended place meets members walked past before (the tail moved on, a previous link set to
    // a member it had skipped), so it starts counting afresh; the places it walks on from are
    // counted on their own, so that mends that come round do not go on for ever.
    ChainWalk walk;
    ChainWalk mended;
    int32_t member = list.tail;
    int32_t successor = 0;  // the member walked from; 0 at the tail
    while (member != 0 && walk.goes_on(member)) {
        int32_t record = member;
        const int16_t read = ut_rec_access(SECTION_DATA, &record, list.handle, REC_READ_WAIT);
        if (read != 0) return -read;
        const int32_t next = get_link(list.next_field, list.handle);
        if (next != successor) {
            const int32_t walk_on = mend_lag(list, member, successor, next);
            if (walk_on < 0) return walk_on;
            if (walk_on != 0) {
                if (!mended.goes_on(walk_on)) return 0;
                walk = ChainWalk{};
                member = walk_on;
                continue;
            }
            record = member;
            const int16_t reread = ut_rec_access(SECTION_DATA, &record, list.handle, REC_READ_WAIT);
            if (reread != 0) return -reread;
        }
        int32_t member_date = 0;
        ut_fld_get(SECTION_DATA, date_field, &member_date, list.handle);
        if (member_date <= date) return member;
        successor = member;
        member = get_link(list.previous_field, list.handle);
    }
    return 0;
}

int16_t ar_chain_mend(ChainList& list, ChainVariant variant, bool* found) {
    *found = false;
    int32_t first = 0;
    int16_t result = first_member(list, &first);
    if (result != 0) return result;
    list.head = first;
    list.tail = 0;
    ChainWalk walk;
    for (int32_t member = first, before = 0; member != 0 && walk.goes_on(member);) {
        int32_t previous = 0;
        result = read_link(member, list.previous_field, list.handle, &previous);
        if (result != 0) return result;
        if (previous != before) {
            result = set_links(member, list.handle, variant != ChainVariant::PLAIN, {list.previous_field, before});
            if (result != 0) return result;
        }
        *found = *found || member == list.member;
        list.tail = member;
        before = member;
        result = read_link(member, list.next_field, list.handle, &member);
        if (result != 0) return result;
    }
    return 0;
}
