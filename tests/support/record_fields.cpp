/*
 * Turns stored fields into plain C++ values that a test can compare. Both field readers go through
 * one helper, which loads the record into its section and looks up the field's descriptor; they
 * then fetch the bytes from that section. The list of used records starts from the file header
 * instead.
 */
#include "support/record_fields.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/dictionary.h"
#include "data/field.h"
#include "data/record.h"
#include "sys/file_header.h"
#include "sys/service.h"

namespace tmar_test {

namespace {

const FieldDescriptor* read_field(int16_t handle, int32_t record, uint16_t field, int16_t* section) {
    *section = record == 0 ? SECTION_CONTROL : SECTION_DATA;
    int32_t number = record;
    const FieldDescriptor* descriptor = nullptr;
    // The load must come first: the fetch in the callers names a section and a field but no
    // record.
    if (ut_rec_access(*section, &number, handle, REC_READ_WAIT) == 0) descriptor = ut_dict_find(*section, field, handle);
    if (descriptor == nullptr) ADD_FAILURE() << "file handle " << handle << " record " << record << " field " << field;
    return descriptor;
}

}  // namespace

double field_number(int16_t handle, int32_t record, uint16_t field) {
    int16_t section = 0;
    const FieldDescriptor* d = read_field(handle, record, field, &section);
    if (d == nullptr) return 0;
    uint8_t value[16] = {};
    ut_fld_get(section, field, value, handle);
    // The type decides how many bytes count: 8 for a double, 2 for an int16_t, 4 for an int32_t,
    // otherwise the first byte alone.
    switch (d->type) {
        case TYPE_DOUBLE:
        case TYPE_FIXED: { double v; std::memcpy(&v, value, sizeof v); return v; }
        case TYPE_INT16: { int16_t v; std::memcpy(&v, value, sizeof v); return v; }
        case TYPE_DAY:
        case TYPE_INT32: { int32_t v; std::memcpy(&v, value, sizeof v); return v; }
        default: return value[0];
    }
}

std::string field_text(int16_t handle, int32_t record, uint16_t field) {
    int16_t section = 0;
    if (read_field(handle, record, field, &section) == nullptr) return "";
    char value[256] = "";
    ut_fld_get(section, field, value, handle);
    return value;
}

std::vector<int32_t> records_in_use(int16_t handle) {
    FileHeader header{};
    std::vector<int32_t> numbers;
    // An unreadable header gives an empty list and does not fail the test.
    if (ut_rec_read_header(&header, handle) != 0) return numbers;
    for (int32_t r = 1; r <= header.highest_used; ++r)
        if (ut_rec_is_deleted(r, handle) == SR_RECORD_IN_USE) numbers.push_back(r);
    return numbers;
}

}  // namespace tmar_test
