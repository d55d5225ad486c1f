#include "posting/customer_lookup.h"

#include <cstring>

#include "data/field.h"
#include "data/key_index.h"
#include "data/record.h"
#include "menu/message.h"
#include "screen/editor.h"
#include "sys/messages.h"

namespace {

bool is_blank(const char* text) {
    for (; *text != '\0'; ++text)
        if (*text != ' ') return false;
    return true;
}

int16_t entered_length(const char* text) {
    auto length = static_cast<int16_t>(std::strlen(text));
    while (length > 0 && text[length - 1] == ' ') --length;
    return length;
}

}  // namespace

int16_t ar_select_customer(const CustomerLookup& lookup, const LookupScreen& screen, int32_t* customer) {
    const int16_t customers = lookup.customers;
    const auto size = static_cast<size_t>(lookup.buffer_size);
    for (;;) {
        screen.clear_customer();
        const int selector = *lookup.key_selector - 1;
        const int16_t index = lookup.index[selector];
        uint8_t* last_found = lookup.key_buffers + static_cast<size_t>(selector) * size;
        uint8_t packed[KEY_MAX_LENGTH];
        int16_t key_length = 0;
        const int16_t keyed = ut_fld_pack_key(packed, 0, customers, index, &key_length);
        if (keyed != 0) return keyed;  // shown there
        // A key longer than the program's key buffers cannot be searched.
        if (key_length > lookup.buffer_size) return ut_msg_show(LOC_CUSTOMER_LOOKUP, MSG_INDEX_NOT_OPEN, ut_dict_file_name(index));
        std::memset(lookup.key_entry, 0, size + 1);
        *lookup.picked_record = 0;
        const int16_t edited = screen.edit_key(static_cast<int16_t>(GROUP_KEY_FIRST + selector));
        if (edited == EDIT_BACK) return EDIT_BACK;

        int32_t record = *lookup.picked_record;
        const bool blank = is_blank(lookup.key_entry);
        if (record <= 0) {
            if (edited == KEY_SWITCH) {
                *lookup.key_selector = static_cast<int16_t>(*lookup.key_selector % KEY_SELECTORS + 1);
                continue;
            }
            if (blank) {
                // Browsing: the key after the one found last through this index.
                record = ut_key_find(last_found, key_length, KEY_NEXT, index);
            } else {
                uint8_t key[KEY_MAX_LENGTH] = {};
                const int16_t length = entered_length(lookup.key_entry);
                std::memcpy(key, lookup.key_entry, static_cast<size_t>(length));
                record = ut_key_find(key, length, KEY_EXACT, index);
                if (record > 0) std::memcpy(last_found, key, static_cast<size_t>(key_length));
            }
        }
        if (record <= 0) {
            ut_msg_show(LOC_CUSTOMER_LOOKUP, blank ? MSG_CUSTOMER_NOT_FOUND : MSG_NO_SUCH_KEY);
            continue;
        }
        // No scoped guard: the customer found stays held after the look-up returns, through the
        // whole document or payment, until the program lets go of it on leaving the customer.
        const int16_t locked = ut_rec_lock(record, customers);
        if (locked != 0) {
            ut_msg_show(LOC_CUSTOMER_LOCK, locked);
            continue;
        }
        // Read again now that it is held: what another station wrote before the lock counts.
        if (ut_rec_access(SECTION_DATA, &record, customers, lookup.read_letter) != 0) {
            ut_rec_unlock(record, customers);
            continue;
        }
        *customer = record;
        return 0;
    }
}
