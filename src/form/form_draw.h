// The fixed parts of a screen section: its texts and its lines, drawn from the section's
// in-memory screen records (36 bytes each, in the order of the screen-format file).
#pragma once

#include <cstdint>

#include "layout/layout_record.h"

// Draws the texts and lines of the section that begins at `first` (its first record), up to
// the first record of another section or of kind 3 (input fields) or higher. In texts, "|"
// and "~" become the station's vertical and horizontal line characters. Returns 0.
int16_t ut_form_draw_records(const uint8_t* first);
// Draws the section's texts and lines: 0, or message 44 at location 39 when it is missing.
int16_t ut_form_draw(int16_t section);

// A screen section drawn anew: the places where an amount stood wider than its field are
// forgotten (form_show.cpp), since what stands beside each field is the section's own again.
void ut_form_forget_wide_places();
