// Reading the records of a section of the loaded print layout, one at a time. A layout held in
// memory is read from its record table without any file access; a layout too large for the
// memory pool stays open and its records are read from the file, each turned into the
// in-memory form as it comes.
#include <cstring>

#include "data/dictionary.h"
#include "form/layout_print.h"
#include "layout/layout.h"
#include "layout/layout_record.h"
#include "layout/value_place.h"
#include "sys/message_sink.h"
#include "sys/messages.h"
#include "sys/program_context.h"
#include "sys/service.h"

namespace {

// The read position: a record of the table, or a record number of the file.
const uint8_t* s_table_position = nullptr;
int32_t s_file_position = 0;

bool held_in_memory() { return g_print_layout.handle == -1; }

// A file record in the in-memory order of its leading bytes, with no value place: a value
// field of a layout read from its file finds its place through its ValueEntry.
void convert(const uint8_t* file_record, uint8_t* record) {
    uint8_t converted[PRINT_RECORD_SIZE];
    converted[PR_SECTION] = file_record[PF_SECTION];
    converted[PR_KIND] = file_record[PF_KIND];
    converted[PR_LINE] = file_record[PF_LINE];
    converted[PR_COLUMN] = file_record[PF_COLUMN];
    ut_place_put(converted, PR_VALUE_PLACE, PLACE_NONE);
    std::memcpy(converted + SCR_PROPERTIES, file_record + SCR_PROPERTIES, PRINT_RECORD_SIZE - SCR_PROPERTIES);
    std::memcpy(record, converted, PRINT_RECORD_SIZE);
}

int16_t read_in_memory(int16_t mode, int16_t section, uint8_t* record) {
    if (mode == LAYOUT_READ_HEADER) {
        s_table_position = ut_layout_find_section(section);
        if (s_table_position == nullptr) return MSG_NO_LAYOUT_SECTION;
        std::memcpy(record, s_table_position, PRINT_RECORD_SIZE);
        return 0;
    }
    // Without a header read there is no position, and the end record ends every section.
    if (s_table_position == nullptr || s_table_position[PR_SECTION] != section) return LAYOUT_READ_NONE;
    if (mode == LAYOUT_READ_NEXT) {
        s_table_position += PRINT_RECORD_SIZE;
        if (s_table_position[PR_SECTION] != section) return LAYOUT_READ_NONE;
        std::memcpy(record, s_table_position, PRINT_RECORD_SIZE);
        return 0;
    }
    for (const uint8_t* r = s_table_position + PRINT_RECORD_SIZE; r[PR_SECTION] == section; r += PRINT_RECORD_SIZE) {
        if (r[PR_KIND] != PRINT_KIND_REPEAT) continue;
        std::memcpy(record, r, PRINT_RECORD_SIZE);
        return 0;
    }
    return LAYOUT_READ_NONE;
}

int16_t read_from_file(int16_t mode, int16_t section, uint8_t* record) {
    const int16_t handle = g_print_layout.handle;
    const int32_t highest = g_print_layout.highest_used;
    uint8_t file_record[PRINT_RECORD_SIZE];
    const uint8_t key[PF_KEY_LENGTH] = {g_program.program, g_layout_number, static_cast<uint8_t>(section), 0,
                                        static_cast<uint8_t>(mode == LAYOUT_READ_REPEAT ? PRINT_KIND_REPEAT : 0)};
    if (mode == LAYOUT_READ_HEADER) {
        const int32_t found = ut_rec_search(1, highest, key, PF_KEY_LENGTH, file_record, PRINT_RECORD_SIZE, 0, handle,
                                            LOC_PRINT_LINE, MSG_NO_INPUT_FIELD);
        if (found == 0) return MSG_NO_LAYOUT_SECTION;
        if (found < 0) return static_cast<int16_t>(-found);
        s_file_position = found;
    } else if (mode == LAYOUT_READ_NEXT) {
        if (s_file_position <= 0 || s_file_position >= highest) return LAYOUT_READ_NONE;
        ++s_file_position;
        const int16_t result = ut_service(SVC_READ, {.buffer = file_record, .record = s_file_position,
                                                     .length = PRINT_RECORD_SIZE, .handle = handle});
        if (result != SR_OK) return ut_msg_show(LOC_PRINT_LINE, result, "");
        if (file_record[PF_PROGRAM] != g_program.program || file_record[PF_LAYOUT] != g_layout_number ||
            file_record[PF_SECTION] != section)
            return LAYOUT_READ_NONE;
    } else {
        const int32_t found = ut_rec_search_first(1, highest, key, PF_KEY_LENGTH, file_record, PRINT_RECORD_SIZE, 0,
                                                  handle, 0, 0);
        if (found <= 0) return LAYOUT_READ_NONE;
    }
    convert(file_record, record);
    return 0;
}

}  // namespace

int16_t ut_layout_read(int16_t mode, int16_t section, uint8_t* record) {
    // A layout that did not load (or was released) has no sections.
    if (held_in_memory()) return read_in_memory(mode, section, record);
    return read_from_file(mode, section, record);
}
