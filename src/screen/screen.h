// The character writer: positions, attributes and text on the screen of the station.
#pragma once

#include <cstdint>

void ut_scr_goto(int16_t row, int16_t column);
