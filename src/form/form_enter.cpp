// The form entry driver: one section's input fields, field by field, with the operator's
// commands (";n" and "@n" skip n fields, ";" alone finishes the section), going back a field
// or out of the section, help and look-up lists.
#include <cstdio>
#include <cstring>

#include "form/form.h"
#include "form/form_value.h"
#include "layout/layout.h"
#include "layout/layout_record.h"
#include "screen/editor.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "sys/message_sink.h"
#include "sys/messages.h"
#include "sys/program_context.h"
#include "window/help.h"
#include "window/look.h"

uint8_t* g_form_field = nullptr;
int16_t g_form_row_offset = 0;
int16_t g_form_column_offset = 0;

namespace {

bool is_field_of(const uint8_t* record, int16_t section) {
    return record[SCR_SECTION] == section && record[SCR_KIND] == SCREEN_KIND_INPUT;
}

bool mandatory(const uint8_t* field) { return field[SCR_ENTRY_MODE] == 'M'; }

int16_t editor_attributes(const uint8_t* field) {
    switch (field[SCR_ENTRY_STYLE]) {
    case 'H': return ATTR_MESSAGE | ATTR_UPCASE;
    case 'L': return ATTR_UPCASE;
    case 'l': return 0;
    default: return ATTR_MESSAGE;
    }
}

// The field's stored value as the editor starts from it: leading blanks dropped except for
// left-aligned texts, trailing blanks dropped.
void load_text(const uint8_t* field, char* text) {
    ut_form_show(field, -1, -1);
    const char* start = g_form_text;
    const bool keeps_leading = field[SCR_TYPE] == 'T' && field[SCR_JUSTIFY] != 'R';
    if (!keeps_leading) start += std::strspn(start, " ");
    std::memmove(text, start, std::strlen(start) + 1);
    for (size_t n = std::strlen(text); n > 0 && text[n - 1] == ' '; --n) text[n - 1] = '\0';
}

bool blank(const char* text) { return text[std::strspn(text, " ")] == '\0'; }

// The editor holds the field's length of a text. An amount a column wider than its field
// comes back without its sign column when nothing was typed: it is taken whole again, or
// passing over the field would store the value turned positive.
void keep_whole_when_untouched(const uint8_t* field, const char* saved, char* text) {
    const size_t length = field[SCR_LENGTH];
    if (!ut_edit_typed() && std::strlen(saved) > length && std::strlen(text) == length &&
        std::strncmp(text, saved, length) == 0)
        std::strcpy(text, saved);
}

void show_at_place(const uint8_t* field) {
    ut_form_show(field, static_cast<int16_t>(field[SCR_ROW] + g_form_row_offset),
                 static_cast<int16_t>(field[SCR_COLUMN] + g_form_column_offset));
}

// The stored value of the current field passes its rule.
bool stored_value_passes(int16_t section) {
    char text[FORM_TEXT_SIZE];
    load_text(g_form_field, text);
    return ut_form_check(section, text) == 0;
}

void refuse() { ut_msg_show(LOC_FORM_ENTER, MSG_INVALID_ENTRY, ""); }

// Stores the typed text into the current field: 0 stored, -1 refused (message 62 shown), or
// the store error (shown).
int16_t store_typed(int16_t section, char* text) {
    const int16_t stored = ut_form_store(section, text);
    if (stored < 0) refuse();
    if (stored > 0) ut_msg_show(LOC_FORM_ENTER, stored, "");
    return stored;
}

// The enterable field before the current one in the section, or nullptr.
uint8_t* previous_enterable(uint8_t* first, uint8_t* field) {
    for (uint8_t* r = field; r > first;) {
        r -= SCREEN_RECORD_SIZE;
        if (ut_form_enterable(r)) return r;
    }
    return nullptr;
}

// The number after ";" or "@".
int16_t command_count(const char* text) {
    int value = 0;
    for (const char* p = text + 1; *p >= '0' && *p <= '9' && value < 1000; ++p) value = value * 10 + (*p - '0');
    return static_cast<int16_t>(value);
}

// A section the program enters always has a field to enter; without one (a damaged format
// file) entry would return at once and the program's step would ask again for ever, so the
// program ends here instead, naming the file.
void require_enterable_field(const uint8_t* first, int16_t section) {
    for (const uint8_t* r = first; r != nullptr && is_field_of(r, section); r += SCREEN_RECORD_SIZE)
        if (ut_form_enterable(r)) return;
    char file[16];
    ut_form_file_name(file, sizeof file);
    char text[40];
    std::snprintf(text, sizeof text, "%s section %d", file, section);
    ut_msg_show(LOC_FORM_ENTER, MSG_NO_FIELD_TO_ENTER, text);
    ut_msg_wait();
    ut_prog_goto("P00");
}

}  // namespace

