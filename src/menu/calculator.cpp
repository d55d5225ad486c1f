// The desk calculator. It works like an adding machine: an operator key completes the
// pending operation with the number just entered and becomes the new pending operation; "="
// completes it and leaves the result as the entry, so "S" hands the result to the field.
#include "menu/calculator.h"

#include <cmath>
#include <cstring>

#include "base/format.h"
#include "base/number.h"
#include "menu/calculator_tape.h"
#include "screen/editor.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "sys/station_record.h"
#include "sys/system.h"
#include "window/help.h"

// Static storage, so the pointer the field editor gets from ut_calc_install outlives the
// calculator window. The next run overwrites it; 81 bytes hold 80 characters and the terminating
// zero.
char g_calc_result[CALC_RESULT_SIZE];

namespace {

constexpr int16_t WINDOW_TOP = 4;
constexpr int16_t WINDOW_LEFT = 12;
constexpr int16_t WINDOW_ROWS = 14;
constexpr int16_t WINDOW_COLUMNS = 54;
constexpr int16_t ATTR_CALC = ATTR_SELECT;
constexpr int16_t INTERIOR_ROWS = 13;
constexpr int16_t PAD_WIDTH = 25;          // the key pad and display, columns 1-25
constexpr int16_t PAD_DIVIDER_COLUMN = 26;
constexpr int16_t MEMORY_ROW = 1;
constexpr int16_t DISPLAY_ROW = 3;
constexpr int16_t DISPLAY_COLUMN = 7;
constexpr int16_t DISPLAY_WIDTH = 19;      // columns 7-25
constexpr int16_t ERROR_COLUMN = 2;
constexpr int16_t MEMORY_COLUMN = 8;
constexpr int16_t MEMORY_WIDTH = 18;       // columns 8-25

// The valid range of a shown value; the two bounds differ in their last decimal.
constexpr double LOWEST_VALUE = -999999999.999;
constexpr double HIGHEST_VALUE = 999999999.9999;
// What a division by 0 gives: outside the valid range, so it shows as an error.
constexpr double DIVISION_BY_ZERO = -9999999999.0;
// Limits the decimals that can be typed and the rounding in percent_key. The "%.4lf" formats of
// the display, the tape and the handed-back text repeat the 4, so they must change together with
// it.
constexpr int MAX_DECIMALS = 4;
constexpr int ENTRY_TEXT_SIZE = 24;
constexpr char HELP_KIND = 'C';

struct PadLabel {
    int16_t row;
    int16_t column;
    const char* text;
};

constexpr PadLabel PAD_LABELS[] = {
    {5, 2, "MC"}, {5, 8, "7"},  {5, 13, "8"},  {5, 18, "9"},  {5, 23, "*"},
    {7, 2, "MR"}, {7, 8, "4"},  {7, 13, "5"},  {7, 18, "6"},  {7, 23, "/"},
    {9, 2, "M-"}, {9, 8, "1"},  {9, 13, "2"},  {9, 18, "3"},  {9, 23, "-"},
    {11, 2, "M+"}, {11, 8, "0"}, {11, 13, "."}, {11, 18, "="}, {11, 23, "+"},
    {13, 3, "S"}, {13, 7, "Q"}, {13, 11, "C"}, {13, 15, "N"}, {13, 19, "T"}, {13, 23, "%"},
};

// The state of one run; ut_calc_open makes a fresh one, so memory and pending operation do not
// carry over to the next. When typed is empty a digit starts a new entry, otherwise it is
// appended, so code that puts a result into entry must empty typed too.
struct Calculator {
    double accumulator = 0.0;
    double entry = 0.0;
    double memory = 0.0;
    char pending = 0;            // pending operator, 0 = none
    // The entry as typed, without its sign; empty when the entry is a result.
    char typed[ENTRY_TEXT_SIZE] = "";
    bool negative = false;       // sign of the typed entry
    bool after_operator = false; // the last key was an operator: a second one replaces it
    bool error = false;          // a value left the valid range; only C clears it
    char key_before_memory = 0;  // the key before M: M+ and M- take the accumulator after an operator
    CalcTape tape;
};

bool in_range(double value) { return value >= LOWEST_VALUE && value <= HIGHEST_VALUE; }

// Folds letters to upper case, so "s" and "S" act alike. A code outside 1 to 127 gives 0, which
// matches none of the key characters; ut_calc_open tests such keys by their raw code.
char upper(int16_t key) {
    if (key >= 'a' && key <= 'z') return static_cast<char>(key - 'a' + 'A');
    return key > 0 && key < 128 ? static_cast<char>(key) : 0;
}

void bell() { ut_scr_putc(static_cast<char>(KEY_BELL)); }

double round_to_decimals(double value) {
    ut_num_round(&value, MAX_DECIMALS, NUM_ROUND_NEAREST);
    return value;
}

// Shows a computed value and is the one place that enters the error state. An out-of-range value
// drops the running calculation but leaves the memory as it is.
void show_value(Calculator& c, double value) {
    // The whole pad width is blanked first: "Error" fills columns 2 to 6 and would leave the
    // digits of an older number standing in columns 7 to 25.
    ut_scr_printf_at(DISPLAY_ROW, 1, ATTR_CALC, "%*r", PAD_WIDTH, ' ');
    if (!in_range(value)) {
        ut_scr_printf_at(DISPLAY_ROW, ERROR_COLUMN, ATTR_ERROR, "\aError");
        c.error = true;
        c.accumulator = 0.0;
        c.entry = 0.0;
        c.pending = 0;
        c.typed[0] = '\0';
        return;
    }
    ut_scr_printf_at(DISPLAY_ROW, DISPLAY_COLUMN, ATTR_CALC, "%*.4lf", DISPLAY_WIDTH, value);
}

// A typed entry is shown as typed, so that its point and decimals are seen as they come.
void show_typed(const Calculator& c) {
    char text[ENTRY_TEXT_SIZE + 1];
    ut_fmt_sprintf(text, "%s%s", c.negative ? "-" : "", c.typed);
    ut_scr_printf_at(DISPLAY_ROW, 1, ATTR_CALC, "%*r", PAD_WIDTH, ' ');
    ut_scr_printf_at(DISPLAY_ROW, DISPLAY_COLUMN, ATTR_CALC, "%*s", DISPLAY_WIDTH, text);
}

void show_memory(const Calculator& c) {
    ut_scr_printf_at(MEMORY_ROW, MEMORY_COLUMN, ATTR_CALC, "%*.4lf", MEMORY_WIDTH, c.memory);
}

void tape_number(Calculator& c, double value, const char* label) {
    char line[TAPE_LINE_SIZE];
    if (!in_range(value)) {
        tape_add(c.tape, "Overflow Error");
        return;
    }
    // The longest line, "-999999999.9990  Tot", has 20 characters, so it fits both the 26-byte
    // line and the 21 columns shown.
    ut_fmt_sprintf(line, "%.4lf  %s", value, label);
    tape_add(c.tape, line);
}

void draw_window() {
    const auto vertical_line = static_cast<char>(g_station_record[ST_VERTICAL_LINE]);
    const auto horizontal_line = static_cast<char>(g_station_record[ST_HORIZONTAL_LINE]);
    for (int16_t row = 1; row <= INTERIOR_ROWS; ++row) {
        // Fills columns 1 to 53: 48 blanks, the line in column 49, 4 blanks. Column 49 must agree
        // with the tape, which prints 21 characters from column 28 and then the same line. The
        // fill comes first, since it would wipe out the labels.
        ut_scr_printf_at(row, 1, ATTR_CALC, "%48r%c%4r", ' ', vertical_line, ' ');
    }
    ut_scr_printf_at(0, 18, ATTR_HINT, "Calculator-%s", LIBRARY_VERSION);
    for (int16_t row = 1; row <= INTERIOR_ROWS; ++row) {
        ut_scr_printf_at(row, PAD_DIVIDER_COLUMN, ATTR_CALC, "%c", vertical_line);
    }
    ut_scr_printf_at(2, 1, ATTR_CALC, "%*r", PAD_WIDTH, horizontal_line);
    ut_scr_printf_at(4, 1, ATTR_CALC, "%*r", PAD_WIDTH, horizontal_line);
    ut_scr_printf_at(MEMORY_ROW, 1, ATTR_CALC, "Memory");
    for (const PadLabel& label : PAD_LABELS) ut_scr_printf_at(label.row, label.column, ATTR_CALC, "%s", label.text);
    ut_scr_printf_at(WINDOW_ROWS, 5, ATTR_HINT, "F1=Help");
}

double typed_value(const char* typed, bool negative) {
    double value = 0.0;
    ut_num_parse(typed, &value, 'D');
    return negative ? -value : value;
}

void type_digit_or_point(Calculator& c, char key) {
    if (c.typed[0] == '\0') {  // a new entry begins
        // The sign belonged to the number before, so a new entry starts positive; N has to follow
        // a digit to make it negative.
        c.negative = false;
        c.entry = 0.0;
    }
    const char* point = std::strchr(c.typed, '.');
    const size_t length = std::strlen(c.typed);
    const bool too_many_decimals = point != nullptr && std::strlen(point + 1) >= MAX_DECIMALS;
    // Refuses a second point, a fifth decimal ("1.2345" takes no more digits) and a text that
    // would leave no room for its terminating zero: 23 characters are the most.
    if ((key == '.' && point != nullptr) || (key != '.' && too_many_decimals) || length + 1 >= ENTRY_TEXT_SIZE) {
        bell();
        return;
    }
    char longer[ENTRY_TEXT_SIZE];
    std::memcpy(longer, c.typed, length);
    longer[length] = key;
    longer[length + 1] = '\0';
    // Drops a leading zero before a digit, so "0" then "5" becomes "5", while "0." keeps its zero.
    // The length + 1 bytes moved include the terminating zero.
    if (longer[0] == '0' && longer[1] >= '0' && longer[1] <= '9') std::memmove(longer, longer + 1, length + 1);
    const double value = typed_value(longer, c.negative);
    // The longer text is tried in a copy, so a refused key leaves the entry as it was: "999999999"
    // followed by another 9 rings the bell and stays.
    if (!in_range(value)) {
        bell();
        return;
    }
    std::strcpy(c.typed, longer);
    c.entry = value;
    c.after_operator = false;
    show_typed(c);
}

void take_back_digit(Calculator& c) {
    const size_t length = std::strlen(c.typed);
    if (length == 0) {
        bell();
        return;
    }
    c.typed[length - 1] = '\0';
    // The value is parsed again from the shortened text with its sign kept: -12 becomes -1.
    c.entry = typed_value(c.typed, c.negative);
    show_typed(c);
}

// Completes the pending operation with the entry; the result becomes the accumulator.
double complete_pending(Calculator& c) {
    // With no operator pending the entry itself is the result, which is how the first number
    // reaches the accumulator. There is no precedence: 2 + 3 * 4 = makes 5 at the "*" and then 20.
    switch (c.pending) {
    case '+': return c.accumulator + c.entry;
    case '-': return c.accumulator - c.entry;
    case '*': return c.accumulator * c.entry;
    case '/': return c.entry == 0.0 ? DIVISION_BY_ZERO : c.accumulator / c.entry;
    default: return c.entry;
    }
}

void operator_key(Calculator& c, char key) {
    char label[2] = {key, '\0'};
    // A second operator in a row corrects the first and computes nothing: 5 + * leaves 5 waiting
    // to be multiplied. Without this test the entry, which still holds 5, would be added to
    // itself.
    if (c.after_operator) {
        c.pending = key;
        char line[TAPE_LINE_SIZE];
        // 20 blanks put the sign in column 21, the last one the tape shows.
        ut_fmt_sprintf(line, "%*r%c", TAPE_LINE_SIZE - 6, ' ', key);
        tape_add(c.tape, line);
        return;
    }
    tape_number(c, c.entry, label);
    const double result = complete_pending(c);
    c.typed[0] = '\0';
    if (!in_range(result)) {
        tape_add(c.tape, "Overflow Error");
        show_value(c, result);
        return;
    }
    c.accumulator = result;
    c.entry = result;
    c.pending = key;
    c.after_operator = true;
    show_value(c, result);
}

// Writes two tape lines, the last number and the total. The total stays usable as the entry: 2 + 3
// = and then * 4 = gives 20. A digit typed instead starts a new calculation, since nothing is
// pending.
void equals_key(Calculator& c) {
    tape_number(c, c.entry, "=");
    const double result = complete_pending(c);
    c.typed[0] = '\0';
    c.pending = 0;
    c.after_operator = false;
    tape_number(c, result, "Tot");
    if (in_range(result)) {
        c.accumulator = result;
        c.entry = result;
    }
    show_value(c, result);
}

// Turns the entry into that percentage of the accumulator and leaves the operator pending: 200 +
// 10 % makes the entry 0.1 and then 20, and "=" gives 220.
void percent_key(Calculator& c) {
    c.entry = round_to_decimals(c.entry * 0.01);
    c.entry = round_to_decimals(c.accumulator * c.entry);
    c.typed[0] = '\0';
    c.after_operator = false;
    tape_number(c, c.entry, "%");
    show_value(c, c.entry);
}

void negate_key(Calculator& c) {
    c.entry = -c.entry;
    // The two bounds differ, so a typed entry can leave the range by its sign alone.
    if (c.typed[0] != '\0' && in_range(c.entry)) {
        c.negative = !c.negative;
        show_typed(c);
    } else {
        // A result has no typed text and is shown by value. A typed 999999999.9999 gets here too:
        // negated it lies below the lowest bound, and show_value reports the error.
        c.typed[0] = '\0';
        show_value(c, c.entry);
    }
}

void clear_key(Calculator& c) {
    c.accumulator = 0.0;
    c.entry = 0.0;
    c.pending = 0;
    c.typed[0] = '\0';
    c.negative = false;
    c.after_operator = false;
    c.error = false;
    show_value(c, 0.0);
}

bool is_operator(char key) { return key == '+' || key == '-' || key == '*' || key == '/'; }

// M+, M-, MR, MC, by the pad codes W, X, Y, Z or by M and the second key.
void memory_key(Calculator& c, char which) {
    // Right after an operator the running result is meant: 2 + 3 + M+ adds 5 to the memory.
    const double operand = is_operator(c.key_before_memory) ? c.accumulator : c.entry;
    switch (which) {
    case '+':
        c.memory += operand;
        tape_number(c, operand, "M+");
        break;
    case '-':
        c.memory -= operand;
        tape_number(c, operand, "M-");
        break;
    case 'R':
        c.entry = c.memory;
        tape_number(c, c.entry, "MR");
        break;
    case 'C':
        // The old memory goes to the entry before it is cleared: with 12 in memory, MC leaves 12
        // on the display and 0 in memory.
        c.entry = c.memory;
        c.memory = 0.0;
        tape_number(c, c.entry, "MC");
        break;
    }
    // The recalled number counts as an operand: with after_operator cleared, an operator after 10
    // * MR completes the multiplication instead of replacing the "*".
    c.typed[0] = '\0';
    c.after_operator = false;
    show_memory(c);
    show_value(c, c.entry);
}

int16_t read_key() {
    char none[1] = "";
    // A field of length 0 takes no text, so each call gives back one key, with the cursor at the
    // right end of the display.
    return ut_edit_field(DISPLAY_ROW, PAD_WIDTH, ATTR_CALC, 0, none);
}

// The keys that still work in the error state: leaving, clearing, the tape and help.
bool works_in_error_state(char key, int16_t code) {
    return key == 'C' || key == 'Q' || key == 'S' || key == 'T' || code == KEY_ESCAPE || code == KEY_UP ||
           code == KEY_DOWN || code == KEY_HELP;
}

}  // namespace

