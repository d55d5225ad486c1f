// The 30 fields program 22 changes, the criteria every run starts from and the check of a
// conversion as the operator types it.
#include <algorithm>
#include <cstring>

#include "base/format.h"
#include "base/number.h"
#include "customer/change_values.h"
#include "sys/date.h"

namespace {

// The bounds a numeric field keeps: the money bounds follow the company's decimals, the
// codes the record counts of their files.
enum class Bounds : uint8_t { NONE, MONEY, DATE, SALESPERSONS, TAX_CODES, PERCENT, FIXED };

// One row describes a changeable field. The type letter picks how the value is stored and parsed:
// T is text, D and F take decimals, and I, J and Y hold whole numbers. The bounds are kept as a
// rule because most of them depend on the run.
struct ChangeField {
    const char* name;
    uint16_t data_number;
    char type;
    // For text, how many characters a range compares; for the other types, the width a conversion
    // is padded to. A finished conversion is cut to it in both cases.
    uint8_t length;
    Bounds bounds;
    double highest;  // Bounds::FIXED: 0 .. highest
};

// The position in the table is the field number the operator types, so row 0 is a filler. Moving a
// row also shifts its screen section and may break CATEGORY_FIELD.
constexpr ChangeField FIELDS[CHANGE_FIELD_COUNT + 1] = {
    {"", 0, 0, 0, Bounds::NONE, 0},
    {"Customer Name", 19, 'T', 30, Bounds::NONE, 0},
    {"Address #1", 20, 'T', 25, Bounds::NONE, 0},
    {"Address #2", 21, 'T', 25, Bounds::NONE, 0},
    {"Address #3", 22, 'T', 25, Bounds::NONE, 0},
    {"Zip Code", 23, 'T', 10, Bounds::NONE, 0},
    {"Key Contact", 24, 'T', 25, Bounds::NONE, 0},
    {"Telephone", 25, 'T', 16, Bounds::NONE, 0},
    {"Category Code", 26, 'T', 8, Bounds::NONE, 0},
    {"Credit Limit", 27, 'D', 14, Bounds::MONEY, 0},
    {"Last Activity Date", 38, 'J', 9, Bounds::DATE, 0},
    {"Salesperson Number", 39, 'I', 6, Bounds::SALESPERSONS, 0},
    {"Tax Code Area 1", 40, 'Y', 4, Bounds::TAX_CODES, 0},
    {"Tax Code Area 2", 41, 'Y', 4, Bounds::TAX_CODES, 0},
    {"Tax Code Area 3", 42, 'Y', 4, Bounds::TAX_CODES, 0},
    {"Tax Code Area 4", 43, 'Y', 4, Bounds::TAX_CODES, 0},
    {"Ship Via", 44, 'T', 10, Bounds::NONE, 0},
    {"Service Charge Pct.", 45, 'F', 11, Bounds::PERCENT, 0},
    {"Pricing Class", 46, 'Y', 2, Bounds::FIXED, 9},
    {"Purge Flag", 48, 'Y', 2, Bounds::FIXED, 2},
    {"Tax Exemption No.", 49, 'T', 15, Bounds::NONE, 0},
    {"Customer Status", 57, 'Y', 3, Bounds::FIXED, 1},
    {"Default Carrier No.", 58, 'Y', 4, Bounds::FIXED, 255},
    {"Payment Days", 59, 'I', 6, Bounds::FIXED, 32767},
    {"First Of Month Flag", 60, 'T', 1, Bounds::NONE, 0},
    {"Discount Days", 61, 'I', 6, Bounds::FIXED, 32767},
    {"First Of Month Flag", 62, 'T', 1, Bounds::NONE, 0},
    {"Discount Percent", 63, 'F', 11, Bounds::PERCENT, 0},
    {"YTD Service Charges", 64, 'D', 14, Bounds::MONEY, 0},
    {"Last Yr Service Chg.", 65, 'D', 14, Bounds::MONEY, 0},
    {"Terms", 66, 'T', 10, Bounds::NONE, 0},
};

constexpr int SCREEN_AMOUNT_DIGITS = 9;
constexpr int CATEGORY_FIELD = 8;
constexpr int CATEGORY_WIDTH = 8;
// Field 27 gets section 31 and field 28 gets section 35, because sections 32 to 34 serve other
// screens.
constexpr int LAST_FIRST_RANGE_SECTION = 27;  // fields 1-27 use section n + 4, the rest n + 7

// A number of `count` nines, with `decimals` nines after the point.
double nines(int count, int decimals) {
    // The digits are built as a whole number first and the point is moved afterwards: nines(4, 2)
    // reaches 999999, then two divisions give 9999.99.
    double value = 0;
    for (int i = 0; i < count + decimals; ++i) value = value * 10 + 9;
    for (int i = 0; i < decimals; ++i) value /= 10;
    return value;
}

bool is_operator(char c) { return c == '*' || c == '+' || c == '-' || c == '/'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool numeric_with_decimals(char type) { return type == 'D' || type == 'F'; }

}  // namespace

const char* ar_change_field_name(int field) { return field >= 1 && field <= CHANGE_FIELD_COUNT ? FIELDS[field].name : ""; }

// Needs run.decimals, run.salespersons and run.tax_codes already set, since the bounds are worked
// out from them.
void ar_change_init_criteria(ChangeRun& run) {
    const int d = run.decimals;
    for (int n = 1; n <= CHANGE_FIELD_COUNT; ++n) {
        const ChangeField& field = FIELDS[n];
        ChangeCriterion& c = run.criteria[n];
        // Drops the conversion, selection and range that an earlier run left behind.
        c = ChangeCriterion{};
        c.section = static_cast<int16_t>(n <= LAST_FIRST_RANGE_SECTION ? n + 4 : n + 7);
        c.data_number = field.data_number;
        c.type = field.type;
        c.length = field.length;
        switch (field.bounds) {
        case Bounds::NONE: break;
        case Bounds::MONEY:
            c.decimals = static_cast<uint8_t>(d);
            // The negative side has one digit less, which leaves room for the sign. With 2
            // decimals the bounds are -999999999.99 and 9999999999.99, both 13 characters long.
            c.lower_max = -nines(11 - d, d);
            c.upper_max = nines(12 - d, d);
            break;
        case Bounds::DATE:
            c.lower_max = ut_date_to_days("00/00/00");
            c.upper_max = ut_date_to_days("12.31.99");
            break;
        case Bounds::SALESPERSONS: c.upper_max = static_cast<double>(run.salespersons); break;
        case Bounds::TAX_CODES: c.upper_max = static_cast<double>(run.tax_codes); break;
        case Bounds::PERCENT:
            c.decimals = 4;
            c.lower_max = -nines(4, 4);
            c.upper_max = nines(4, 4);
            break;
        case Bounds::FIXED: c.upper_max = field.highest; break;
        }
        if (field.bounds == Bounds::MONEY) {
            // A range is typed into an amount field of the screen, which holds at most 9 digits
            // before the point: the range spans everything the screen can show and keep.
            c.from_value = std::max(c.lower_max, -nines(SCREEN_AMOUNT_DIGITS, d));
            c.to_value = std::min(c.upper_max, nines(SCREEN_AMOUNT_DIGITS, d));
        } else if (c.type == 'T') {
            // Blanks to z is the widest text range. It must be filled even for a field whose range
            // is never opened, because ar_change_build_keys packs the ends of all fields.
            std::memset(c.from_text, ' ', c.length);
            c.from_text[c.length] = '\0';
            std::memset(c.to_text, 'z', c.length);
            c.to_text[c.length] = '\0';
        } else {
            c.from_value = c.lower_max;
            c.to_value = c.upper_max;
        }
    }
    // Unlike the field ranges, this one is tested for every customer, so it has to start wide
    // open.
    std::strcpy(run.number_from, "      ");
    std::strcpy(run.number_to, "zzzzzz");
}

// Turns the typed text into the form ar_change_customer reads later. On false, normalised is empty
// and the caller keeps the old conversion.
bool ar_change_check_conversion(const ChangeCriterion& c, int field, const char* text, char* normalised) {
    normalised[0] = '\0';
    if (c.type == 'T') {
        if (field == CATEGORY_FIELD) ut_fmt_sprintf(normalised, CHANGE_CONVERSION_SIZE, "%*s", CATEGORY_WIDTH, text);
        else ut_fmt_sprintf(normalised, CHANGE_CONVERSION_SIZE, "%s", text);
    } else {
        // Leading blanks are not skipped: a conversion that starts with one is refused.
        const char first = text[0];
        // A leading sign is an operation on the present value: "-5" subtracts 5 and does not mean
        // minus five.
        const bool step = is_operator(first);
        double number = 0;  // a date counts as 0
        // Of a date field everything but a step is a date, typed with digits or not.
        if (step || c.type != 'J') {
            if (!step && !is_digit(first)) return false;
            const char* operand = step ? text + 1 : text;
            if (numeric_with_decimals(c.type)) {
                if (ut_num_parse(operand, &number, 'D') != 0) return false;
            } else {
                int32_t whole = 0;
                if (ut_num_parse(operand, &whole, 'L') != 0) return false;
                number = whole;
            }
        }
        // A step's operand is held to the field's own bounds too, so "*3" is refused for a field
        // that ends at 2. The result of the step is limited separately in stepped().
        if (number < c.lower_max || number > c.upper_max) return false;
        const int width = c.length;
        if (c.type == 'J' && !step) {
            // ut_date_check takes no argument; the text goes in and comes back through the shared
            // g_date_entry.
            std::strncpy(g_date_entry, text, DATE_ENTRY_SIZE - 1);
            g_date_entry[DATE_ENTRY_SIZE - 1] = '\0';
            ut_date_check();
            std::memcpy(normalised, g_date_entry, DATE_TEXT_LENGTH);
            normalised[DATE_TEXT_LENGTH] = '\0';
        } else if (numeric_with_decimals(c.type)) {
            // Left-justified, so that the first character is the operator or a digit:
            // ar_change_customer tells a step from a plain value by it, and a leading blank would
            // count as a step.
            if (step) ut_fmt_sprintf(normalised, CHANGE_CONVERSION_SIZE, "%c%-*.*f", first, width, static_cast<int>(c.decimals), number);
            else ut_fmt_sprintf(normalised, CHANGE_CONVERSION_SIZE, "%-*.*f", width, static_cast<int>(c.decimals), number);
        } else {
            const auto whole = static_cast<int32_t>(number);
            if (step) ut_fmt_sprintf(normalised, CHANGE_CONVERSION_SIZE, "%c%-*ld", first, width, whole);
            else ut_fmt_sprintf(normalised, CHANGE_CONVERSION_SIZE, "%-*ld", width, whole);
        }
    }
    // The operator comes on top of the padded width: "+5" for a field of length 6 is formatted to
    // 7 characters, and the cut takes off a trailing blank. Text that is too long loses its end
    // here.
    if (std::strlen(normalised) > c.length) normalised[c.length] = '\0';
    return true;
}
