// The screen state shared by the writer, the windows and the video-mode selection: one set
// per process. Only the files of the screen writer include this header; everyone else goes
// through screen.h and window.h.
#pragma once

#include <cstdint>
#include <cstring>

constexpr int WINDOW_LEVELS = 11;        // level 0 = the whole screen, 1-10 framed windows
constexpr int WINDOW_MAX_DEPTH = 10;
constexpr int SCREEN_ROWS = 24;
constexpr int SCREEN_COLUMNS = 80;
constexpr int SCREEN_CELLS = SCREEN_ROWS * SCREEN_COLUMNS;
constexpr int TERMINAL_BUFFER_SIZE = 80;
constexpr int VIDEO_ATTRIBUTE_COUNT = 7;

// A shadow cell: character in the high byte, attribute bits in the low byte. A cell below a
// blank (never written cells are 0) is repainted as a blank.
using ShadowCell = uint16_t;
constexpr ShadowCell SHADOW_BLANK_LIMIT = 0x2000;

// One window level: its cursor inside it, its place on the screen, and the shadow copy of
// what was written into it.
struct ScreenWindow {
    int16_t cursor_row = 0;
    int16_t cursor_column = 0;
    int16_t origin_row = 0;
    int16_t origin_column = 0;
    int16_t last_row = 0;     // height - 1
    int16_t last_column = 0;  // width - 1
    uint16_t shadow_size = 0; // bytes
    uint8_t* shadow = nullptr; // cells of 2 bytes, row by row; from the memory pool above level 0
};

// Cells are read and written bytewise: a pool block need not be aligned for 16-bit access.
inline ShadowCell shadow_cell(const ScreenWindow& window, int row, int column) {
    ShadowCell cell = 0;
    if (window.shadow != nullptr) {
        std::memcpy(&cell, window.shadow + 2 * (row * (window.last_column + 1) + column), sizeof cell);
    }
    return cell;
}

inline void set_shadow_cell(ScreenWindow& window, int row, int column, ShadowCell cell) {
    std::memcpy(window.shadow + 2 * (row * (window.last_column + 1) + column), &cell, sizeof cell);
}

inline bool window_contains(const ScreenWindow& window, int screen_row, int screen_column) {
    return screen_row >= window.origin_row && screen_row <= window.origin_row + window.last_row &&
           screen_column >= window.origin_column && screen_column <= window.origin_column + window.last_column;
}

// Writes one cell (character + attribute byte x 256) at a screen position.
using CellWriter = void (*)(int16_t row, int16_t column, uint16_t cell);

struct ScreenState {
    int16_t video_row = 0;
    int16_t video_column = 0;
    int16_t attr_bits = 0;
    uint16_t attr_word = 0;
    uint8_t attr_table[VIDEO_ATTRIBUTE_COUNT] = {};
    CellWriter cell_writer = nullptr;
    bool full_screen = false;
    bool message_line = false;
    char terminal_buffer[TERMINAL_BUFFER_SIZE] = {};
    int terminal_count = 0;
    int16_t recording = 0;
    int16_t depth = 0;
    ScreenWindow windows[WINDOW_LEVELS];
    uint8_t full_screen_shadow[SCREEN_CELLS * 2] = {};
};

extern ScreenState g_screen;

// Level 0 as the whole screen with the static full-screen buffer (its contents are kept).
void screen_reset_base_level();

// Gives the window a zero-filled shadow buffer of `size` bytes from the memory pool; a pool
// without the room is the fatal out-of-memory stop.
void shadow_allocate(ScreenWindow& window, uint16_t size);

// Records a character written at the current level's cursor into its shadow buffer.
void shadow_record(uint8_t character);

// Sends the text of a 25-byte slot of the station record through the writer.
void terminal_send_slot(int offset);
