// The one-line menu of every program: "Select- Quit," and the choices by name, answered by the
// beginning of a choice, a number in a numbered menu, "Q" to quit, or "P" and a program number
// to jump to another program.
#pragma once

#include <cstdint>

// What Quit does, and whether program jumps are allowed.
constexpr int16_t MENU_QUIT_TO_MODULE_MENU = 0;
constexpr int16_t MENU_QUIT_RETURNS = 1;
constexpr int16_t MENU_QUIT_TO_PRODUCT_MENU = 2;
constexpr int16_t MENU_NO_JUMPS = 3;  // Quit returns 0; program jumps are refused

// `items` is indexed 1 to `count` (element 0 unused); a last item beginning with "#" marks a
// numbered menu. Returns the chosen item, count + n for a number n typed in a numbered menu,
// or 0 for Quit in a menu of type 1 or 3. Quit in types 0 and 2 and program jumps leave the
// program.
int16_t ut_menu_select(const char* const* items, int16_t count, int16_t type);
// Holds a message for the operator to read at the next menu, before the choice: shown with
// the wait for Return, then the prompt. The host holds one when the station comes back to its
// menu from a hand-over whose executable could not be started.
void ut_menu_hold_message(int16_t location, int16_t number, const char* text);
