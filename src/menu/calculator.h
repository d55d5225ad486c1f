// The pop-up desk calculator that Ctrl-C opens from any entry field: a key pad on screen, a
// one-number memory and a paper tape of every number and operation entered. "S" hands the
// entry back to the field as text.
#pragma once

#include <cstdint>

// The text handed back by the last calculator run, cut to the field length: the entry in
// "%.4lf" after "S", empty after "Q" or Escape.
constexpr int CALC_RESULT_SIZE = 81;
extern char g_calc_result[CALC_RESULT_SIZE];

// Runs the calculator over the screen until the operator leaves it; the screen beneath is
// restored. 0, or the negative result of a window that cannot be opened (nothing changes).
int16_t ut_calc_open(int16_t field_length);
// Makes Ctrl-C in the first position of every entry field open the calculator
// (ut_edit_set_calculator); the host does it when the executable starts.
void ut_calc_install();
