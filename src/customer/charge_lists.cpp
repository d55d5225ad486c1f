// The summary lists of the charge summary: doubly linked lists of nodes in the station's work
// file, kept in key order. A list remembers the node it visited last and looks for the place
// of the next key from there, so journal records that arrive in key order (or nearly) cost a
// step or two each.
#include <cstring>
#include <initializer_list>

#include "customer/charge_summary.h"
#include "platform/bytes.h"
#include "sys/service.h"

namespace {

// The key of a node: a customer number compared as text, or a code compared as a number.
struct NodeKey {
    const char* customer;  // nullptr for a code list
    int16_t code;
};

int compare(const SummaryNode& node, const NodeKey& key) {
    if (key.customer != nullptr) return std::memcmp(node.customer, key.customer, CUSTOMER_KEY_SIZE);
    return node.code < key.code ? -1 : node.code > key.code ? 1 : 0;
}

void to_bytes(const SummaryNode& node, bool customer_list, uint8_t* bytes) {
    std::memset(bytes, 0, SUMMARY_NODE_SIZE);
    tmar::put_le_double(bytes + SN_SECONDARY, node.totals.secondary);
    tmar::put_le_double(bytes + SN_AMOUNT, node.totals.amount);
    tmar::put_be32s(bytes + SN_JOURNAL, node.journal);
    tmar::put_be32s(bytes + SN_NEXT, node.next);
    tmar::put_be32s(bytes + SN_PREVIOUS, node.previous);
    if (customer_list)
        std::memcpy(bytes + SN_KEY, node.customer, CUSTOMER_KEY_SIZE);
    else
        tmar::put_be16s(bytes + SN_KEY, node.code);
}

// The work file is created exclusive to this station's handle (ut_work_create), so no other
// handle can hold a region of it: its transfers skip the check for other stations' locks.
int16_t write_node(const ChargeRun& run, int32_t number, const SummaryNode& node, bool customer_list) {
    uint8_t bytes[SUMMARY_NODE_SIZE];
    to_bytes(node, customer_list, bytes);
    return ut_service(SVC_WRITE, {.buffer = bytes, .record = number, .length = SUMMARY_NODE_SIZE, .handle = run.work_file,
                                  .unchecked = true});
}

int16_t add_node(ChargeRun& run, SummaryList& list, const NodeKey& key, int32_t journal, const ChargePair& pair) {
    const bool customer_list = key.customer != nullptr;
    SummaryNode fresh;
    fresh.totals = pair;
    fresh.journal = journal;
    if (customer_list) {
        std::memcpy(fresh.customer, key.customer, CUSTOMER_KEY_SIZE);
        fresh.customer[CUSTOMER_KEY_SIZE] = '\0';
    }
    fresh.code = key.code;
    if (list.last == 0) {
        const int16_t written = write_node(run, run.next_node, fresh, customer_list);
        if (written != SR_OK) return written;
        list.last = run.next_node++;
        return 0;
    }

    int32_t at = list.last;
    SummaryNode node;
    int16_t result = ar_charge_read_node(run, at, node);
    if (result != SR_OK) return result;
    while (compare(node, key) < 0 && node.next != 0) {
        at = node.next;
        if ((result = ar_charge_read_node(run, at, node)) != SR_OK) return result;
    }
    while (compare(node, key) > 0 && node.previous != 0) {
        at = node.previous;
        if ((result = ar_charge_read_node(run, at, node)) != SR_OK) return result;
    }
    const int order = compare(node, key);
    if (order == 0) {
        node.totals.add(pair);
        node.journal = journal;
        list.last = at;
        return write_node(run, at, node, customer_list);
    }

    // The new node goes after the node reached when that node's key is smaller, else before
    // it. Its own links are written before its neighbours point at it, so the list stays whole
    // up to the last write.
    const int32_t number = run.next_node;
    const int32_t before = order < 0 ? at : node.previous;
    const int32_t after = order < 0 ? node.next : at;
    fresh.previous = before;
    fresh.next = after;
    if ((result = write_node(run, number, fresh, customer_list)) != SR_OK) return result;
    ++run.next_node;
    for (const int32_t neighbour : {before, after}) {
        if (neighbour == 0) continue;
        SummaryNode other;
        if (neighbour == at)
            other = node;
        else if ((result = ar_charge_read_node(run, neighbour, other)) != SR_OK)
            return result;
        (neighbour == before ? other.next : other.previous) = number;
        if ((result = write_node(run, neighbour, other, customer_list)) != SR_OK) return result;
    }
    list.last = number;
    return 0;
}

}  // namespace

int16_t ar_charge_read_node(const ChargeRun& run, int32_t number, SummaryNode& node) {
    uint8_t bytes[SUMMARY_NODE_SIZE];
    const int16_t result = ut_service(
        SVC_READ, {.buffer = bytes, .record = number, .length = SUMMARY_NODE_SIZE, .handle = run.work_file, .unchecked = true});
    if (result != SR_OK) return result;
    node.totals.secondary = tmar::get_le_double(bytes + SN_SECONDARY);
    node.totals.amount = tmar::get_le_double(bytes + SN_AMOUNT);
    node.journal = tmar::get_be32s(bytes + SN_JOURNAL);
    node.next = tmar::get_be32s(bytes + SN_NEXT);
    node.previous = tmar::get_be32s(bytes + SN_PREVIOUS);
    std::memcpy(node.customer, bytes + SN_KEY, CUSTOMER_KEY_SIZE);
    node.customer[CUSTOMER_KEY_SIZE] = '\0';
    node.code = tmar::get_be16s(bytes + SN_KEY);
    return 0;
}

int32_t ar_charge_first_node(const ChargeRun& run, const SummaryList& list) {
    int32_t at = list.last;
    SummaryNode node;
    while (at != 0) {
        const int16_t result = ar_charge_read_node(run, at, node);
        if (result != SR_OK) return -result;
        if (node.previous == 0) return at;
        at = node.previous;
    }
    return 0;
}

int16_t ar_charge_add_code(ChargeRun& run, SummaryList& list, int16_t code, int32_t journal, const ChargePair& pair) {
    return add_node(run, list, NodeKey{nullptr, code}, journal, pair);
}

int16_t ar_charge_add_customer(ChargeRun& run, const char* customer, int32_t journal, const ChargePair& pair) {
    char key[CUSTOMER_KEY_SIZE];
    // A customer number shorter than its field is compared as the field holds it: blank-filled.
    std::memset(key, ' ', sizeof key);
    std::memcpy(key, customer, strnlen(customer, CUSTOMER_KEY_SIZE));
    return add_node(run, run.lists[LIST_CUSTOMERS], NodeKey{key, 0}, journal, pair);
}
