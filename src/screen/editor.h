// The single-line field editor used for every typed entry: form fields, prompts, menu
// choices and list selection. Its contract with the caller is the key that ended the edit.
#pragma once

#include <cstdint>

// Results besides 0 (accepted) and the keys KEY_HELP and KEY_LOOKUP.
constexpr int16_t EDIT_BACK = 45;        // go back: KEY_UP, or Tab in the first position
constexpr int16_t EDIT_UNCHANGED = -45;  // KEY_DOWN with the text as it was given

// Attribute flag of the editor, not an attribute: typed a-z are stored as A-Z.
constexpr int16_t ATTR_UPCASE = 64;

// The longest field the editor edits.
constexpr int16_t EDIT_FIELD_MAX = 80;
// A column of 80 or more offers a look-up list ("F6=Look-Up"); 80 is taken off.
constexpr int16_t EDIT_LOOKUP_COLUMN = 80;

// Edits `text` at (row, column) of the current window.
//   row < 0: Return always cuts the text at the cursor; the row is its absolute value.
//   attribute: the field's attribute bits when not being edited, plus ATTR_UPCASE.
//   length > 0: edit the caller's text, shown first; length < 0: a blank field of -length
//   positions (the caller's text is still what the result is compared with); length 0: read
//   one key and return it, translated, without editing.
//   text: at least |length| + 1 bytes.
// Returns 0 (Return, or KEY_DOWN with a changed text: the text is updated), EDIT_UNCHANGED
// (KEY_DOWN, text as it was), EDIT_BACK (KEY_UP: the text is updated unless it begins with
// ";" or "@"; Tab in the first position: unchanged), KEY_HELP (the text is updated only when
// a look-up is offered), KEY_LOOKUP (offered look-up: updated), or the key read (length 0).
int16_t ut_edit_field(int16_t row, int16_t column, int16_t attribute, int16_t length, char* text);

// What Ctrl-C in the first position of a field opens: given the field's length, it runs over
// the screen and returns the text it hands back to the field (empty or blanks: none). The
// calculator of the menu layer installs itself here when the executable starts; without one
// the key does nothing.
using FieldCalculator = const char* (*)(int16_t field_length);
void ut_edit_set_calculator(FieldCalculator calculator);

// Whether the operator typed, deleted or cleared anything in the field edited last (a text
// put back with the restore key counts as not typed): an offered text taken as it stands is
// told apart from the same text typed again.
bool ut_edit_typed();
