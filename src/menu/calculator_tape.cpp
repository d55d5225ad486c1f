// The tape ring. Line n (counted from 1) lives in slot (n - 1) mod capacity, so the newest
// capacity lines are kept and older ones are overwritten.
#include "menu/calculator_tape.h"

#include <cstring>

#include "screen/screen.h"
#include "sys/memory.h"
#include "sys/station_record.h"

namespace {

constexpr int16_t TAPE_COLUMN = 28;
constexpr int16_t TAPE_FIRST_ROW = 1;
constexpr int16_t TAPE_TEXT_WIDTH = 21;   // then the vertical line and the line number
constexpr int16_t TAPE_NUMBER_WIDTH = 4;
constexpr int16_t ATTR_CALC = ATTR_SELECT;

char* slot(const CalcTape& tape, int32_t number) {
    return tape.lines + static_cast<ptrdiff_t>((number - 1) % tape.capacity) * TAPE_LINE_SIZE;
}

int32_t oldest_kept(const CalcTape& tape) {
    return tape.count > tape.capacity ? tape.count - tape.capacity + 1 : 1;
}

}  // namespace

void tape_open(CalcTape& tape) {
    tape = CalcTape{};
    // Asks for one line less after each refusal, from 131 lines (3406 bytes) down to 1. If even
    // that fails the capacity stays 0, and the calculator runs without a tape.
    for (int16_t lines = TAPE_MAX_LINES; lines > 0; --lines) {
        void* block = ut_mem_alloc(static_cast<uint16_t>(lines * TAPE_LINE_SIZE));
        if (block != nullptr) {
            tape.lines = static_cast<char*>(block);
            tape.capacity = lines;
            std::memset(tape.lines, 0, static_cast<size_t>(lines) * TAPE_LINE_SIZE);
            return;
        }
    }
}

void tape_close(CalcTape& tape) {
    if (tape.lines != nullptr) ut_mem_free(tape.lines);
    tape = CalcTape{};
}

void tape_add(CalcTape& tape, const char* text) {
    if (tape.capacity == 0) return;
    // Counted first, since slot takes the new line's own number.
    ++tape.count;
    char* line = slot(tape, tape.count);
    std::strncpy(line, text, TAPE_LINE_SIZE - 1);
    line[TAPE_LINE_SIZE - 1] = '\0';
    tape.top = tape.count > TAPE_SHOWN_LINES ? tape.count - TAPE_SHOWN_LINES + 1 : 1;
    tape_draw(tape);
}

void tape_clear(CalcTape& tape) {
    if (tape.lines != nullptr) std::memset(tape.lines, 0, static_cast<size_t>(tape.capacity) * TAPE_LINE_SIZE);
    tape.count = 0;
    tape.top = 1;
    tape_draw(tape);
}

void tape_draw(const CalcTape& tape) {
    const auto vertical_line = static_cast<char>(g_station_record[ST_VERTICAL_LINE]);
    for (int16_t i = 0; i < TAPE_SHOWN_LINES; ++i) {
        const int32_t number = tape.top + i;
        const auto row = static_cast<int16_t>(TAPE_FIRST_ROW + i);
        // The 13 rows are repainted in full; rows past the last line are blanked, which removes
        // what stood there. The capacity test keeps slot from dividing by 0.
        if (tape.capacity == 0 || number > tape.count) {
            ut_scr_printf_at(row, TAPE_COLUMN, ATTR_CALC, "%*r%c%*r", TAPE_TEXT_WIDTH, ' ', vertical_line,
                             TAPE_NUMBER_WIDTH, ' ');
        } else {
            ut_scr_printf_at(row, TAPE_COLUMN, ATTR_CALC, "%-21.21s%c%4d", slot(tape, number), vertical_line,
                             static_cast<int16_t>(number));
        }
    }
}

bool tape_scroll(CalcTape& tape, int direction) {
    const int32_t top = tape.top + direction;
    if (direction < 0 && top < oldest_kept(tape)) return false;
    if (direction > 0 && top + TAPE_SHOWN_LINES - 1 > tape.count) return false;
    tape.top = top;
    tape_draw(tape);
    return true;
}
