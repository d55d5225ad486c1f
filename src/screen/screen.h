// The character writer: positions, attributes and text on the screen of the station.
#pragma once

#include <cstdint>

void ut_scr_goto(int16_t row, int16_t column);

// Sends the terminal output buffer; 0.
int16_t ut_scr_flush();
// Clears the full-screen shadow buffer (3840 bytes: 24 rows of 80 cells).
void ut_scr_clear_shadow();
// Resets the pop-up window stack: counters and window records cleared, the full-screen
// shadow buffer the buffer of the base level.
void ut_win_reset();
// Frees the shadow buffers of window levels 1 to 9 where allocated, resets the window count
// and clears those records.
void ut_win_release();
