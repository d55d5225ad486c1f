// The field editor. The work buffer holds the text being edited; the caller's text is only
// written when the edit ends in a way that keeps it. Only the part of the field that changed
// is shown again (from the cursor on), so editing one field sends little to the terminal.
#include "screen/editor.h"

#include <cstring>

#include "screen/abort_prompt.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "sys/station_record.h"

namespace {

constexpr int16_t HINT_ROW = 21;
constexpr int16_t HINT_COLUMN = 72;
constexpr int16_t HINT_FROM_WINDOW_RIGHT = 7;  // inside a window: on its bottom frame
constexpr int16_t LOOKUP_HINT_COLUMN = 17;
constexpr const char* LOOKUP_HINT = "F6=Look-Up";
// Must equal the length of LOOKUP_HINT: show_chars writes this many characters without looking for
// the end of the text.
constexpr int16_t LOOKUP_HINT_WIDTH = 10;
constexpr int16_t MESSAGE_ROW = 23;
// Keeps the six low bits, so the editor's flag ATTR_UPCASE (64) does not reach the screen: 64 + 7
// becomes 7.
constexpr int16_t ATTRIBUTE_BITS = 0x3F;

// Set while the calculator runs from a field, so that Ctrl-C inside it does not open another.
bool g_calculator_open = false;
FieldCalculator g_calculator = nullptr;
// Whether the operator changed the text of the field edited last (ut_edit_typed).
bool g_typed = false;

// The state of one edit, local to ut_edit_field, so that a field edited by the calculator does not
// disturb the one it was opened from. Throughout, 0 <= cursor <= text_length <= length, and
// work[length] is NUL; the moves in the work buffer rely on both.
struct FieldEdit {
    int16_t row;
    int16_t column;
    int16_t bits;             // the field's attribute bits when not being edited
    int16_t length;           // positions of the field
    bool blank_field;         // edit starts empty (negative length)
    bool upcase;
    bool cut_on_return;
    bool lookup_offered;
    bool inserting;           // insert mode; every field starts in change mode
    int16_t hint_row;
    int16_t hint_column;
    char* caller_text;
    char work[EDIT_FIELD_MAX + 1];
    int16_t cursor;           // l: index of the cursor in the text
    int16_t text_length;      // h
};

char fill_character() { return static_cast<char>(g_station_record[ST_FILL_CHARACTER]); }
char horizontal_line() { return static_cast<char>(g_station_record[ST_HORIZONTAL_LINE]); }

void put_chars(const char* text, int count) {
    for (int i = 0; i < count; ++i) ut_scr_putc(text[i]);
}

void put_repeated(char character, int count) {
    for (int i = 0; i < count; ++i) ut_scr_putc(character);
}

// `count` characters of `text` at (row, column).
void show_chars(int16_t row, int16_t column, int16_t bits, const char* text, int count) {
    ut_scr_goto(row, column);
    ut_scr_attr(bits);
    put_chars(text, count);
}

// The fill character of empty input positions, `count` times from (row, column).
void show_fill(int16_t row, int16_t column, int count) {
    ut_scr_goto(row, column);
    ut_scr_attr(ATTR_INPUT);
    put_repeated(fill_character(), count);
}

// `text` left-justified in `width` columns and cut to them.
void show_padded(int16_t row, int16_t column, int16_t bits, const char* text, int width) {
    // The bounded count stops at `width`, so a longer text is cut and the number of blanks after
    // it cannot become negative.
    const int shown = static_cast<int>(strnlen(text, static_cast<size_t>(width)));
    show_chars(row, column, bits, text, shown);
    put_repeated(' ', width - shown);
}

int16_t input_bits(const FieldEdit& e) { return static_cast<int16_t>(e.bits | ATTR_INPUT); }

void show_mode_hint(const FieldEdit& e) {
    show_chars(e.hint_row, e.hint_column, ATTR_HINT, e.inserting ? "Ins" : "Chg", 3);
}

// Draws the frame line back over the hint. Clearing the flag makes a second call harmless, but
// callers that still need to know whether a look-up was offered must test it first.
void erase_lookup_hint(FieldEdit& e) {
    if (!e.lookup_offered) return;
    ut_scr_goto(HINT_ROW, LOOKUP_HINT_COLUMN);
    ut_scr_attr(ATTR_HINT);
    put_repeated(horizontal_line(), LOOKUP_HINT_WIDTH);
    e.lookup_offered = false;
}

// The work buffer from the caller's text (or empty for a blank field), shown with the fill
// characters after it; the cursor goes to the start.
void load_caller_text(FieldEdit& e) {
    // Zeroing the whole buffer supplies the terminator that strncpy leaves out when the caller's
    // text fills the field.
    std::memset(e.work, 0, sizeof e.work);
    if (e.blank_field) {
        show_fill(e.row, e.column, e.length);
    } else {
        std::strncpy(e.work, e.caller_text, static_cast<size_t>(e.length));
        const auto shown = static_cast<int16_t>(std::strlen(e.work));
        show_chars(e.row, e.column, input_bits(e), e.work, shown);
        show_fill(static_cast<int16_t>(e.row), static_cast<int16_t>(e.column + shown), e.length - shown);
    }
    e.cursor = 0;
    e.text_length = static_cast<int16_t>(std::strlen(e.work));
}

// Leaving the field clears a message the operator has now seen.
void clear_message_line() {
    // With a window open only the flag is reset and the row is left as it stands, since row 23
    // would then be counted in the window.
    if (!ut_scr_message_line()) return;
    ut_scr_set_message_line(false);
    if (ut_win_depth() == 0) ut_scr_clear_line(MESSAGE_ROW);
}

// Texts with these first characters get their own treatment: go_back does not store them, and
// accept cuts them at the cursor.
bool is_note_text(const char* text) { return text[0] == ';' || text[0] == '@'; }

// KEY_UP stores the work text, Tab drops it. The field is then shown from the caller's text, so
// the screen agrees with what the caller holds in either case.
int16_t go_back(FieldEdit& e, int16_t key) {
    clear_message_line();
    if (key == KEY_UP && !is_note_text(e.work)) std::strcpy(e.caller_text, e.work);
    erase_lookup_hint(e);
    show_padded(e.row, e.column, e.bits, e.caller_text, e.length);
    return EDIT_BACK;
}

int16_t accept(FieldEdit& e, int16_t key) {
    clear_message_line();
    // Done for KEY_DOWN as well as Return: ";ABC" with the cursor at 2 is kept as ";A".
    if (is_note_text(e.work)) e.work[e.cursor] = '\0';
    erase_lookup_hint(e);
    show_padded(e.row, e.column, e.bits, e.work, e.length);
    // The comparison is with the caller's text even for a blank field: when that text is "AB" and
    // Return is pressed at once, the empty work text differs, so "AB" is replaced by an empty text
    // and the result is 0.
    if (std::strcmp(e.work, e.caller_text) != 0) {
        std::strcpy(e.caller_text, e.work);
        return 0;
    }
    return key == KEY_RETURN ? 0 : EDIT_UNCHANGED;
}

void run_calculator(FieldEdit& e) {
    if (g_calculator == nullptr) return;
    g_calculator_open = true;
    const char* result = g_calculator(e.length);
    g_calculator_open = false;
    // When the leading blanks are as many as the whole text, there is nothing but blanks, and the
    // field stays as it was.
    if (result[0] == '\0' || std::strspn(result, " ") == std::strlen(result)) return;
    std::memset(e.work, 0, sizeof e.work);
    std::strncpy(e.work, result, static_cast<size_t>(e.length));
    // Set after the call, because a field edited inside the calculator resets the flag.
    g_typed = true;
    e.text_length = static_cast<int16_t>(std::strlen(e.work));
    e.cursor = e.text_length;
    show_chars(e.row, e.column, input_bits(e), e.work, e.text_length);
    show_fill(e.row, static_cast<int16_t>(e.column + e.text_length), e.length - e.text_length);
}

// Fills with blanks, not NULs. "ABCDE" cleared at cursor 2 becomes "AB" and three blanks: Return
// in change mode cuts them off at the cursor, while KEY_DOWN hands them back with the text.
void clear_to_end(FieldEdit& e) {
    g_typed = true;
    std::memset(e.work + e.cursor, ' ', static_cast<size_t>(e.length - e.cursor));
    e.work[e.length] = '\0';
    show_fill(e.row, static_cast<int16_t>(e.column + e.cursor), e.length - e.cursor);
}

void backspace(FieldEdit& e) {
    if (e.cursor == 0) return;
    g_typed = true;
    // At the end of the text one fill character is enough; nothing behind it has to be shown
    // again.
    if (e.cursor == e.text_length) {
        show_fill(e.row, static_cast<int16_t>(e.column + e.cursor - 1), 1);
        e.work[e.cursor - 1] = '\0';
        --e.text_length;
        --e.cursor;
        return;
    }
    // The count includes the terminator. "ABCD" with the cursor at 2 moves "CD" and its NUL to
    // index 1, giving "ACD", cursor 1 and length 3.
    std::memmove(e.work + e.cursor - 1, e.work + e.cursor, static_cast<size_t>(e.text_length - e.cursor + 1));
    --e.cursor;
    --e.text_length;
    show_chars(e.row, static_cast<int16_t>(e.column + e.cursor), input_bits(e), e.work + e.cursor,
               e.text_length - e.cursor);
    // The cursor already stands behind the last character shown, on the position that became free,
    // so no goto is needed.
    ut_scr_attr(ATTR_INPUT);
    ut_scr_putc(fill_character());
}

// The cursor stays and the rest moves onto it, terminator included: "ABCD" at cursor 1 becomes
// "ACD". Behind the last character there is nothing to delete.
void delete_under_cursor(FieldEdit& e) {
    if (e.cursor >= e.text_length) return;
    g_typed = true;
    std::memmove(e.work + e.cursor, e.work + e.cursor + 1, static_cast<size_t>(e.text_length - e.cursor));
    --e.text_length;
    show_chars(e.row, static_cast<int16_t>(e.column + e.cursor), input_bits(e), e.work + e.cursor,
               e.text_length - e.cursor);
    show_fill(e.row, static_cast<int16_t>(e.column + e.text_length), 1);
}

void type_character(FieldEdit& e, int16_t key) {
    if (key < ' ' || key > '~') return;  // control bytes, bytes 80h-EEh, unassigned codes
    // Insert mode needs a free position; change mode may also overwrite in a full field. With
    // "ABCDE" in 5 positions and the cursor at 2, a key rings the bell in insert mode and replaces
    // "C" in change mode. Either way the cursor is below `length`, so work[length] keeps its NUL.
    const bool room = e.text_length < e.length || (!e.inserting && e.cursor < e.length);
    if (!room) {
        ut_scr_putc(static_cast<char>(KEY_BELL));
        return;
    }
    g_typed = true;
    char character = static_cast<char>(key);
    if (e.upcase && character >= 'a' && character <= 'z') character = static_cast<char>(character - 'a' + 'A');
    if (e.inserting) {
        std::memmove(e.work + e.cursor + 1, e.work + e.cursor, static_cast<size_t>(e.text_length - e.cursor));
        e.work[e.cursor] = character;
        ++e.text_length;
        show_chars(e.row, static_cast<int16_t>(e.column + e.cursor), input_bits(e), e.work + e.cursor,
                   e.text_length - e.cursor);
        ++e.cursor;
        return;
    }
    e.work[e.cursor] = character;
    // Needs no goto or attribute: place_cursor set both before the key was read.
    ut_scr_putc(character);
    ++e.cursor;
    if (e.cursor > e.text_length) e.text_length = e.cursor;
}

// After the last position is filled the cursor index equals `length`; it is shown on the last
// position instead of outside the field (length 5, index 5: offset 4).
void place_cursor(const FieldEdit& e) {
    const int16_t offset = e.cursor < e.length ? e.cursor : static_cast<int16_t>(e.length - 1);
    ut_scr_goto(e.row, static_cast<int16_t>(e.column + (e.length == 0 ? 0 : offset)));
    if (e.length != 0) ut_scr_attr(input_bits(e));
}

void set_up(FieldEdit& e, int16_t row, int16_t column, int16_t attribute, int16_t length, char* text) {
    e = FieldEdit{};
    e.hint_row = HINT_ROW;
    e.hint_column = HINT_COLUMN;
    if (ut_win_depth() > 0) {
        e.hint_row = ut_win_last_row();
        e.hint_column = static_cast<int16_t>(ut_win_last_column() - HINT_FROM_WINDOW_RIGHT);
    }
    e.inserting = false;
    // The sign of the row carries the request, so row 0 cannot ask for the cut.
    e.cut_on_return = row < 0;
    e.row = row < 0 ? static_cast<int16_t>(-row) : row;
    // Column 92 means column 12 with a look-up offered. The hint is drawn before the 80 is taken
    // off, at its own fixed place.
    e.lookup_offered = column >= EDIT_LOOKUP_COLUMN;
    if (e.lookup_offered) {
        show_chars(HINT_ROW, LOOKUP_HINT_COLUMN, ATTR_HINT, LOOKUP_HINT, LOOKUP_HINT_WIDTH);
        column = static_cast<int16_t>(column - EDIT_LOOKUP_COLUMN);
    }
    e.column = column;
    e.bits = static_cast<int16_t>(attribute & ATTRIBUTE_BITS);
    e.upcase = (attribute & ATTR_UPCASE) != 0;
    e.blank_field = length < 0;
    e.length = length < 0 ? static_cast<int16_t>(-length) : length;
    // The limit protects the work buffer, which has EDIT_FIELD_MAX + 1 bytes.
    if (e.length > EDIT_FIELD_MAX) e.length = EDIT_FIELD_MAX;
    e.caller_text = text;
    if (e.length != 0) {
        show_mode_hint(e);
        load_caller_text(e);
    }
}

}  // namespace

