// Pop-up windows: up to ten framed windows stacked over the whole screen (level 0). Each level
// keeps a shadow copy of what was written into it, so closing the top window repaints what
// lay beneath, cell for cell, without the application drawing anything. Windows are strictly
// nested: only the top one can be closed.
#pragma once

#include <cstdint>

// Opens a framed window at (top, left) of rows + 1 by columns + 1 cells, cut to end by row 23
// and column 79, framed in the attribute bits; positions are relative to it from now on.
// 0, or -1 (nothing drawn) when ten windows are open already or nothing of it fits.
int16_t ut_win_open(int16_t top, int16_t left, int16_t rows, int16_t columns, int16_t bits);
// Repaints what the top window covered and closes it. 0, or -1 when no window is open.
int16_t ut_win_close();
// Repaints a rectangle of the current level from its shadow copy in the attribute bits.
// 0, or -1 when the level has recorded nothing.
int16_t ut_scr_redraw(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t bits);

// 0 when no window is open, else 1-10.
int16_t ut_win_depth();
// The abort prompt draws on the whole screen over open windows and then restores the depth.
void ut_win_set_depth(int16_t depth);

// The current level's last row and last column (height - 1, width - 1).
int16_t ut_win_last_row();
int16_t ut_win_last_column();
