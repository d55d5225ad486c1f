// The changes of a repair, and the relinking of the receivables' chains from the members'
// owner fields: a customer's open items by date (equal dates in the order the chain had them,
// then those it had lost in record order), an open item's transactions in the order the chain
// had them, then those it had lost in record order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace admin {

// One change: what it says, the record it changes (file number, record number) and how it is
// made once the log and the dump hold it.
struct Change {
    std::string line;
    uint8_t file = 0;
    int32_t record = 0;
    std::function<bool()> make;  // false when the record could not be read or written
};

// A 32-bit field of a data record; 0 when the record cannot be read.
int32_t read_long(int16_t handle, int32_t record, uint16_t field);

// One file's records of a repair: its file name and number, its open handle, its records in use.
struct RepairFile {
    std::string name;
    uint8_t number = 0;
    int16_t handle = -1;
    const std::vector<int32_t>* in_use = nullptr;
};

// What a chain is: the owner's head and tail fields with their names in the change lines, the
// members' owner field, and the date field that orders them (0: the chain's own order).
struct ChainKind {
    uint16_t head_field;
    uint16_t tail_field;
    const char* head_name;
    const char* tail_name;
    uint16_t owner_field;
    uint16_t date_field;
};

// The link changes that make every owner's chain hold exactly the members naming it, in order:
// the members' own links first, then the owners' head and tail.
void chain_changes(const RepairFile& owners, const RepairFile& members, const ChainKind& kind,
                   std::vector<Change>& changes);

}  // namespace admin