// Each round places the cursor afresh, reads one key and changes the work buffer; the helpers may
// therefore leave the screen cursor and attribute anywhere.
int16_t ut_edit_field(int16_t row, int16_t column, int16_t attribute, int16_t length, char* text) {
    FieldEdit e;
    set_up(e, row, column, attribute, length, text);
    g_typed = false;
    for (;;) {
        place_cursor(e);
        const int16_t key = ut_kbd_translate();
        // Tested before the switch, so that a field of length 0 returns every key, Ctrl-Z and
        // Ctrl-C included, instead of acting on it.
        if (e.length == 0 || key == KEY_HELP || (key == KEY_LOOKUP && e.lookup_offered)) {
            if (e.lookup_offered) {
                erase_lookup_hint(e);
                if (e.length != 0) std::strcpy(e.caller_text, e.work);
            }
            return key;
        }
        switch (key) {
        case KEY_CTRL_C:
            if (e.cursor == 0 && !g_calculator_open) run_calculator(e);
            break;
        case KEY_CTRL_Z:
            // Comes back only when the exit is aborted; the edit then goes on with its text and
            // cursor unchanged.
            if (e.cursor == 0) ut_abort_prompt(1);
            break;
        case KEY_TAB:
            if (e.cursor == 0) return go_back(e, key);
            break;
        case KEY_UP:
            return go_back(e, key);
        case KEY_RETURN:
            // In change mode Return ends the text at the cursor: "SMITH" at cursor 3 becomes
            // "SMI". At cursor 0, or in insert mode, the whole text is kept unless the caller
            // asked for the cut.
            if ((!e.inserting && e.cursor > 0) || e.cut_on_return) e.work[e.cursor] = '\0';
            return accept(e, key);
        case KEY_DOWN:
            return accept(e, key);
        case KEY_RESTORE:
            load_caller_text(e);
            g_typed = false;
            break;
        case KEY_CLEAR_END:
            clear_to_end(e);
            break;
        case KEY_LEFT:
            if (e.cursor > 0) --e.cursor;
            break;
        case KEY_RIGHT:
            if (e.cursor < e.text_length && e.cursor < e.length) ++e.cursor;
            break;
        case KEY_INSERT:
            e.inserting = !e.inserting;
            show_mode_hint(e);
            break;
        case KEY_BACKSPACE:
            backspace(e);
            break;
        case KEY_DELETE:
            delete_under_cursor(e);
            break;
        default:
            type_character(e, key);
        }
    }
}

void ut_edit_set_calculator(FieldCalculator calculator) { g_calculator = calculator; }

bool ut_edit_typed() { return g_typed; }
