// The customer look-up of invoice entry, the code files it checks lines against, and the
// year test of a service-charge document.
#include <cstring>

#include "data/field.h"
#include "data/key_index.h"
#include "data/record.h"
#include "menu/message.h"
#include "posting/charge_entry.h"
#include "screen/date.h"
#include "screen/editor.h"

namespace {

constexpr int16_t LOCATION_LOOKUP = 1721;
constexpr int16_t LOCATION_LOCK = 1722;
constexpr int DATE_YEAR_AT = 6;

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

void ar_read_files_in_use(ChargeEntry& entry) {
    for (int file = 0; file < CODE_FILE_COUNT; ++file) {
        const int16_t handle = entry.code_files[file];
        FileHeader header{};
        entry.in_use[file] = handle >= 0 && ut_rec_read_header(&header, handle) == 0 && header.capacity != 0;
    }
}

int16_t ar_select_customer(ChargeEntry& entry, const ChargeScreen& screen) {
    const int16_t customers = entry.posting.files.customer;
    for (;;) {
        const int selector = entry.key_selector - 1;
        const int16_t index = entry.index[selector];
        uint8_t* last_found = entry.key_buffers[selector];
        uint8_t packed[KEY_MAX_LENGTH];
        int16_t key_length = 0;
        const int16_t keyed = ut_fld_pack_key(packed, 0, customers, index, &key_length);
        if (keyed != 0) return keyed;  // shown there
        // The key buffers hold the longest of the three keys; a longer one cannot be searched.
        if (key_length > KEY_BUFFER_SIZE) return ut_msg_show(LOCATION_LOOKUP, ERR_INDEX_NOT_OPEN, ut_dict_file_name(index));
        std::memset(entry.key_entry, 0, sizeof entry.key_entry);
        entry.picked_record = 0;
        const int16_t edited = screen.edit(entry, static_cast<int16_t>(GROUP_KEY_FIRST + selector), 0);
        if (edited == EDIT_BACK) return EDIT_BACK;

        int32_t record = entry.picked_record;
        const bool blank = is_blank(entry.key_entry);
        if (record <= 0) {
            if (edited == KEY_SWITCH) {
                entry.key_selector = static_cast<int16_t>(entry.key_selector % KEY_SELECTORS + 1);
                continue;
            }
            if (blank) {
                // Browsing: the key after the one found last through this index.
                record = ut_key_find(last_found, key_length, KEY_NEXT, index);
            } else {
                uint8_t key[KEY_BUFFER_SIZE] = {};
                const int16_t length = entered_length(entry.key_entry);
                std::memcpy(key, entry.key_entry, static_cast<size_t>(length));
                record = ut_key_find(key, length, KEY_EXACT, index);
                if (record > 0) std::memcpy(last_found, key, static_cast<size_t>(key_length));
            }
        }
        if (record <= 0) {
            ut_msg_show(LOCATION_LOOKUP, blank ? MSG_CUSTOMER_NOT_FOUND : MSG_NO_SUCH_KEY);
            continue;
        }
        const int16_t locked = ut_rec_lock(record, customers);
        if (locked != 0) {
            ut_msg_show(LOCATION_LOCK, locked);
            continue;
        }
        if (ut_rec_access(SECTION_DATA, &record, customers, REC_READ) != 0) {
            ut_rec_unlock(record, customers);
            continue;
        }
        ar_take_customer(entry.posting, record);
        screen.show(entry, GROUP_CUSTOMER, 0);
        screen.show(entry, GROUP_BALANCE, 0);
        return 0;
    }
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
    for (int32_t steps = 0; member > 0 && steps <= header.capacity; ++steps) {
        int32_t current = member;
        if (ut_rec_access(SECTION_DATA, &current, codes, REC_READ_WAIT) != 0) return false;
        char stored[2] = "";
        ut_fld_get(SECTION_DATA, DC_CODE, stored, codes);
        if (static_cast<uint8_t>(stored[0]) == code) return true;
        ut_fld_get(SECTION_DATA, CHAIN_NEXT, &member, codes);
    }
    return false;
}

bool ar_year_differs_from_today(int32_t date) {
    char document[DATE_TEXT_SIZE];
    std::memcpy(document, ut_date_from_days(date), DATE_TEXT_SIZE);
    std::memcpy(g_date_entry, ".", 2);
    ut_date_check();
    return std::memcmp(document + DATE_YEAR_AT, g_date_entry + DATE_YEAR_AT, 2) != 0;
}
