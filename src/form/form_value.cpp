/*
 * Moves a field's value between the place where it is kept and a FormValue, which carries a number
 * as a double or a text as a string. A field stored as STORAGE_VALUE is copied directly from or to
 * an address in memory. Any other field goes through a file handle and its dictionary descriptor
 * to ut_fld_get or ut_fld_put. In memory the screen field's type decides the layout of the bytes;
 * in a file the descriptor's type does, so the two may differ and are converted here. Numbers out
 * of range are clamped when written, not refused, so checks belong before the write.
 */
#include "form/form_value.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "data/dictionary.h"
#include "data/field.h"
#include "data/record.h"
#include "layout/layout.h"
#include "layout/layout_record.h"
#include "layout/value_place.h"
#include "platform/bytes.h"
#include "sys/message_sink.h"
#include "sys/messages.h"

namespace {

// A text stored in a slot keeps its terminator inside the slot's 8 bytes.
constexpr size_t SLOT_TEXT_LENGTH = VALUE_SLOT_SIZE - 1;

size_t field_length(const uint8_t* field) { return field[SCR_LENGTH] < FORM_TEXT_SIZE ? field[SCR_LENGTH] : FORM_TEXT_SIZE - 1; }

// Finds where a value lives and how many characters of text fit there, terminator not counted: 7
// in a slot, otherwise the field's length. Both callers go by the place, which is null when there
// is none, and not by the result. The letter selects the set of references: ut_form_show passes
// "R" for print and "S" for the screen, and writing uses "S".
int16_t value_place(const uint8_t* field, uint8_t** place, size_t* text_capacity, char letter = 'S') {
    uint32_t reference = PLACE_NONE;
    const int16_t result = ut_form_value_reference(letter, field[SCR_SECTION], ut_form_data_number(field), &reference);
    *place = static_cast<uint8_t*>(ut_place_address(reference));
    *text_capacity = ut_place_is_slot(reference) ? SLOT_TEXT_LENGTH : field_length(field);
    return result;
}

}  // namespace

// NaN needs its own test: it fails both comparisons and would reach the callers' integer casts,
// where its conversion is undefined. Otherwise the nearest limit is taken, so 40000 becomes 32767
// for a 16-bit value.
double ut_form_within(double number, double low, double high) {
    if (std::isnan(number)) return 0;
    return number < low ? low : number > high ? high : number;
}

bool ut_form_is_text_type(uint8_t type) { return type == 'T' || type == 'C'; }

// The number is stored high byte first, whatever the byte order of the machine.
uint16_t ut_form_data_number(const uint8_t* field) { return tmar::get_be16(field + SCR_DATA_NUMBER); }

// The offsets let the same lookup serve a field's own file and the file named in a rule record. A
// negative handle means that the file is not available.
int16_t ut_form_file_handle(const uint8_t* field, int offset_application, int offset_file) {
    char application[SCR_APPLICATION_SIZE + 1] = {};
    std::memcpy(application, field + offset_application, SCR_APPLICATION_SIZE);
    // Only the padding at the end is cut, be it blanks or zeros; blanks inside the name stay. The
    // extra byte of the array keeps a name of full size terminated.
    for (int i = SCR_APPLICATION_SIZE - 1; i >= 0 && (application[i] == ' ' || application[i] == '\0'); --i) application[i] = '\0';
    return ut_dict_find_handle(application, "00", field[offset_file]);
}

int16_t ut_form_read_value(const uint8_t* field, FormValue& value, char letter) {
    // Cleared first, so a failed read or a missing place leaves zero and an empty text rather than
    // the previous field's value.
    value = FormValue{};
    const uint8_t type = field[SCR_TYPE];
    if (field[SCR_STORAGE] == STORAGE_VALUE) {
        uint8_t* place = nullptr;
        size_t capacity = 0;
        value_place(field, &place, &capacity, letter);
        if (place == nullptr) return 0;
        if (ut_form_is_text_type(type)) {
            const size_t length = strnlen(reinterpret_cast<const char*>(place), capacity);
            std::memcpy(value.text, place, length);
            value.text[length] = '\0';
        } else if (type == 'I') {
            int16_t v;
            // Copied as bytes because the place is an untyped address that need not be aligned for
            // the integer.
            std::memcpy(&v, place, sizeof v);
            value.number = v;
        } else if (type == 'L') {
            int32_t v;
            std::memcpy(&v, place, sizeof v);
            value.number = v;
        } else if (type == 'Y') {
            value.number = place[0];
        } else {
            // The remaining types share a double, dates included: a day count is a double in
            // memory but a 32-bit integer in a file.
            std::memcpy(&value.number, place, sizeof value.number);
        }
        return 0;
    }
    const int16_t handle = ut_form_file_handle(field, SCR_APPLICATION, SCR_FILE_NUMBER);
    // Reading reports the missing file itself, while ut_form_write_value only returns the code and
    // leaves the message to its caller.
    if (handle < 0) return ut_msg_show(LOC_FORM_SHOW, MSG_INDEX_NOT_OPEN, "");
    const FieldDescriptor* descriptor = ut_dict_find(field[SCR_RECORD_SECTION], ut_form_data_number(field), handle);
    if (descriptor == nullptr) return MSG_FIELD_NOT_IN_DICTIONARY;
    uint8_t bytes[KEY_MAX_LENGTH + 8] = {};
    const int16_t result = ut_fld_get(field[SCR_RECORD_SECTION], ut_form_data_number(field), bytes, handle);
    if (result != 0) return result;
    switch (descriptor->type) {
    case TYPE_DOUBLE: case TYPE_FIXED: std::memcpy(&value.number, bytes, sizeof value.number); break;
    case TYPE_INT16: { int16_t v; std::memcpy(&v, bytes, sizeof v); value.number = v; break; }
    case TYPE_DAY: case TYPE_INT32: { int32_t v; std::memcpy(&v, bytes, sizeof v); value.number = v; break; }
    case TYPE_BYTE: value.number = bytes[0]; break;
    default: {
        const size_t length = strnlen(reinterpret_cast<const char*>(bytes), descriptor->length < FORM_TEXT_SIZE - 1 ? descriptor->length : FORM_TEXT_SIZE - 1);
        std::memcpy(value.text, bytes, length);
        value.text[length] = '\0';
        // A numeric screen field may rest on a text field of the file: "0012" reads as 12, and a
        // text that does not start with a number leaves the 0 set at the start.
        if (!ut_form_is_text_type(type)) std::sscanf(value.text, "%lf", &value.number);
    }
    }
    return 0;
}

