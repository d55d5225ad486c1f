// Field access and byte order. Every conversion goes through a field-sized scratch copy, so a
// dictionary that gives a numeric field an unusual length never makes a conversion read or
// write beyond the field.
#include "data/field.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/number.h"
#include "data/dictionary.h"
#include "platform/bytes.h"
#include "sys/message_sink.h"
#include "sys/messages.h"

namespace {

constexpr int16_t RECORD_NUMBER_SIZE = 4;
// A descriptor's length is one byte, so at most 255: a scratch buffer of this size holds the
// stored form of any field.
constexpr int FIELD_MAX_LENGTH = 256;

double round4(double value) {
    ut_num_round(&value, 4, NUM_ROUND_NEAREST);
    return value;
}

// F: four implied decimals. The value is rounded at four places before each scaling step, so
// that 0.00005 is stored as 1 and a value keyed as 12.3456 comes back as 12.3456.
int32_t fixed_from_double(double value) {
    value = round4(value);
    value = round4(value * 100.0);
    // The final cast drops the fraction, so this rounding matters: 12.3456 becomes 1234.56 and
    // then 123456, where a product landing just below would be cut to 123455.
    value = round4(value * 100.0);
    // Beyond the 32 bits the field holds, the nearest value it can hold is kept (a plain
    // conversion would be undefined).
    if (std::isnan(value)) return 0;
    // Both limits are exact as doubles, so the cast below only sees values in range. In program
    // terms the largest value kept is 214748.3647.
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Undoes the scaling in the same two steps, 123456 to 1234.56 to 12.3456, rounding each time to
// remove the residue of multiplying by 0.01, which has no exact binary form.
double fixed_to_double(int32_t stored) {
    double value = round4(static_cast<double>(stored) * 0.01);
    return round4(value * 0.01);
}

// The stored form of a program value, `descriptor.length` bytes in `stored`.
void to_stored(const FieldDescriptor& descriptor, const void* source, uint8_t* stored) {
    const size_t length = descriptor.length;
    std::memset(stored, 0, length);
    // Numeric values are encoded here at full size and then cut to the field's length, so the
    // source must hold the whole program type even when the field is shorter.
    uint8_t natural[8] = {};
    switch (descriptor.type) {
    case TYPE_DOUBLE: {
        double value;
        std::memcpy(&value, source, sizeof value);
        // Doubles are stored least significant byte first, unlike the integer types below, and
        // only four decimals survive the storing.
        tmar::put_le_double(natural, round4(value));
        std::memcpy(stored, natural, std::min<size_t>(length, 8));
        return;
    }
    case TYPE_FIXED: {
        double value;
        std::memcpy(&value, source, sizeof value);
        tmar::put_be32s(natural, fixed_from_double(value));
        std::memcpy(stored, natural, std::min<size_t>(length, 4));
        return;
    }
    case TYPE_INT16: {
        int16_t value;
        std::memcpy(&value, source, sizeof value);
        tmar::put_be16s(natural, value);
        std::memcpy(stored, natural, std::min<size_t>(length, 2));
        return;
    }
    case TYPE_DAY:
    case TYPE_INT32: {
        int32_t value;
        std::memcpy(&value, source, sizeof value);
        tmar::put_be32s(natural, value);
        std::memcpy(stored, natural, std::min<size_t>(length, 4));
        return;
    }
    // Text longer than the field is cut, and no NUL is stored. "AB" in a field of five bytes
    // becomes A, B and three spaces.
    case TYPE_TEXT: {
        const char* text = static_cast<const char*>(source);
        size_t copied = 0;
        while (copied < length && text[copied] != '\0') {
            stored[copied] = static_cast<uint8_t>(text[copied]);
            ++copied;
        }
        std::memset(stored + copied, ' ', length - copied);
        return;
    }
    // Byte strings have no terminator to stop at, so the source must supply all `length` bytes.
    default:
        std::memcpy(stored, source, length);
    }
}

// The program form of a field's stored bytes.
void to_program(const FieldDescriptor& descriptor, const uint8_t* stored, void* destination) {
    const size_t length = descriptor.length;
    uint8_t natural[8] = {};
    // Bytes a short field lacks stay zero, and the numeric cases always write the full program
    // type to the destination.
    std::memcpy(natural, stored, std::min<size_t>(length, 8));
    switch (descriptor.type) {
    case TYPE_DOUBLE: {
        const double value = tmar::get_le_double(natural);
        std::memcpy(destination, &value, sizeof value);
        return;
    }
    case TYPE_FIXED: {
        const double value = fixed_to_double(tmar::get_be32s(natural));
        std::memcpy(destination, &value, sizeof value);
        return;
    }
    case TYPE_INT16: {
        const int16_t value = tmar::get_be16s(natural);
        std::memcpy(destination, &value, sizeof value);
        return;
    }
    case TYPE_DAY:
    case TYPE_INT32: {
        const int32_t value = tmar::get_be32s(natural);
        std::memcpy(destination, &value, sizeof value);
        return;
    }
    case TYPE_TEXT:
        std::memcpy(destination, stored, length);
        // The destination needs length + 1 bytes. The padding spaces are handed over with the
        // text.
        static_cast<char*>(destination)[length] = '\0';
        return;
    default:
        std::memcpy(destination, stored, length);
    }
}

}  // namespace

// The shift works on a promoted int, and the cast drops what moved above 16 bits: 0x1234 becomes
// 0x3412.
uint16_t ut_swap16(uint16_t value) { return static_cast<uint16_t>((value << 8) | (value >> 8)); }

uint32_t ut_swap32(uint32_t value) {
    return (value << 24) | ((value << 8) & 0x00FF0000u) | ((value >> 8) & 0x0000FF00u) | (value >> 24);
}

int16_t ut_fld_get(int16_t section, uint16_t data_number, void* destination, int16_t handle) {
    const FieldDescriptor* descriptor = ut_dict_find(section, data_number, handle);
    if (descriptor == nullptr)
        return ut_msg_show(LOC_FIELD_GET, MSG_FIELD_NOT_IN_DICTIONARY, ut_dict_file_name(handle));
    const uint8_t* place = ut_dict_place(*descriptor);
    // A field without a place, as in an index file, leaves the destination untouched and still
    // returns 0.
    if (place != nullptr) to_program(*descriptor, place, destination);
    return 0;
}

int16_t ut_fld_put(int16_t section, uint16_t data_number, const void* source, int16_t handle) {
    FieldDescriptor* descriptor = ut_dict_find(section, data_number, handle);
    if (descriptor == nullptr)
        return ut_msg_show(LOC_FIELD_PUT, MSG_FIELD_NOT_IN_DICTIONARY, ut_dict_file_name(handle));
    uint8_t* place = ut_dict_place(*descriptor);
    if (place == nullptr) return 0;
    uint8_t stored[FIELD_MAX_LENGTH];
    to_stored(*descriptor, source, stored);
    // The mark says whether the stored value now differs from the value last read; comparing
    // stored forms keeps an unchanged integer or padded text from counting as a change.
    if (const uint8_t* saved = ut_dict_saved_place(*descriptor)) {
        // The comparison is with the saved copy, not with the buffer's present bytes, so putting
        // the old value back turns Y into N again. A primary key part keeps its P either way.
        const bool differs = std::memcmp(stored, saved, descriptor->length) != 0;
        if (differs && descriptor->key_mark == MARK_UNCHANGED) descriptor->key_mark = MARK_CHANGED;
        if (!differs && descriptor->key_mark == MARK_CHANGED) descriptor->key_mark = MARK_UNCHANGED;
    }
    std::memcpy(place, stored, descriptor->length);
    return 0;
}

int16_t ut_fld_clear_section(int16_t section, int16_t handle) {
    FieldDescriptor* descriptor = ut_dict_find(section, 0, handle);
    if (descriptor == nullptr)
        return ut_msg_show(LOC_FIELD_CLEAR, MSG_SECTION_WITHOUT_FIELDS, ut_dict_file_name(handle));
    // Section 255 shares its number with the end entry: the walk stops at that entry itself.
    const uint8_t first = descriptor->section;
    // The walk relies on a section's fields lying next to each other in the list. Taking the
    // section from the descriptor found lets a request for section 0 clear the section of the
    // first match.
    for (; descriptor->section == first && descriptor->data_number != DESCRIPTOR_END_DATA_NUMBER; ++descriptor) {
        if (uint8_t* place = ut_dict_place(*descriptor))
            std::memset(place, descriptor->type == TYPE_TEXT ? ' ' : 0, descriptor->length);
        // The mark is reset without a comparison and the saved copy stays as it was; a later
        // ut_fld_put compares with that copy again.
        if (descriptor->key_mark == MARK_CHANGED) descriptor->key_mark = MARK_UNCHANGED;
    }
    return 0;
}

// Only record_length bytes are filled: the saved copies lie behind the record in the same buffer
// and keep their contents, as do the change marks.
void ut_fld_fill_buffer(int16_t handle) {
    const FileHandleRow* row = ut_dict_row(handle);
    if (row == nullptr) return;
    if (uint8_t* buffer = ut_dict_record_buffer(handle)) std::memset(buffer, 0xFF, row->record_length);
}

int16_t ut_fld_pack_key(void* destination, int32_t record, int16_t data_handle, int16_t index_handle,
                        int16_t* length) {
    const bool old_key = record < 0;
    // Widened to 64 bits before the sign is turned, because -INT32_MIN does not fit in 32 bits.
    const auto record_number = static_cast<uint32_t>(old_key ? -int64_t{record} : int64_t{record});
    const FieldDescriptor* key_field = ut_dict_find(SECTION_CONTROL, 0, index_handle);
    if (key_field == nullptr)
        return ut_msg_show(LOC_PACK_KEY, MSG_FIELD_NOT_IN_DICTIONARY, ut_dict_file_name(index_handle));
    auto* key = static_cast<uint8_t*>(destination);
    int16_t key_length = 0;
    // The index file's descriptors supply only the data numbers and their order; lengths and bytes
    // come from the data file's fields. The walk goes on to the end entry, across section changes.
    for (; key_field->section != DESCRIPTOR_END_SECTION || key_field->data_number != DESCRIPTOR_END_DATA_NUMBER;
         ++key_field) {
        const FieldDescriptor* field = ut_dict_find(SECTION_DATA, key_field->data_number, data_handle);
        const uint8_t* place = field ? ut_dict_place(*field) : nullptr;
        // A missing field also gives a null place, so this test must come first to keep
        // field->length from being reached. Room for the record number is counted in, which leaves
        // 252 bytes for the fields. On this return *length is not set, and the destination may
        // hold part of a key.
        if (place == nullptr || key_length + field->length + RECORD_NUMBER_SIZE > KEY_MAX_LENGTH)
            return ut_msg_show(LOC_PACK_KEY, MSG_FIELD_NOT_IN_DICTIONARY, ut_dict_file_name(data_handle));
        const uint8_t* saved = ut_dict_saved_place(*field);
        // Primary parts, and fields without a saved copy, use the present bytes even for the old
        // key.
        if (old_key && field->key_mark != MARK_PRIMARY && saved != nullptr) place = saved;
        std::memcpy(key + key_length, place, field->length);
        key_length = static_cast<int16_t>(key_length + field->length);
    }
    // The record number keeps keys with equal fields distinct, and this byte order makes a
    // bytewise comparison follow the number. Fields of 6 and 2 bytes with record 300 give 12 bytes
    // ending in 00 00 01 2C.
    tmar::put_be32(key + key_length, record_number);
    *length = static_cast<int16_t>(key_length + RECORD_NUMBER_SIZE);
    return 0;
}
