// The calculator's paper tape: a ring of lines taken from the memory pool, shown 13 at a time
// in the right part of the calculator window with their line numbers.
#pragma once

#include <cstdint>

constexpr int TAPE_LINE_SIZE = 26;
constexpr int16_t TAPE_MAX_LINES = 131;
constexpr int16_t TAPE_SHOWN_LINES = 13;

struct CalcTape {
    char* lines = nullptr;   // capacity lines of TAPE_LINE_SIZE bytes
    int16_t capacity = 0;    // fewer than TAPE_MAX_LINES when memory runs short; 0: no tape
    int32_t count = 0;       // lines written since the tape was last cleared
    int32_t top = 1;         // number of the first line shown
};

// Takes as many lines as the pool gives, up to TAPE_MAX_LINES, all empty.
void tape_open(CalcTape& tape);
void tape_close(CalcTape& tape);
// Adds a line (cut to the line size) and scrolls so that it is shown.
void tape_add(CalcTape& tape, const char* text);
// Empties every line and blanks the tape area; the line count starts again.
void tape_clear(CalcTape& tape);
void tape_draw(const CalcTape& tape);
// Scrolls by one line (-1 up, +1 down); false at either end, nothing changes then.
bool tape_scroll(CalcTape& tape, int direction);
