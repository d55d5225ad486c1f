// Finding records of a loaded layout and reaching the values of its value fields. Every walk
// starts from a context's table and stops at its end record, and a context that holds no
// table yields nothing, so no lookup ever reads a table that was not loaded.
#include <algorithm>
#include <cstring>

#include "base/number.h"
#include "layout/layout.h"
#include "layout/layout_files.h"
#include "layout/layout_record.h"
#include "layout/value_place.h"
#include "platform/bytes.h"
#include "sys/memory.h"
#include "sys/message_sink.h"
#include "sys/messages.h"

namespace {

bool at_end(const uint8_t* record) { return record[SCR_SECTION] == LAYOUT_END_SECTION; }

uint8_t* first_of(const LayoutContext& context, int16_t section, int16_t kind) {
    uint8_t* record = ut_layout_records(context);
    if (record == nullptr) return nullptr;
    for (; !at_end(record); record += LAYOUT_RECORD_SIZE) {
        if (record[SCR_SECTION] == section && (kind < 0 || record[SCR_KIND] == kind)) return record;
    }
    return nullptr;
}

uint16_t data_number_of(const uint8_t* record) { return tmar::get_be16(record + SCR_DATA_NUMBER); }

// The record of a value field ("S" or "R", section, data number), or nullptr with the message
// shown at `location`; *result is 0, 1 or the message number.
uint8_t* find_value_field(char letter, int16_t section, uint16_t data_number, int16_t location, int16_t* result) {
    *result = 0;
    const bool print = letter == 'R';
    uint8_t* record = print ? ut_layout_find_section(section) : ut_form_find(section, SCREEN_KIND_INPUT);
    if (record == nullptr) {
        *result = ut_msg_show(location, MSG_NO_INPUT_FIELD, "");
        return nullptr;
    }
    for (; !at_end(record) && record[SCR_SECTION] == section; record += LAYOUT_RECORD_SIZE) {
        if (print && record[PR_KIND] != PRINT_KIND_FIELD) continue;
        if (record[SCR_STORAGE] == STORAGE_VALUE && data_number_of(record) == data_number) return record;
    }
    *result = ut_msg_show(location, MSG_NO_VALUE_FIELD, "");
    return nullptr;
}

// The value place of the field: the 4-byte place inside its record or ValueEntry.
uint8_t* place_holder(char letter, int16_t section, uint16_t data_number, int16_t location, int16_t* result) {
    if (letter == 'R' && g_print_layout.handle != -1) {
        uint8_t* entry = ut_layout_find_value(section, data_number);
        *result = entry == nullptr ? 1 : 0;
        return entry == nullptr ? nullptr : entry + VE_PLACE;
    }
    uint8_t* record = find_value_field(letter, section, data_number, location, result);
    return record == nullptr ? nullptr : record + SCR_VALUE_PLACE;
}

}  // namespace

uint8_t* ut_form_find(int16_t section, int16_t kind) { return first_of(g_screen_format, section, kind); }

uint8_t* ut_form_section(int16_t section) { return first_of(g_screen_format, section, -1); }

uint8_t* ut_layout_find_section(int16_t section) { return first_of(g_print_layout, section, -1); }

uint8_t* ut_layout_find_value(int16_t section, uint16_t data_number) {
    auto* entry = static_cast<uint8_t*>(ut_layout_block(g_print_layout.values));
    const uint16_t k = data_number > 255 ? 255 : data_number;
    for (; entry != nullptr && entry[VE_MARK] == VALUE_ENTRY_MARK; entry += VALUE_ENTRY_SIZE) {
        if (entry[VE_SECTION] != section) continue;
        for (; entry[VE_MARK] == VALUE_ENTRY_MARK && entry[VE_SECTION] == section; entry += VALUE_ENTRY_SIZE) {
            if (tmar::get_be16(entry + VE_DATA_NUMBER) == k) return entry;
        }
        ut_msg_show(LOC_FIND_VALUE, MSG_NO_VALUE_ENTRY, "");
        return nullptr;
    }
    ut_msg_show(LOC_FIND_VALUE, MSG_NO_LAYOUT_SECTION, "");
    return nullptr;
}

int16_t ut_form_bind(char letter, int16_t section, uint16_t data_number, void* variable) {
    int16_t result = 0;
    uint8_t* holder = place_holder(letter, section, data_number, LOC_VALUE_FIELD, &result);
    if (holder != nullptr) tmar::put_be32(holder, ut_place_of_variable(variable, LOC_VALUE_FIELD));
    return result;
}