int16_t ut_form_write_value(const uint8_t* field, const FormValue& value) {
    const uint8_t type = field[SCR_TYPE];
    if (field[SCR_STORAGE] == STORAGE_VALUE) {
        uint8_t* place = nullptr;
        size_t capacity = 0;
        value_place(field, &place, &capacity);
        // Without a place nothing is written, and the result is still 0, as in reading.
        if (place == nullptr) return 0;
        if (ut_form_is_text_type(type)) {
            const size_t length = strnlen(value.text, capacity);
            std::memcpy(place, value.text, length);
            // The terminator goes one byte past the capacity, so a place must have capacity + 1
            // bytes: 7 characters and the terminator fill a slot's 8.
            place[length] = '\0';
        } else if (type == 'I') {
            const auto v = static_cast<int16_t>(ut_form_within(value.number, INT16_MIN, INT16_MAX));
            std::memcpy(place, &v, sizeof v);
        } else if (type == 'L') {
            const auto v = static_cast<int32_t>(ut_form_within(value.number, INT32_MIN, INT32_MAX));
            std::memcpy(place, &v, sizeof v);
        } else if (type == 'Y') {
            place[0] = static_cast<uint8_t>(ut_form_within(value.number, 0, UINT8_MAX));
        } else {
            std::memcpy(place, &value.number, sizeof value.number);
        }
        return 0;
    }
    const int16_t handle = ut_form_file_handle(field, SCR_APPLICATION, SCR_FILE_NUMBER);
    if (handle < 0) return MSG_INDEX_NOT_OPEN;
    const FieldDescriptor* descriptor = ut_dict_find(field[SCR_RECORD_SECTION], ut_form_data_number(field), handle);
    if (descriptor == nullptr) return MSG_FIELD_NOT_IN_DICTIONARY;
    uint8_t bytes[KEY_MAX_LENGTH + 8] = {};
    switch (descriptor->type) {
    case TYPE_DOUBLE: case TYPE_FIXED: std::memcpy(bytes, &value.number, sizeof value.number); break;
    // The clamp is needed even for a checked value, because the file's type may be narrower than
    // the screen's: 70000 typed in an "L" field is stored here as 32767.
    case TYPE_INT16: {
        const auto v = static_cast<int16_t>(ut_form_within(value.number, INT16_MIN, INT16_MAX));
        std::memcpy(bytes, &v, sizeof v);
        break;
    }
    case TYPE_DAY: case TYPE_INT32: {
        const auto v = static_cast<int32_t>(ut_form_within(value.number, INT32_MIN, INT32_MAX));
        std::memcpy(bytes, &v, sizeof v);
        break;
    }
    case TYPE_BYTE: bytes[0] = static_cast<uint8_t>(ut_form_within(value.number, 0, UINT8_MAX)); break;
    default: {
        // A text field of the file is filled with blanks past the text, as an empty one is.
        std::memset(bytes, ' ', descriptor->length);
        if (ut_form_is_text_type(type)) {
            std::memcpy(bytes, value.text, strnlen(value.text, descriptor->length));
        } else {
            char number[32];
            // Written without decimals and from the left: 12.7 in a field of five becomes "13" and
            // three blanks.
            std::snprintf(number, sizeof number, "%.0f", value.number);
            std::memcpy(bytes, number, strnlen(number, descriptor->length));
        }
        // Only TYPE_TEXT gets a terminator, one byte past its length; the other types handled here
        // stay padded with blanks.
        if (descriptor->type == TYPE_TEXT) bytes[descriptor->length] = '\0';
    }
    }
    return ut_fld_put(field[SCR_RECORD_SECTION], ut_form_data_number(field), bytes, handle);
}
