// Checking and storing a typed value: the bounds of its type, the field's validation rule,
// then the conversion into the form the record buffer or the value place holds.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/number.h"
#include "data/dictionary.h"
#include "data/field.h"
#include "data/key_index.h"
#include "form/form.h"
#include "form/form_value.h"
#include "layout/layout.h"
#include "layout/layout_record.h"
#include "platform/bytes.h"
#include "sys/date.h"
#include "sys/service.h"

namespace {

// Compared with the absolute value in ut_form_store, so it bounds an "F" amount on both sides of
// zero, whatever the field's width.
constexpr double FIXED_POINT_LIMIT = 214748.36;
constexpr int AMOUNT_INTEGER_DIGITS_MAX = 9;

// The text read as a number: false when it is not one.
bool number_of(const char* text, double* value) {
    *value = 0;
    return ut_num_parse(text, value, 'D') == 0;
}

// Fractions are refused, not rounded: "12.5" fails because its floor is 12. Both bounds are
// included, so a number accepted here passes the clamping in ut_form_write_value unchanged if it
// is stored in the same width.
bool whole_in(const char* text, double low, double high) {
    double value = 0;
    return number_of(text, &value) && value == std::floor(value) && value >= low && value <= high;
}

// The largest amount a "D" field can show: the digits of its length less the sign column and
// the point, at most nine before the point.
double amount_limit(const uint8_t* field) {
    // The count of decimals is the low seven bits; the same byte is also tested for NUM_NO_SIGN,
    // so it must be masked before any arithmetic.
    const int decimals = field[SCR_DECIMALS] & 0x7F;
    int digits = field[SCR_LENGTH];
    if ((field[SCR_DECIMALS] & NUM_NO_SIGN) == 0) --digits;
    if (decimals > 0) --digits;
    int integer_digits = digits - decimals;
    if (integer_digits > AMOUNT_INTEGER_DIGITS_MAX) integer_digits = AMOUNT_INTEGER_DIGITS_MAX;
    if (integer_digits < 0) integer_digits = 0;
    // Length 10 with 2 decimals and a sign leaves 10 - 1 - 1 = 8 digits, 6 of them before the
    // point: 1000000 - 0.01 = 999999.99. Length 3 with the same decimals would leave -1 before the
    // point, is raised to 0, and gives 0.99.
    return std::pow(10.0, integer_digits) - std::pow(10.0, -decimals);
}

// An empty text counts as blank too, since the span is then 0 and the terminator stands there.
bool blank(const char* text) { return text[std::strspn(text, " ")] == '\0'; }

// A typed date that is not empty but does not normalise to a date is refused.
bool date_typed(const char* text) { return std::strpbrk(text, "123456789.") != nullptr; }

int length_of(const uint8_t* field) { return field[SCR_LENGTH] < FORM_TEXT_SIZE ? field[SCR_LENGTH] : FORM_TEXT_SIZE - 1; }

// Cuts the text to the field's length, then pads it: with length 6, "42" becomes "42" and four
// blanks under "L", four blanks and "42" under "R". Under any other setting it is only cut.
void justify(const uint8_t* field, char* text) {
    const int length = length_of(field);
    text[std::strlen(text) > static_cast<size_t>(length) ? length : std::strlen(text)] = '\0';
    const int missing = length - static_cast<int>(std::strlen(text));
    char justified[FORM_TEXT_SIZE];
    if (field[SCR_JUSTIFY] == 'L') {
        std::snprintf(justified, sizeof justified, "%s%*s", text, missing, "");
    } else if (field[SCR_JUSTIFY] == 'R') {
        std::snprintf(justified, sizeof justified, "%*s%s", missing, "", text);
    } else {
        return;
    }
    // The whole array is copied, not just the string, so the caller's buffer must hold
    // FORM_TEXT_SIZE bytes even for a short field.
    std::memcpy(text, justified, FORM_TEXT_SIZE);
}

// The rule record of the current field: kind 4 at its row and column among the records that
// follow it in the section.
const uint8_t* rule_of(const uint8_t* field) {
    // There is no count to stop the loop: it ends at the first record of another section, so a
    // section's records must stand together and be followed by one that differs.
    for (const uint8_t* r = field; r[SCR_SECTION] == field[SCR_SECTION]; r += SCREEN_RECORD_SIZE) {
        if (r[SCR_KIND] == SCREEN_KIND_RULE && r[SCR_ROW] == field[SCR_ROW] && r[SCR_COLUMN] == field[SCR_COLUMN]) return r;
    }
    return nullptr;
}

std::string rule_text(const uint8_t* rule, int offset, size_t size) {
    const char* at = reinterpret_cast<const char*>(rule + offset);
    // A value that fills its area has no terminator, so the length is bounded by the area's size.
    return std::string(at, strnlen(at, size));
}

std::string without_trailing_blanks(const char* text) {
    std::string s = text;
    // For a text of blanks only, the search gives npos; adding 1 wraps to 0 and the whole text is
    // erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

bool in_list(const uint8_t* rule, const char* text) {
    const std::string values = rule_text(rule, SCR_RULE_LIST_VALUES, SCR_RULE_LIST_SIZE);
    const std::string wanted = without_trailing_blanks(text);
    size_t at = 0;
    // The count limits the search as well as the bars: with a count of 2, "A|B|C" accepts A and B
    // but not C. Only the typed text loses its trailing blanks, so the list's items must be
    // written without them.
    for (int i = 0; i < rule[SCR_RULE_LIST_COUNT] && at <= values.size(); ++i) {
        const size_t bar = values.find('|', at);
        if (values.substr(at, bar - at) == wanted) return true;
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    return false;
}

// The key must exist in the index; the text becomes the key's first field-length characters.
int16_t key_exists(const uint8_t* field, const uint8_t* rule, char* text) {
    // Tested before the file is looked up, so a blank is refused even when there is no handle; any
    // other text then passes unchanged.
    if (blank(text)) return -1;
    const int16_t handle = ut_form_file_handle(rule, SCR_RULE_FILE_APPLICATION, SCR_RULE_FILE_NUMBER);
    if (handle < 0) return 0;
    const std::string typed = without_trailing_blanks(text);
    uint8_t key[KEY_MAX_LENGTH] = {};
    std::memcpy(key, typed.data(), typed.size() < KEY_MAX_LENGTH ? typed.size() : KEY_MAX_LENGTH);
    if (ut_key_find(key, static_cast<int16_t>(typed.size()), KEY_EXACT, handle) <= 0) return -1;
    const int length = length_of(field);
    std::memcpy(text, key, static_cast<size_t>(length));
    text[length] = '\0';
    return 0;
}

// The text is taken as a record number. "7" needs record 7 to be in use, "7.5" and "-1" are
// refused, and "0" passes only when zero_allowed is set. The upper bound is tested before the
// cast, which could not hold a larger number.
int16_t record_exists(const uint8_t* rule, const char* text, bool zero_allowed) {
    const int16_t handle = ut_form_file_handle(rule, SCR_RULE_FILE_APPLICATION, SCR_RULE_FILE_NUMBER);
    if (handle < 0) return 0;
    double number = 0;
    if (!number_of(text, &number) || number != std::floor(number)) return -1;
    if (number == 0 && zero_allowed) return 0;
    if (number < 1 || number > INT32_MAX) return -1;
    return ut_rec_is_deleted(static_cast<int32_t>(number), handle) == SR_RECORD_IN_USE ? 0 : -1;
}

int16_t in_range(const uint8_t* field, const uint8_t* rule, const char* text) {
    const std::string low = rule_text(rule, SCR_RULE_LOW, SCR_RULE_LOW_SIZE);
    const std::string high = rule_text(rule, SCR_RULE_HIGH, SCR_RULE_HIGH_SIZE);
    // Texts are compared byte by byte, so "9" is above "10" here, while the numeric comparison
    // below puts it under. Both limits belong to the range.
    if (field[SCR_TYPE] == 'T') return std::strcmp(text, low.c_str()) >= 0 && std::strcmp(text, high.c_str()) <= 0 ? 0 : -1;
    double value = 0;
    double lowest = 0;
    double highest = 0;
    if (!number_of(text, &value)) return -1;
    number_of(low.c_str(), &lowest);
    number_of(high.c_str(), &highest);
    return value >= lowest && value <= highest ? 0 : -1;
}

}  // namespace

// Returns 0 when the value is accepted. It works on g_form_field, not on the section passed. The
// text is writable because a key rule replaces it with the key found.
int16_t ut_form_check(int16_t, char* text) {
    const uint8_t* field = g_form_field;
    if (field == nullptr || !ut_form_enterable(field) || field[SCR_HAS_RULE] != 'Y') return 0;
    // For a date the flag alone makes an entry compulsory; no rule record is looked up.
    if (field[SCR_TYPE] == 'J') return std::strncmp(text, "00/00/00", DATE_TEXT_LENGTH) == 0 || blank(text) ? -1 : 0;
    const uint8_t* rule = rule_of(field);
    if (rule == nullptr) return 0;
    switch (rule[SCR_RULE_KIND]) {
    case '3': case 'S': return in_list(rule, text) ? 0 : -1;
    case '1': case 'V': return key_exists(field, rule, text);
    case 'D': return record_exists(rule, text, false);
    case '2': return record_exists(rule, text, true);
    // Every other kind is a range, including "F" and "4", whose limits ut_form_set_range can
    // replace.
    default: return in_range(field, rule, text);
    }
}

// The text must have room for FORM_TEXT_SIZE bytes, as it is rewritten in place: dates are
// normalised, texts justified, keys completed. Those changes remain even if the rule then refuses
// the value; a refusal leaves the stored value as it was.
int16_t ut_form_store(int16_t section, char* text) {
    const uint8_t* field = g_form_field;
    if (field == nullptr) return -1;
    const uint8_t type = field[SCR_TYPE];
    double number = 0;
    switch (type) {
    case 'D':
        // The limit is applied before rounding: where it is 999999.99, a typed 999999.994 is
        // refused although two decimals would bring it back within.
        if (!number_of(text, &number) || std::fabs(number) > amount_limit(field)) return -1;
        break;
    case 'F':
        if (!number_of(text, &number) || std::fabs(number) > FIXED_POINT_LIMIT) return -1;
        break;
    case 'I':
        if (!whole_in(text, INT16_MIN, INT16_MAX)) return -1;
        break;
    case 'L':
        // Not bounded by the field's width, but by what 32 bits hold.
        if (!whole_in(text, INT32_MIN, INT32_MAX)) return -1;
        break;
    case 'Y':
        if (!whole_in(text, 0, 255)) return -1;
        break;
    case 'J': {
        // After ut_date_check, "00/00/00" can mean an empty date or an unusable one. This flag
        // tells them apart: typed zeros or blanks are accepted as empty, while a text with other
        // digits is refused.
        const bool typed = date_typed(text);
        std::snprintf(g_date_entry, sizeof g_date_entry, "%.8s", text);
        ut_date_check();
        if (typed && std::strcmp(g_date_entry, "00/00/00") == 0) return -1;
        std::snprintf(text, FORM_TEXT_SIZE, "%s", g_date_entry);
        break;
    }
    // Justified before the rule is checked, so a text range sees the padding, and a list sees the
    // leading blanks of a right-justified value.
    case 'T': justify(field, text); break;
    default: break;
    }
    if (field[SCR_HAS_RULE] == 'Y') {
        const int16_t rule = ut_form_check(section, text);
        if (rule != 0) return rule;
    }
    FormValue value;
    if (ut_form_is_text_type(type)) {
        std::snprintf(value.text, sizeof value.text, "%s", text);
    } else if (type == 'J') {
        value.number = ut_date_to_days(text);
        if (value.number < 0) value.number = 0;
    } else {
        // Parsed again, not taken from the bounds check, because a key rule may have replaced the
        // text since.
        number_of(text, &value.number);
        const int decimals = field[SCR_DECIMALS] & 0x7F;
        if (type == 'D' || type == 'F')
            ut_num_round(&value.number, static_cast<int16_t>(decimals > 6 ? 6 : decimals), static_cast<char>(field[SCR_ROUNDING]));
    }
    return ut_form_write_value(field, value);
}
