/*
 * Edits one key group in a local text, looping while a look-up window gives no pick, and hands the
 * caller the text or picked record only when the edit is accepted.
 */
#include "posting/key_group.h"

#include <cstring>

#include "form/form.h"
#include "layout/layout.h"
#include "layout/layout_record.h"
#include "posting/customer_lookup.h"
#include "screen/editor.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "window/look.h"

int16_t ar_edit_key_group(int16_t group, char* entry, size_t size, int32_t* picked) {
    uint8_t* field = ut_form_find(group, SCREEN_KIND_INPUT);
    if (field == nullptr) return EDIT_BACK;
    char text[FORM_TEXT_SIZE] = "";
    auto column = static_cast<int16_t>(field[SCR_COLUMN]);
    if (ut_look_select(field, text, LOOK_QUESTION) == 0) column = static_cast<int16_t>(column + EDIT_LOOKUP_COLUMN);
    const int16_t attributes = field[SCR_ENTRY_STYLE] == 'L' ? ATTR_MESSAGE | ATTR_UPCASE : ATTR_MESSAGE;
    for (;;) {
        const int16_t result = ut_edit_field(field[SCR_ROW], column, attributes, field[SCR_LENGTH], text);
        if (result == KEY_LOOKUP) {
            // A nonzero result goes back to editing the same text; on zero the picked record
            // spares ar_select_customer its key search.
            if (ut_look_select(field, text, LOOK_RUN) != 0) continue;
            *picked = g_look_selected_record;
        } else if (result == KEY_HELP) {
            return KEY_SWITCH;
        } else if (result == EDIT_BACK) {
            return EDIT_BACK;
        }
        // The cut leaves room for the terminator: a 41-byte entry takes at most 40 characters.
        const size_t length = strnlen(text, size - 1);
        std::memcpy(entry, text, length);
        entry[length] = '\0';
        return 0;
    }
}