int16_t ut_calc_open(int16_t field_length) {
    // Emptied before the window is opened, so a failed open or leaving without S does not hand
    // back the text of an earlier run.
    g_calc_result[0] = '\0';
    const int16_t opened = ut_win_open(WINDOW_TOP, WINDOW_LEFT, WINDOW_ROWS, WINDOW_COLUMNS, ATTR_WINDOW);
    if (opened != 0) return opened;
    draw_window();
    Calculator c;
    tape_open(c.tape);
    tape_draw(c.tape);
    show_memory(c);
    show_value(c, 0.0);

    char previous = 0;
    for (;;) {
        const int16_t code = read_key();
        const char key = code == KEY_RETURN ? '=' : upper(code);
        // Tested before the key is dispatched, so digits and operators are refused after an error
        // until C. A refused key does not become previous either.
        if (c.error && !works_in_error_state(key, code)) {
            bell();
            continue;
        }
        if (key == 'S' || key == 'Q' || code == KEY_ESCAPE) {
            if (key == 'S') {
                char text[CALC_RESULT_SIZE];
                ut_fmt_sprintf(text, "%.4lf", c.entry);
                // The length may be negative; its size counts. A field of 5 turns 1234.5 into
                // "1234.", cut by characters without rounding. strncpy writes no terminating zero
                // when it cuts, so it is set separately.
                const auto length = static_cast<size_t>(field_length < 0 ? -field_length : field_length);
                std::strncpy(g_calc_result, text, length < sizeof g_calc_result ? length : sizeof g_calc_result - 1);
                g_calc_result[length < sizeof g_calc_result ? length : sizeof g_calc_result - 1] = '\0';
            }
            break;
        }
        if (key == 'M') {
            c.key_before_memory = previous;
            // Read here and not by the main loop, so "+" and "-" after M do not act as operators,
            // nor C as clear.
            const char second = upper(read_key());
            if (second == '+' || second == '-' || second == 'R' || second == 'C') {
                memory_key(c, second);
            } else {
                bell();
            }
        } else if (key >= 'W' && key <= 'Z') {
            c.key_before_memory = previous;
            // The letter's distance from W is the index: W gives "+", Z gives "C".
            memory_key(c, "+-RC"[key - 'W']);
        } else if ((key >= '0' && key <= '9') || key == '.') {
            type_digit_or_point(c, key);
        } else if (is_operator(key)) {
            operator_key(c, key);
        } else if (key == '=') {
            equals_key(c);
        } else if (key == '%') {
            percent_key(c);
        } else if (key == 'N') {
            negate_key(c);
        } else if (key == 'C') {
            clear_key(c);
        } else if (key == 'T') {
            tape_clear(c.tape);
        } else if (code == KEY_BACKSPACE || code == KEY_DELETE || code == KEY_LEFT) {
            take_back_digit(c);
        } else if (code == KEY_UP || code == KEY_DOWN) {
            if (!tape_scroll(c.tape, code == KEY_UP ? -1 : 1)) bell();
        } else if (code == KEY_HELP) {
            ut_help_show(0, 0, HELP_KIND, 0);
        } else {
            bell();
        }
        previous = key;
    }
    tape_close(c.tape);
    ut_win_close();
    return 0;
}

void ut_calc_install() {
    ut_edit_set_calculator([](int16_t field_length) -> const char* {
        // The return code is not needed: when the window does not open, the result is empty.
        ut_calc_open(field_length);
        return g_calc_result;
    });
}
