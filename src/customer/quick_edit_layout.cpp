// The fields program 21 offers and the stations' layouts in file 20.
//
// A layout record lies at the number of its station, not where the record layer would put a
// new one: a layout written into a free record is counted into the file's header under the
// lock of record 0 (as an add counts it), and an emptied one is deleted, so the header always
// agrees with the records in use.
#include <cstring>

#include "customer/quick_edit.h"
#include "data/dictionary.h"
#include "data/field.h"
#include "data/record.h"
#include "sys/file_header.h"
#include "sys/messages.h"
#include "sys/service.h"

namespace {

struct QuickEditField {
    const char* name;
    int16_t section;
};

constexpr QuickEditField FIELDS[QUICK_EDIT_FIELD_COUNT + 1] = {
    {"", 0},
    {"Customer Number", 7},      {"Customer Name", 10},       {"Address #1", 11},
    {"Address #2", 12},          {"Address #3", 13},          {"Zip Code", 14},
    {"Key Contact", 15},         {"Telephone", 16},           {"Category Code", 17},
    {"Credit Limit", 18},        {"Last Activity Date", 19},  {"Salesperson Number", 20},
    {"Tax Code Area 1", 21},     {"Tax Code Area 2", 22},     {"Tax Code Area 3", 23},
    {"Tax Code Area 4", 24},     {"Ship Via", 25},            {"Service Charge Pct.", 26},
    {"Pricing Class", 27},       {"Purge Flag", 28},          {"Tax Exemption No.", 29},
    {"Customer Status", 30},     {"Default Carrier No.", 31}, {"Payment Days", 32},
    {"First Of Month Flag", 33}, {"Discount Days", 34},       {"First Of Month Flag", 35},
    {"Discount Percent", 36},    {"YTD Service Charges", 37}, {"Last Yr Service Chg.", 38},
    {"Terms", 39},
};

constexpr int16_t UNDEFINED_STATION = 99;
constexpr int32_t LAST_LAYOUT_RECORD = 32;
constexpr int32_t HEADER_RECORD = 0;

}  // namespace

const char* ar_quick_edit_field_name(int field) {
    return field >= 1 && field <= QUICK_EDIT_FIELD_COUNT ? FIELDS[field].name : "";
}

int16_t ar_quick_edit_field_section(int field) {
    return field >= 1 && field <= QUICK_EDIT_FIELD_COUNT ? FIELDS[field].section : 0;
}

bool ar_quick_edit_is_key_field(int field) { return field == 1 || field == 2 || field == 8; }

int32_t ar_quick_edit_layout_record(int16_t station) {
    const int32_t record = int32_t{station} + 1;
    return station == UNDEFINED_STATION || record > LAST_LAYOUT_RECORD || record < 1 ? 1 : record;
}

void ar_quick_edit_check_layout(QuickEditLayout& layout) {
    if (!ar_quick_edit_is_key_field(layout.field[1])) {
        layout = QuickEditLayout{};
        layout.field[1] = 1;
    }
    layout.mode[1] = QUICK_EDIT_SHOW;
}

bool ar_quick_edit_read_layout(int16_t handle, int32_t record, QuickEditLayout& layout) {
    layout = QuickEditLayout{};
    if (ut_rec_is_deleted(record, handle) != SR_RECORD_IN_USE) return false;
    if (ut_rec_access(SECTION_DATA, &record, handle, REC_READ_WAIT) != 0) return false;
    for (int i = 1; i <= QUICK_EDIT_POSITIONS; ++i) {
        ut_fld_get(SECTION_DATA, static_cast<uint16_t>(QE_FIELD + i), &layout.field[i], handle);
        char mode[2] = "";
        ut_fld_get(SECTION_DATA, static_cast<uint16_t>(QE_MODE + i), mode, handle);
        layout.mode[i] = mode[0] == ' ' ? '\0' : mode[0];
    }
    ar_quick_edit_check_layout(layout);
    return true;
}

int16_t ar_quick_edit_write_layout(int16_t handle, int32_t record, const QuickEditLayout& layout) {
    const bool in_use = ut_rec_is_deleted(record, handle) == SR_RECORD_IN_USE;
    if (layout.field[1] == 0) return in_use ? ut_rec_access(SECTION_DATA, &record, handle, REC_DELETE) : 0;
    ut_fld_clear_section(SECTION_DATA, handle);
    for (int i = 1; i <= QUICK_EDIT_POSITIONS; ++i) {
        const char mode[2] = {layout.field[i] == 0 ? '\0' : layout.mode[i], '\0'};
        ut_fld_put(SECTION_DATA, static_cast<uint16_t>(QE_FIELD + i), &layout.field[i], handle);
        ut_fld_put(SECTION_DATA, static_cast<uint16_t>(QE_MODE + i), mode, handle);
    }
    if (in_use) return ut_rec_access(SECTION_DATA, &record, handle, REC_WRITE);
    // A free record comes into use: the header counts it, under the lock of record 0.
    RecordLock lock(HEADER_RECORD, handle);
    if (lock.result() != 0) return ut_rec_error(lock.result(), handle);
    FileHeader header{};
    int16_t result = ut_rec_read_header_held(&header, handle);
    if (result != 0) return result;
    // A header that counts the file full (or more than full, when damaged) has no count to
    // raise: the layout is refused as an added record would be.
    if (header.in_use >= header.capacity) return ut_rec_error(MSG_FILE_FULL, handle);
    result = ut_rec_access(SECTION_DATA, &record, handle, REC_WRITE);
    if (result != 0) return result;
    header.in_use += 1;
    if (record > header.highest_used) header.highest_used = record;
    return ut_rec_write_header_held(&header, handle);
}