int16_t ut_form_value_ptr(char letter, int16_t section, uint16_t data_number, void** place) {
    int16_t result = 0;
    uint8_t* holder = place_holder(letter, section, data_number, LOC_VALUE_FIELD, &result);
    *place = holder == nullptr ? nullptr : ut_place_address(tmar::get_be32(holder));
    return result;
}

int16_t ut_form_value_reference(char letter, int16_t section, uint16_t data_number, uint32_t* place) {
    int16_t result = 0;
    uint8_t* holder = place_holder(letter, section, data_number, LOC_VALUE_FIELD, &result);
    *place = holder == nullptr ? PLACE_NONE : tmar::get_be32(holder);
    return result;
}

int16_t ut_form_set_value(char letter, int16_t section, uint16_t data_number, double number) {
    int16_t result = 0;
    uint8_t* holder = place_holder(letter, section, data_number, LOC_SET_VALUE, &result);
    if (holder == nullptr) return result;
    ut_num_round(&number, 4, NUM_ROUND_NEAREST);
    if (void* place = ut_place_address(tmar::get_be32(holder))) std::memcpy(place, &number, sizeof number);
    return 0;
}

namespace {

// The occurrence table of the section: the kind-5 record at the place of its first input
// field, or nullptr when the section does not repeat. A table of more than 12 places goes on
// in the records right behind it, each at the next column, 12 places each.
const uint8_t* occurrence_table(const uint8_t* field) {
    static constexpr uint8_t NO_REPEAT[SCR_REPEATS_SIZE] = {};
    if (std::memcmp(field + SCR_REPEATS, NO_REPEAT, SCR_REPEATS_SIZE) == 0) return nullptr;
    const uint8_t section = field[SCR_SECTION];
    for (const uint8_t* r = field; !at_end(r) && r[SCR_SECTION] == section; r += LAYOUT_RECORD_SIZE) {
        if (r[SCR_KIND] == SCREEN_KIND_OCCURS && r[SCR_ROW] == field[SCR_ROW] && r[SCR_COLUMN] == field[SCR_COLUMN]) return r;
    }
    return nullptr;
}

bool continues(const uint8_t* table, const uint8_t* next, int records_before) {
    return !at_end(next) && next[SCR_SECTION] == table[SCR_SECTION] && next[SCR_KIND] == SCREEN_KIND_OCCURS &&
           next[SCR_ROW] == table[SCR_ROW] && next[SCR_COLUMN] == table[SCR_COLUMN] + records_before;
}

}  // namespace

int16_t ut_form_occurrences(int16_t section, int16_t* count) {
    *count = 0;
    const uint8_t* field = ut_form_find(section, SCREEN_KIND_INPUT);
    if (field == nullptr) return ut_msg_show(LOC_OCCURRENCES, MSG_NO_INPUT_FIELD, "");
    if (const uint8_t* table = occurrence_table(field)) *count = static_cast<int16_t>(table[SCR_OCCURS_COUNT] + 1);
    return 0;
}

void ut_form_occurrence_place(int16_t section, int16_t occurrence, int16_t* row_offset, int16_t* column_offset) {
    *row_offset = 0;
    *column_offset = 0;
    const uint8_t* field = ut_form_find(section, SCREEN_KIND_INPUT);
    const uint8_t* table = field == nullptr || occurrence <= 1 ? nullptr : occurrence_table(field);
    if (table == nullptr) return;
    // The places the records hold: all of them, unless a continuation record is missing.
    const int count = table[SCR_OCCURS_COUNT] + 1;
    int records = 1;
    while (records * SCR_OCCURS_PLACE_COUNT < count && continues(table, table + records * LAYOUT_RECORD_SIZE, records)) ++records;
    const int places = std::min(count, records * SCR_OCCURS_PLACE_COUNT);
    const int place = (occurrence - 1) % places;
    const uint8_t* holder = table + (place / SCR_OCCURS_PLACE_COUNT) * LAYOUT_RECORD_SIZE;
    const int within = place % SCR_OCCURS_PLACE_COUNT;
    *row_offset = holder[SCR_OCCURS_PLACES + 2 * within];
    *column_offset = holder[SCR_OCCURS_PLACES + 2 * within + 1];
}
