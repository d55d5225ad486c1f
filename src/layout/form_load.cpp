// Loading the running program's screen format: its first record is found through the program
// index record behind the sorted records (one read), or by a binary search when that record
// is missing or deleted; then all of the program's records are read in one transfer.
#include <cstdio>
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

// Whatever failed after the file was opened: the file is closed, the context holds nothing.
int16_t fail(int16_t result) {
    if (g_screen_format.handle >= 0) ut_service(SVC_CLOSE, {.handle = g_screen_format.handle});
    ut_layout_fill(g_screen_format);
    return result;
}

// The record number of the program's first record (the record left in `first`), 0 when the
// program has none, or minus the result of a failed read; the failure has been shown.
int32_t find_first_record(uint8_t program, int32_t highest_used, uint8_t* first) {
    const int16_t handle = g_screen_format.handle;
    // A damaged header can put the index record past the largest record number there is.
    const int64_t index_record = int64_t{highest_used} + 1 + program / SF_INDEX_ENTRIES;
    uint8_t index[LAYOUT_RECORD_SIZE];
    if (index_record <= INT32_MAX &&
        ut_rec_slot_test(static_cast<int32_t>(index_record), LAYOUT_RECORD_SIZE, handle) == SR_RECORD_IN_USE &&
        ut_service(SVC_READ, {.buffer = index, .record = static_cast<int32_t>(index_record), .length = LAYOUT_RECORD_SIZE,
                              .handle = handle}) == SR_OK) {
        const int32_t found = tmar::get_be32s(index + (program % SF_INDEX_ENTRIES) * SF_INDEX_ENTRY_SIZE);
        // An entry that cannot name a record of the program is taken as no entry at all.
        if (found >= 1 && found <= highest_used &&
            ut_service(SVC_READ, {.buffer = first, .record = found, .length = LAYOUT_RECORD_SIZE,
                                  .handle = handle}) == SR_OK &&
            first[SF_PROGRAM] == program && first[SF_SECTION] == 0) {
            return found;
        }
    }
    const uint8_t key[SF_KEY_LENGTH] = {program, 0, 0};
    return ut_rec_search(1, highest_used, key, SF_KEY_LENGTH, first, LAYOUT_RECORD_SIZE, 0, handle, LOC_SCREEN_LOAD,
                         MSG_NO_SCREEN_FORMAT);
}

// Screen order of the leading bytes; every value field takes the next free slot.
void convert(const uint8_t* file_record, uint8_t* record, uint8_t*& next_slot) {
    record[SCR_SECTION] = file_record[SF_SECTION];
    record[SCR_KIND] = file_record[SF_KIND];
    record[SCR_ROW] = file_record[SF_ROW];
    record[SCR_COLUMN] = file_record[SF_COLUMN];
    std::memcpy(record + SCR_PROPERTIES, file_record + SCR_PROPERTIES, LAYOUT_RECORD_SIZE - SCR_PROPERTIES);
    uint32_t place = PLACE_NONE;
    if (record[SCR_KIND] == SCREEN_KIND_INPUT && record[SCR_STORAGE] == STORAGE_VALUE && next_slot != nullptr) {
        place = ut_place_of_slot(next_slot);
        next_slot += VALUE_SLOT_SIZE;
    }
    ut_place_put(record, SCR_VALUE_PLACE, place);
}

}  // namespace

void ut_form_file_name(char* name, int size) {
    std::snprintf(name, static_cast<size_t>(size), "%.4sSCFM.DAT", g_program.application);
}

int16_t ut_form_load() {
    ut_layout_fill(g_screen_format);
    char file[16];
    ut_form_file_name(file, sizeof file);
    char name[FILE_PATH_SIZE];
    ut_cfg_file_path(name, "AFILES", file);
    int16_t handle = -1;
    int16_t result = ut_service(SVC_OPEN, {.name = name, .mode = 0, .handle_out = &handle});
    if (result != SR_OK) {
        ut_layout_fill(g_screen_format);
        return ut_msg_show(LOC_SCREEN_LOAD, result, file);
    }
    g_screen_format.handle = handle;

    FileHeader header{};
    result = ut_rec_read_header(&header, handle);
    if (result != SR_OK) return fail(result);
    g_screen_format.highest_used = header.highest_used;

    uint8_t first[LAYOUT_RECORD_SIZE];
    const int32_t f = find_first_record(g_program.program, header.highest_used, first);
    if (f <= 0) return fail(f == 0 ? MSG_NO_SCREEN_FORMAT : static_cast<int16_t>(-f));

    const int32_t values = tmar::get_be16(first + SF_VALUE_COUNT);
    const int32_t count = ut_layout_record_count(first + SF_RECORD_COUNT, f, header.highest_used);
    const int32_t slot_bytes = VALUE_SLOT_SIZE * values + 16;
    const int64_t table_bytes = int64_t{LAYOUT_RECORD_SIZE} * count + 2 * LAYOUT_RECORD_SIZE;
    if (slot_bytes > MEMORY_POOL_SIZE) ut_mem_fail(LOC_SCREEN_LOAD, INT16_MAX);
    auto* slots = static_cast<uint8_t*>(ut_mem_alloc(static_cast<uint16_t>(slot_bytes)));
    if (slots == nullptr) ut_mem_fail(LOC_SCREEN_LOAD, static_cast<int16_t>(slot_bytes));
    if (table_bytes > MEMORY_POOL_SIZE) ut_mem_fail(LOC_SCREEN_LOAD, INT16_MAX);
    auto* table = static_cast<uint8_t*>(ut_mem_alloc(static_cast<uint16_t>(table_bytes)));
    if (table == nullptr) ut_mem_fail(LOC_SCREEN_LOAD, static_cast<int16_t>(table_bytes));
    std::memset(slots, 0, static_cast<size_t>(slot_bytes));

    // The file records are read into the table's end and converted forward into its start;
    // the table is larger by two records, so each record is read before it is overwritten.
    uint8_t* file_records = table + 2 * LAYOUT_RECORD_SIZE;
    result = ut_layout_read_records(f, count, file_records, handle);
    if (result != SR_OK) {
        ut_mem_free(table);
        ut_mem_free(slots);
        ut_msg_show(LOC_SCREEN_LOAD, result, "");
        return fail(result);
    }
    // Only as many value fields as the first record counts get slots: the slot area ends there.
    uint8_t* next_slot = slots;
    uint8_t* slots_end = slots + VALUE_SLOT_SIZE * values;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t file_record[LAYOUT_RECORD_SIZE];
        std::memcpy(file_record, file_records + i * LAYOUT_RECORD_SIZE, LAYOUT_RECORD_SIZE);
        uint8_t* slot = next_slot < slots_end ? next_slot : nullptr;
        convert(file_record, table + i * LAYOUT_RECORD_SIZE, slot);
        if (slot != nullptr) next_slot = slot;
    }
    std::memset(table + count * LAYOUT_RECORD_SIZE, 0xFF, LAYOUT_RECORD_SIZE);

    ut_service(SVC_CLOSE, {.handle = handle});
    g_screen_format.handle = -1;
    g_screen_format.records = ut_mem_reference(table);
    g_screen_format.slots = ut_mem_reference(slots);
    g_screen_format.values = 0;
    g_screen_format.report_file = 0;
    g_screen_format.report_destination = 0;
    return 0;
}
