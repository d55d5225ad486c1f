/*
 * Converts field values between the words of a source and the program form, the bytes in which the
 * data layer exchanges a value with a program. field_from_text and field_to_text are the two
 * directions and choose by the field's type letter; program_form_size and program_form_room give
 * the sizes of the buffers. Numbers are in the byte order of the machine, as they are copied
 * straight from and to C++ values.
 */
#include "admin/field_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "data/dictionary.h"
#include "sys/date.h"

namespace admin {

namespace {

template <typename T>
std::vector<uint8_t> bytes_of(T value) {
    std::vector<uint8_t> out(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

template <typename T>
T value_at(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// A Y field of one byte is written as a number from 0 to 255, a longer one as hex.
bool is_byte_number(const FieldSource& field) { return field.type == 'Y' && field.length == 1; }

// Gives the shortest text that reads back as the same double, which may have an exponent.
std::string decimal_text(double value) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

}  // namespace

// This can differ from the length in the record: an F field takes 4 bytes there and 8 here, and a
// T field of 30 needs 31 for its closing NUL.
size_t program_form_size(const FieldSource& field) {
    switch (field.type) {
        case 'D':
        case 'F': return sizeof(double);
        case 'I': return sizeof(int16_t);
        case 'J':
        case 'L': return sizeof(int32_t);
        case 'T': return field.length + 1u;
        default: return field.length;
    }
}

std::vector<uint8_t> field_from_text(const FieldSource& field, const std::string& word, const SourceLine& at) {
    // Puts the word alone into a copy of the line, so that integer() checks the range and reports
    // an error with the position of the original line.
    auto whole = [&](long low, long high) {
        SourceLine one = at;
        one.words = {word};
        return one.integer(0, low, high);
    };
    switch (field.type) {
        case 'D':
        case 'F': {
            SourceLine one = at;
            one.words = {word};
            return bytes_of(one.decimal(0));
        }
        case 'I': return bytes_of(static_cast<int16_t>(whole(-32768, 32767)));
        // The lowest value is written as a subtraction because 2147483648 does not fit a 32-bit
        // long, even before the minus sign.
        case 'L': return bytes_of(static_cast<int32_t>(whole(-2147483647L - 1, 2147483647L)));
        case 'J': {
            // The text for no date, stored as 0. It must be caught here, because the test below
            // refuses day numbers of 0 or less.
            if (word == "00/00/00") return bytes_of(int32_t{0});
            if (word.size() != DATE_TEXT_LENGTH) at.fail("'" + word + "' is not a date MM/DD/YY");
            int32_t days = ut_date_to_days(word.c_str());
            // Converting back must give the very same text, which refuses a spelling that
            // ut_date_to_days accepts but ut_date_from_days writes differently.
            if (days <= 0 || word != ut_date_from_days(days)) at.fail("'" + word + "' is not a date MM/DD/YY");
            return bytes_of(days);
        }
        case 'T': {
            if (word.size() > field.length)
                at.fail("'" + word + "' is longer than the " + std::to_string(field.length) + " characters of field " +
                        std::to_string(field.data_number));
            // The rest is filled with NULs: a word of 3 characters in a field of 5 gives 6 bytes,
            // the last 3 of them zero.
            std::vector<uint8_t> out(field.length + 1u, 0);
            std::memcpy(out.data(), word.data(), word.size());
            return out;
        }
        default: break;
    }
    if (is_byte_number(field)) return {static_cast<uint8_t>(whole(0, 255))};
    // Two characters for "x:" and two for each byte: a field of 2 bytes takes 6, such as x:0aff.
    // An exact length lets the loop below read in pairs.
    if (word.size() != 2 + 2u * field.length || word.compare(0, 2, "x:") != 0)
        at.fail("field " + std::to_string(field.data_number) + " takes " + std::to_string(field.length) +
                " bytes written x:HEX");
    std::vector<uint8_t> out;
    for (size_t i = 2; i < word.size(); i += 2) {
        unsigned value = 0;
        auto result = std::from_chars(word.data() + i, word.data() + i + 2, value, 16);
        // from_chars stops at the first character that is no hex digit, so both were digits only
        // if it reached the end of the pair.
        if (result.ptr != word.data() + i + 2) at.fail("'" + word + "' is not hexadecimal");
        out.push_back(static_cast<uint8_t>(value));
    }
    return out;
}

// The caller must supply at least program_form_size bytes, as no length is passed.
std::string field_to_text(const FieldSource& field, const uint8_t* program_form) {
    switch (field.type) {
        case 'D':
        case 'F': return decimal_text(value_at<double>(program_form));
        case 'I': return std::to_string(value_at<int16_t>(program_form));
        case 'L': return std::to_string(value_at<int32_t>(program_form));
        case 'J': {
            int32_t days = value_at<int32_t>(program_form);
            return days <= 0 ? "00/00/00" : ut_date_from_days(days);
        }
        case 'T': {
            std::string text(reinterpret_cast<const char*>(program_form), field.length);
            while (!text.empty() && text.back() == ' ') text.pop_back();
            return quote(text);
        }
        default: break;
    }
    if (is_byte_number(field)) return std::to_string(program_form[0]);
    static const char* digits = "0123456789abcdef";
    std::string out = "x:";
    for (int i = 0; i < field.length; ++i) {
        // Upper half of the byte first: 0x0a gives "0a", the order in which field_from_text reads
        // it.
        out += digits[program_form[i] >> 4];
        out += digits[program_form[i] & 15];
    }
    return out;
}

// Allows for a whole record and a double besides the field's own size. In a record of 100 bytes, a
// T field of 30 needs 31, the record gives 108, and the result is 109. Without a row for the
// handle, only the field's size counts.
size_t program_form_room(const FieldSource& field, int16_t handle) {
    const FileHandleRow* row = ut_dict_row(handle);
    const size_t widest = row == nullptr ? 0 : size_t{row->record_length} + sizeof(double);
    return std::max(program_form_size(field), widest) + 1;
}

}  // namespace admin
