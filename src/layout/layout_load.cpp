// Loading the chosen print layout of the running program. The layout is held in memory when
// the pool can give its record table; otherwise the file stays open, only a ValueEntry of 12
// bytes per value field is kept, and printing reads the records from the file.
//
// In a print section the value fields with one data number share one slot, so a value bound
// once prints wherever the section shows that data number.
#include <cstring>

#include "data/dictionary.h"
#include "layout/layout.h"
#include "layout/layout_files.h"
#include "layout/layout_record.h"
#include "layout/value_place.h"
#include "platform/bytes.h"
#include "sys/config.h"
#include "sys/memory.h"
#include "sys/message_sink.h"
#include "sys/messages.h"
#include "sys/program_context.h"
#include "sys/service.h"

namespace {

constexpr int DATA_NUMBER_MAP_SIZE = 256;

// Every failure after the open: the file is closed, the blocks freed, the context empty.
int16_t fail(int16_t result) {
    ut_layout_discard(g_print_layout);
    return result;
}

// The slots of one print section: the map from data number to slot (1-based, 0 = none yet).
struct SectionSlots {
    uint8_t map[DATA_NUMBER_MAP_SIZE] = {};
    int section = -1;
    uint8_t* base = nullptr;
    int count = 0;
};

// The slot of a value field with data number `data_number` in the section; `added` tells
// whether it is a new one (the next free slot, used up). A layout whose first record counts
// fewer value fields than it has gets no slot (nullptr) for the ones past the count.
uint8_t* slot_for(SectionSlots& s, uint16_t data_number, uint8_t*& next_free, const uint8_t* slots_end, bool* added) {
    const int k = data_number > 255 ? 255 : data_number;
    *added = false;
    if (s.map[k] != 0) return s.base + VALUE_SLOT_SIZE * (s.map[k] - 1);
    if (next_free >= slots_end) return nullptr;
    *added = true;
    ++s.count;
    s.map[k] = static_cast<uint8_t>(s.count);
    uint8_t* slot = next_free;
    next_free += VALUE_SLOT_SIZE;
    return slot;
}

void start_section(SectionSlots& s, int section, uint8_t* next_free) {
    std::memset(s.map, 0, sizeof s.map);
    s.section = section;
    s.base = next_free;
    s.count = 0;
}

bool is_value_field(const uint8_t* file_record) {
    return file_record[PF_KIND] == PRINT_KIND_FIELD && file_record[SCR_STORAGE] == STORAGE_VALUE;
}

// Converts the n records of the table (read into its end) into print records.
void convert_all(uint8_t* table, int32_t count, uint8_t* slots, uint8_t* slots_end) {
    const uint8_t* file_records = table + 2 * LAYOUT_RECORD_SIZE;
    SectionSlots s;
    uint8_t* next_free = slots;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t file_record[LAYOUT_RECORD_SIZE];
        std::memcpy(file_record, file_records + i * LAYOUT_RECORD_SIZE, LAYOUT_RECORD_SIZE);
        uint8_t* record = table + i * LAYOUT_RECORD_SIZE;
        record[PR_SECTION] = file_record[PF_SECTION];
        record[PR_KIND] = file_record[PF_KIND];
        record[PR_LINE] = file_record[PF_LINE];
        record[PR_COLUMN] = file_record[PF_COLUMN];
        std::memcpy(record + SCR_PROPERTIES, file_record + SCR_PROPERTIES, LAYOUT_RECORD_SIZE - SCR_PROPERTIES);
        ut_place_put(record, PR_VALUE_PLACE, PLACE_NONE);
        if (record[PR_SECTION] != 0 && record[PR_SECTION] != s.section) start_section(s, record[PR_SECTION], next_free);
        if (!is_value_field(file_record)) continue;
        bool added = false;
        uint8_t* slot = slot_for(s, tmar::get_be16(record + SCR_DATA_NUMBER), next_free, slots_end, &added);
        if (slot != nullptr) ut_place_put(record, PR_VALUE_PLACE, ut_place_of_slot(slot));
    }
    std::memset(table + count * LAYOUT_RECORD_SIZE, 0xFF, LAYOUT_RECORD_SIZE);
}

