// The standard frame of every program screen: the heading line with the edition or company
// text, title, application, program number, version and date; the rules on rows 1 and 21
// with the "F1=Help" hint.
#pragma once

#include <cstdint>

constexpr int16_t HEADING_DRAW = 0;       // clear the screen and all windows, draw the heading
constexpr int16_t HEADING_CLEAR = -1;     // clear the screen and all windows only
constexpr int16_t HEADING_OVERLAY = -2;   // draw the heading over the present screen

// A positive mode blanks the screen rectangle of the form section numbered `mode` (nothing when
// the screen format has no such section). Returns 0.
int16_t ut_scr_heading(int16_t mode);