int16_t ut_form_last(int16_t section) {
    uint8_t* last = nullptr;
    for (uint8_t* r = ut_form_find(section, SCREEN_KIND_INPUT); r != nullptr && is_field_of(r, section); r += SCREEN_RECORD_SIZE)
        if (ut_form_enterable(r)) last = r;
    if (last == nullptr) return -1;
    g_form_field = last;
    return 0;
}

int16_t ut_form_skip(int16_t section, int16_t* position) {
    for (;;) {
        if (!stored_value_passes(section)) {
            *position = 0;
            return SKIP_RULE_FAILED;
        }
        uint8_t* next = g_form_field + SCREEN_RECORD_SIZE;
        if (!is_field_of(next, section)) {
            // Leaving the section, or the rules and tables that follow its fields.
            if (*position > 0) {
                --*position;
            } else {
                *position = -1;
            }
            return SKIP_END;
        }
        g_form_field = next;
        if (!ut_form_enterable(next)) continue;
        if (mandatory(next)) {
            *position = 0;
            return SKIP_STOPPED;
        }
        if (*position > 0 && --*position == 0) return SKIP_STOPPED;
    }
}

int16_t ut_form_enter(int16_t section_argument, int16_t occurrence, int16_t* position) {
    const bool cut = section_argument < 0;
    const auto section = static_cast<int16_t>(cut ? -section_argument : section_argument);
    uint8_t* first = ut_form_occurrence(section, occurrence, &g_form_row_offset, &g_form_column_offset);
    require_enterable_field(first, section);
    g_form_field = first;
    if (*position == -2) {
        ut_form_last(section);
        *position = 0;
    } else if (*position > 0) {
        if (ut_form_skip(section, position) == SKIP_END) return 0;
    }
    for (;;) {
        while (is_field_of(g_form_field, section) && !ut_form_enterable(g_form_field)) g_form_field += SCREEN_RECORD_SIZE;
        if (!is_field_of(g_form_field, section)) return 0;
        uint8_t* field = g_form_field;

        char saved[FORM_TEXT_SIZE];
        char text[FORM_TEXT_SIZE];
        load_text(field, saved);
        std::memcpy(text, saved, sizeof text);
        const auto row = static_cast<int16_t>(field[SCR_ROW] + g_form_row_offset);
        auto column = static_cast<int16_t>(field[SCR_COLUMN] + g_form_column_offset);
        if (ut_look_select(field, text, LOOK_QUESTION) == 0) column = static_cast<int16_t>(column + EDIT_LOOKUP_COLUMN);
        int16_t result = 0;
        for (;;) {
            result = ut_edit_field(static_cast<int16_t>(cut ? -row : row), column, editor_attributes(field), field[SCR_LENGTH], text);
            if (result != KEY_LOOKUP) break;
            if (ut_look_select(field, text, LOOK_RUN) != 0) break;
        }
        if (result == KEY_HELP) {
            ut_help_show(g_program.program, section, static_cast<char>(field[SCR_STORAGE]), ut_form_data_number(field));
            continue;
        }
        if (result == KEY_LOOKUP) continue;  // the list was left: the field starts again
        keep_whole_when_untouched(field, saved, text);

        int16_t advance = 1;
        if (result == EDIT_UNCHANGED && std::strcmp(text, saved) == 0 && blank(text)) {
            if (mandatory(field) || !stored_value_passes(section)) {
                refuse();
                continue;
            }
        } else if (result == EDIT_BACK) {
            if (std::strcmp(text, saved) != 0) {
                const int16_t stored = store_typed(section, text);
                if (stored < 0) continue;
                if (stored > 0) return stored;
            }
            show_at_place(field);
            uint8_t* previous = previous_enterable(first, field);
            if (previous == nullptr) {
                *position = -2;
                return EDIT_BACK;
            }
            g_form_field = previous;
            continue;
        } else if (text[0] == ';' || text[0] == '@') {
            if (mandatory(field)) {
                refuse();
                continue;
            }
            show_at_place(field);
            advance = command_count(text);
            if (advance == 0) {
                if (!stored_value_passes(section)) {
                    refuse();
                    continue;
                }
                advance = -1;
            }
        } else {
            const int16_t stored = store_typed(section, text);
            if (stored < 0) continue;
            if (stored > 0) return stored;
            show_at_place(field);
        }
        *position = advance;
        const int16_t skipped = ut_form_skip(section, position);
        if (skipped == SKIP_END) return 0;
        if (skipped == SKIP_RULE_FAILED) refuse();
    }
}
