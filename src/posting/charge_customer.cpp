// Program 17's customer look-up, the code files it checks lines against, and the
// year test of a service-charge document.
#include <cstring>

#include "data/field.h"
#include "data/record.h"
#include "posting/charge_entry.h"
#include "sys/date.h"

namespace {

// The year test compares two characters from this offset, positions 6 and 7 of the date text.
constexpr int DATE_YEAR_AT = 6;

}  // namespace

void ar_read_files_in_use(ChargeEntry& entry) {
    for (int file = 0; file < CODE_FILE_COUNT; ++file) {
        const int16_t handle = entry.code_files[file];
        FileHeader header{};
        // The order of the tests matters: a handle of -1 is never passed to the header read, and a
        // failed read leaves the file marked as not in use.
        entry.in_use[file] = handle >= 0 && ut_rec_read_header(&header, handle) == 0 && header.capacity != 0;
    }
}

int16_t ar_select_charge_customer(ChargeEntry& entry, const ChargeScreen& screen) {
    CustomerLookup lookup;
    // The look-up works through pointers into the entry, so the key selector and key buffers last
    // from one customer to the next.
    lookup.customers = entry.posting.files.customer;
    lookup.index = entry.index;
    lookup.key_selector = &entry.key_selector;
    lookup.key_buffers = &entry.key_buffers[0][0];
    lookup.buffer_size = KEY_BUFFER_SIZE;
    lookup.key_entry = entry.key_entry;
    lookup.picked_record = &entry.picked_record;
    lookup.read_letter = REC_READ;
    const LookupScreen look_screen{[&](int16_t group) { return screen.edit(entry, group, 0); },
                                   [&] {
                                       screen.blank(entry, GROUP_CUSTOMER, 0);
                                       screen.blank(entry, GROUP_BALANCE, 0);
                                   }};
    int32_t record = 0;
    const int16_t selected = ar_select_customer(lookup, look_screen, &record);
    // Leaving here on back-out or error keeps the posting's customer as it was, since only
    // ar_take_customer below is given the new record.
    if (selected != 0) return selected;
    ar_take_customer(entry.posting, record);
    screen.show(entry, GROUP_CUSTOMER, 0);
    screen.show(entry, GROUP_BALANCE, 0);
    return 0;
}

bool ar_check_code(const ChargeEntry& entry, uint8_t code, int16_t salesperson) {
    const int16_t salespersons = entry.code_files[CODE_SALESPERSON];
    const int16_t codes = entry.code_files[CODE_DETAIL];
    int32_t record = salesperson;
    if (ut_rec_access(SECTION_DATA, &record, salespersons, REC_READ_WAIT) != 0) return false;
    int32_t member = 0;
    ut_fld_get(SECTION_DATA, SP_FIRST_DETAIL_CODE, &member, salespersons);
    // A chain that loops would never end: it cannot be longer than the file.
    FileHeader header{};
    if (ut_rec_read_header(&header, codes) != 0) return false;
    // A link of 0 or less ends the chain. With a capacity of 3, at most 4 records are read before
    // a loop is given up and the code refused.
    for (int32_t steps = 0; member > 0 && steps <= header.capacity; ++steps) {
        int32_t current = member;
        if (ut_rec_access(SECTION_DATA, &current, codes, REC_READ_WAIT) != 0) return false;
        char stored[2] = "";
        ut_fld_get(SECTION_DATA, DC_CODE, stored, codes);
        // The cast keeps codes above 127 comparable where char is signed.
        if (static_cast<uint8_t>(stored[0]) == code) return true;
        ut_fld_get(SECTION_DATA, CHAIN_NEXT, &member, codes);
    }
    return false;
}

bool ar_year_differs_from_today(int32_t date) {
    char document[DATE_TEXT_SIZE];
    std::memcpy(document, ut_date_from_days(date), DATE_TEXT_SIZE);
    // Two bytes take the terminator along. This overwrites g_date_entry, so a caller must not
    // still need a date held there.
    std::memcpy(g_date_entry, ".", 2);
    ut_date_check();
    return std::memcmp(document + DATE_YEAR_AT, g_date_entry + DATE_YEAR_AT, 2) != 0;
}