// The layout stays in its file: one ValueEntry per distinct data number of each section.
int16_t build_value_entries(int32_t f, int32_t values, uint8_t* slots, uint8_t* slots_end) {
    const int16_t handle = g_print_layout.handle;
    uint8_t record[LAYOUT_RECORD_SIZE];
    int16_t result = ut_service(SVC_READ, {.buffer = record, .record = f, .length = LAYOUT_RECORD_SIZE, .handle = handle});
    if (result != SR_OK) {
        ut_msg_show(LOC_PRINT_LOAD, result, "");
        return fail(result);
    }
    const int32_t entry_bytes = VALUE_ENTRY_SIZE * values + 2 * VALUE_ENTRY_SIZE;
    if (entry_bytes > MEMORY_POOL_SIZE) ut_mem_fail(LOC_PRINT_LOAD, INT16_MAX);
    auto* entries = static_cast<uint8_t*>(ut_mem_alloc(static_cast<uint16_t>(entry_bytes)));
    if (entries == nullptr) ut_mem_fail(LOC_PRINT_LOAD, static_cast<int16_t>(entry_bytes));
    g_print_layout.values = ut_mem_reference(entries);
    SectionSlots s;
    uint8_t* next_free = slots;
    uint8_t* entry = entries;
    const uint8_t program = record[PF_PROGRAM];
    const uint8_t layout = record[PF_LAYOUT];
    for (int32_t r = f; values > 0 && r <= g_print_layout.highest_used; ++r) {
        result = ut_service(SVC_READ, {.buffer = record, .record = r, .length = LAYOUT_RECORD_SIZE, .handle = handle});
        if (result != SR_OK) {
            ut_msg_show(LOC_PRINT_LOAD, result, "");
            return fail(result);
        }
        if (record[PF_PROGRAM] != program || record[PF_LAYOUT] != layout) break;
        if (record[PF_SECTION] != 0 && record[PF_SECTION] != s.section) start_section(s, record[PF_SECTION], next_free);
        if (!is_value_field(record)) continue;
        bool added = false;
        const uint16_t data_number = tmar::get_be16(record + SCR_DATA_NUMBER);
        uint8_t* slot = slot_for(s, data_number, next_free, slots_end, &added);
        if (!added) continue;
        entry[VE_MARK] = VALUE_ENTRY_MARK;
        entry[VE_SECTION] = record[PF_SECTION];
        tmar::put_be16(entry + VE_DATA_NUMBER, data_number > 255 ? 255 : data_number);
        ut_place_put(entry, VE_PLACE, ut_place_of_slot(slot));
        std::memset(entry + VE_PLACE + 4, 0, VALUE_ENTRY_SIZE - VE_PLACE - 4);
        entry += VALUE_ENTRY_SIZE;
    }
    std::memset(entry, 0xFF, VALUE_ENTRY_SIZE);
    return 0;
}

}  // namespace

int16_t ut_layout_load() {
    ut_layout_fill(g_print_layout);
    char name[FILE_PATH_SIZE];
    int16_t handle = -1;
    int16_t result = ut_layout_open(g_program.application, g_program.company, name, &handle);
    if (result != SR_OK) {
        ut_layout_fill(g_print_layout);
        return ut_msg_show(LOC_PRINT_LOAD, result, name);
    }
    g_print_layout.handle = handle;
    FileHeader header{};
    result = ut_rec_read_header(&header, handle);
    if (result != SR_OK) return fail(result);
    g_print_layout.highest_used = header.highest_used;
    if (g_layout_number == 0) return fail(ut_msg_show(LOC_PRINT_LOAD, MSG_NO_LAYOUT, ""));

    const uint8_t key[PF_KEY_LENGTH] = {g_program.program, g_layout_number, 0, 0, 0};
    uint8_t first[LAYOUT_RECORD_SIZE];
    const int32_t f = ut_rec_search(1, header.highest_used, key, PF_KEY_LENGTH, first, LAYOUT_RECORD_SIZE, 0, handle,
                                    LOC_PRINT_LOAD, MSG_NO_LAYOUT);
    if (f <= 0) return fail(f == 0 ? MSG_NO_LAYOUT : static_cast<int16_t>(-f));

    g_layout_page = {first[PF_LINE_WIDTH], first[PF_PAGE_LENGTH], first[PF_RESERVED_LINES]};
    const int32_t values = tmar::get_be16(first + PF_VALUE_COUNT);
    const int32_t count = ut_layout_record_count(first + PF_RECORD_COUNT, f, header.highest_used);

    const int32_t slot_bytes = VALUE_SLOT_SIZE * values + 16;
    if (slot_bytes > MEMORY_POOL_SIZE) ut_mem_fail(LOC_PRINT_LOAD, INT16_MAX);
    auto* slots = static_cast<uint8_t*>(ut_mem_alloc(static_cast<uint16_t>(slot_bytes)));
    if (slots == nullptr) ut_mem_fail(LOC_PRINT_LOAD, static_cast<int16_t>(slot_bytes));
    std::memset(slots, 0, static_cast<size_t>(slot_bytes));
    g_print_layout.slots = ut_mem_reference(slots);
    g_print_layout.report_file = 0;
    g_print_layout.report_destination = 0;
    uint8_t* slots_end = slots + VALUE_SLOT_SIZE * values;

    const int64_t table_bytes = int64_t{LAYOUT_RECORD_SIZE} * count + 2 * LAYOUT_RECORD_SIZE;
    uint8_t* table = table_bytes <= MEMORY_POOL_SIZE ? static_cast<uint8_t*>(ut_mem_alloc(static_cast<uint16_t>(table_bytes)))
                                                     : nullptr;
    if (table == nullptr) {
        g_print_layout.records = 0;
        return build_value_entries(f, values, slots, slots_end);
    }
    g_print_layout.records = ut_mem_reference(table);
    result = ut_layout_read_records(f, count, table + 2 * LAYOUT_RECORD_SIZE, handle);
    if (result != SR_OK) {
        ut_msg_show(LOC_PRINT_LOAD, result, "");
        return fail(result);
    }
    ut_service(SVC_CLOSE, {.handle = handle});
    g_print_layout.handle = -1;
    g_print_layout.values = 0;
    convert_all(table, count, slots, slots_end);
    return 0;
}
