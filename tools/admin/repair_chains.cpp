/*
 * Compares the links stored in owners and members with the links the members' owner fields call
 * for, and collects a change for each field that differs. Collecting only reads: a change writes
 * its record when its make function is called. Reads and writes alike pass through the one record
 * area of SECTION_DATA, so a value must be taken out before the next record is read.
 */
#include "admin/repair_chains.h"

#include <algorithm>
#include <map>
#include <set>

#include "data/field.h"
#include "data/record.h"
#include "receivables/receivables.h"

namespace admin {

int32_t read_long(int16_t handle, int32_t record, uint16_t field) {
    int32_t value = 0;
    if (ut_rec_access(SECTION_DATA, &record, handle, REC_READ_WAIT) == 0) ut_fld_get(SECTION_DATA, field, &value, handle);
    return value;
}

namespace {

Change link_change(const RepairFile& file, int32_t record, uint16_t field, const char* what, int32_t old_value,
                   int32_t new_value) {
    const std::string line = file.name + " record " + std::to_string(record) + ": " + what + " " +
                             std::to_string(old_value) + " -> " + std::to_string(new_value);
    // Copied out so that the closure carries just the handle and not a copy of the whole
    // RepairFile.
    const int16_t handle = file.handle;
    // The record is read afresh before its one field is put, so a second change to the same
    // record, such as "previous" after "next", keeps what the first one wrote.
    return {line, file.number, record, [=] {
                int32_t number = record;
                if (ut_rec_access(SECTION_DATA, &number, handle, REC_READ_WAIT) != 0) return false;
                int32_t value = new_value;
                return ut_fld_put(SECTION_DATA, field, &value, handle) == 0 &&
                       ut_rec_access(SECTION_DATA, &number, handle, REC_WRITE) == 0;
            }};
}

// The members in the order the owner's chain has them, as far as its next links lead through
// members that name this owner, then the others naming it in record order.
std::vector<int32_t> chain_order(const RepairFile& members, int32_t head, const std::vector<int32_t>& naming) {
    // The walk ends at a link to a record that does not name this owner, 0 included, or to one
    // already met, so a looping chain cannot hang it. With 3, 5 and 8 naming the owner, head 5,
    // and links 5 -> 3 -> 5, the walk gives 5, 3 and the second loop adds 8.
    const std::set<int32_t> belongs(naming.begin(), naming.end());
    std::vector<int32_t> order;
    std::set<int32_t> met;
    for (int32_t member = head; belongs.count(member) && met.insert(member).second;)
        order.push_back(member), member = read_long(members.handle, member, CHAIN_NEXT);
    for (int32_t member : naming)
        if (!met.count(member)) order.push_back(member);
    return order;
}

}  // namespace

void chain_changes(const RepairFile& owners, const RepairFile& members, const ChainKind& kind,
                   std::vector<Change>& changes) {
    const std::set<int32_t> owners_in_use(owners.in_use->begin(), owners.in_use->end());
    // A member whose owner is not in use belongs to no chain that can be known.
    std::map<int32_t, std::vector<int32_t>> naming;
    for (int32_t member : *members.in_use) {
        const int32_t owner = read_long(members.handle, member, kind.owner_field);
        if (owners_in_use.count(owner)) naming[owner].push_back(member);
    }
    std::vector<Change> owner_changes;
    for (int32_t owner : *owners.in_use) {
        const int32_t head = read_long(owners.handle, owner, kind.head_field);
        const int32_t tail = read_long(owners.handle, owner, kind.tail_field);
        // An owner that no member names gets an empty list here, which turns its head and tail to
        // 0 below.
        std::vector<int32_t> order = chain_order(members, head, naming[owner]);
        if (kind.date_field != 0) {
            // Dates are read once beforehand, so the comparison reads no records. Order 5, 3, 8
            // with dates 20, 10, 10 becomes 3, 8, 5.
            std::map<int32_t, int32_t> dates;
            for (int32_t member : order) dates[member] = read_long(members.handle, member, kind.date_field);
            std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return dates[a] < dates[b]; });
        }
        for (size_t at = 0; at < order.size(); ++at) {
            const int32_t member = order[at];
            const int32_t next = at + 1 < order.size() ? order[at + 1] : 0;
            const int32_t previous = at > 0 ? order[at - 1] : 0;
            const int32_t next_found = read_long(members.handle, member, CHAIN_NEXT);
            const int32_t previous_found = read_long(members.handle, member, CHAIN_PREVIOUS);
            if (next_found != next) changes.push_back(link_change(members, member, CHAIN_NEXT, "next", next_found, next));
            if (previous_found != previous)
                changes.push_back(link_change(members, member, CHAIN_PREVIOUS, "previous", previous_found, previous));
        }
        const int32_t first = order.empty() ? 0 : order.front();
        const int32_t last = order.empty() ? 0 : order.back();
        if (head != first) owner_changes.push_back(link_change(owners, owner, kind.head_field, kind.head_name, head, first));
        if (tail != last) owner_changes.push_back(link_change(owners, owner, kind.tail_field, kind.tail_name, tail, last));
    }
    changes.insert(changes.end(), owner_changes.begin(), owner_changes.end());
}

}  // namespace admin
