// The key groups of the customer look-up on the screen, shared by the posting programs.
#pragma once

#include <cstddef>
#include <cstdint>

// Edits key group `group` with the field editor itself: its key-switch key (F1, the editor's
// result -1) moves to the next key, and F6 offers the customers in this key's order, the one
// picked going into *picked. The text typed goes into `entry` (`size` bytes). 0, EDIT_BACK or
// KEY_SWITCH.
int16_t ar_edit_key_group(int16_t group, char* entry, size_t size, int32_t* picked);
