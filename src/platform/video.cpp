/*
 * Emulates the PC's text adapters in ordinary memory, together with the BIOS calls that scroll,
 * read and write cells and move the cursor. The adapters are chosen on first use. The calls that
 * touch cells work on the memory of the displayed segment, the same bytes that video_memory gives
 * out, so direct writes and BIOS calls change one screen. A single cursor serves both adapters.
 */
#include "platform/video.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/console.h"

namespace tmar {
namespace {

// The memory of both adapters as the PC has it: 4 KB monochrome, 16 KB colour (four pages of
// which page 0 is the one shown).
uint8_t g_mono_memory[4096];
uint8_t g_colour_memory[16384];
bool g_adapters_known = false;
bool g_mono_installed = false;
bool g_colour_installed = true;
uint16_t g_displayed = 0;  // 0 until video_start
// bios_set_cursor and bios_teletype keep the cursor inside the page, so the cell offsets computed
// from it need no check.
int16_t g_cursor_row = 0;
int16_t g_cursor_column = 0;

void fill_blank(uint8_t* memory, size_t bytes) {
    for (size_t at = 0; at + 1 < bytes; at += 2) {
        memory[at] = ' ';
        memory[at + 1] = VIDEO_NORMAL_ATTRIBUTE;
    }
}

// The adapters are read from TMAR_VIDEO_ADAPTERS once; an unknown value keeps the default,
// a colour adapter only.
void know_adapters() {
    if (g_adapters_known) return;
    g_adapters_known = true;
    // Blanked once, before any pointer to the memory is given out, so a later call never wipes a
    // screen.
    fill_blank(g_mono_memory, sizeof g_mono_memory);
    fill_blank(g_colour_memory, sizeof g_colour_memory);
    const char* setting = std::getenv("TMAR_VIDEO_ADAPTERS");
    if (setting == nullptr) return;
    if (strcasecmp(setting, "mono") == 0) {
        g_mono_installed = true;
        g_colour_installed = false;
    } else if (strcasecmp(setting, "both") == 0) {
        g_mono_installed = true;
    }
}

uint8_t* displayed_memory() { return video_memory(video_displayed_segment()); }

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

void blank_row(uint8_t* memory, int row, int left, int right, uint8_t attribute) {
    for (int column = left; column <= right; ++column) {
        memory[row * VIDEO_ROW_BYTES + column * 2] = ' ';
        memory[row * VIDEO_ROW_BYTES + column * 2 + 1] = attribute;
    }
}

// Both columns are included: 10 to 19 moves 10 cells, 20 bytes.
void copy_row(uint8_t* memory, int to, int from, int left, int right) {
    std::memmove(memory + to * VIDEO_ROW_BYTES + left * 2, memory + from * VIDEO_ROW_BYTES + left * 2,
                 static_cast<size_t>(right - left + 1) * 2);
}

// Scrolls a window of the displayed memory; lines > 0 moves the contents up, < 0 down.
void scroll(int lines, int top, int left, int bottom, int right, uint8_t attribute) {
    uint8_t* memory = displayed_memory();
    if (memory == nullptr) return;
    top = clamp(top, 0, VIDEO_ROWS - 1);
    bottom = clamp(bottom, 0, VIDEO_ROWS - 1);
    left = clamp(left, 0, VIDEO_COLUMNS - 1);
    right = clamp(right, 0, VIDEO_COLUMNS - 1);
    if (top > bottom || left > right) return;
    const int height = bottom - top + 1;
    const int count = lines < 0 ? -lines : lines;
    // No row of the window would remain, so it is only blanked; a count of 0 means the same.
    if (count == 0 || count >= height) {
        for (int row = top; row <= bottom; ++row) blank_row(memory, row, left, right, attribute);
        return;
    }
    if (lines > 0) {
        // Top row first, so each row is read before it is overwritten: rows 5 to 9 moved up by 2
        // copy 7, 8, 9 to 5, 6, 7 and blank 8 and 9.
        for (int row = top; row + count <= bottom; ++row) copy_row(memory, row, row + count, left, right);
        for (int row = bottom - count + 1; row <= bottom; ++row) blank_row(memory, row, left, right, attribute);
    } else {
        // Bottom row first for the same reason: moving down by 2 copies 7, 6, 5 to 9, 8, 7 and
        // blanks 5 and 6.
        for (int row = bottom; row - count >= top; --row) copy_row(memory, row, row - count, left, right);
        for (int row = top; row < top + count; ++row) blank_row(memory, row, left, right, attribute);
    }
}

}  // namespace

uint8_t* video_memory(uint16_t segment) {
    know_adapters();
    if (segment == VIDEO_MONO_SEGMENT && g_mono_installed) return g_mono_memory;
    if (segment == VIDEO_COLOUR_SEGMENT && g_colour_installed) return g_colour_memory;
    return nullptr;
}

// Until video_start chooses a segment, the colour adapter is preferred when both are installed.
uint16_t video_displayed_segment() {
    know_adapters();
    if (g_displayed != 0) return g_displayed;
    return g_colour_installed ? VIDEO_COLOUR_SEGMENT : VIDEO_MONO_SEGMENT;
}

// A segment without an adapter leaves the displayed one as it was, but the cursor still goes home.
void video_start(uint16_t segment) {
    if (video_memory(segment) != nullptr) g_displayed = segment;
    g_cursor_row = 0;
    g_cursor_column = 0;
    console_use_pc_screen(true);
}

void bios_set_cursor(int16_t row, int16_t column) {
    g_cursor_row = static_cast<int16_t>(clamp(row, 0, VIDEO_ROWS - 1));
    g_cursor_column = static_cast<int16_t>(clamp(column, 0, VIDEO_COLUMNS - 1));
}

void bios_get_cursor(int16_t* row, int16_t* column) {
    *row = g_cursor_row;
    *column = g_cursor_column;
}

void bios_scroll_up(int16_t lines, int16_t top, int16_t left, int16_t bottom, int16_t right,
                    uint8_t attribute) {
    // 0 lines asks for a blank window; VIDEO_ROWS is at least the height of any clamped window, so
    // scroll blanks it.
    scroll(lines == 0 ? VIDEO_ROWS : lines, top, left, bottom, right, attribute);
}

void bios_scroll_down(int16_t lines, int16_t top, int16_t left, int16_t bottom, int16_t right,
                      uint8_t attribute) {
    scroll(lines == 0 ? -VIDEO_ROWS : -lines, top, left, bottom, right, attribute);
}

uint16_t bios_read_char_attr() {
    const uint8_t* memory = displayed_memory();
    if (memory == nullptr) return 0;
    const int at = g_cursor_row * VIDEO_ROW_BYTES + g_cursor_column * 2;
    // Character in the low byte, attribute in the high: 'A' with attribute 07h gives 0741h.
    return static_cast<uint16_t>(memory[at] | (memory[at + 1] << 8));
}

void bios_write_char_attr(uint8_t character, uint8_t attribute, int16_t count) {
    uint8_t* memory = displayed_memory();
    if (memory == nullptr) return;
    int at = g_cursor_row * VIDEO_ROW_BYTES + g_cursor_column * 2;
    // Runs on into the next row but stops at the end of the page; the cursor does not move.
    for (int i = 0; i < count && at < VIDEO_PAGE_BYTES; ++i, at += 2) {
        memory[at] = character;
        memory[at + 1] = attribute;
    }
}

void bios_teletype(uint8_t character) {
    uint8_t* memory = displayed_memory();
    if (memory == nullptr) return;
    switch (character) {
    case 0x07:
        console_ring_bell();
        return;
    case 0x08:
        if (g_cursor_column > 0) --g_cursor_column;
        return;
    case '\r':
        g_cursor_column = 0;
        return;
    case '\n':
        break;
    default:
        // Only the character is stored; the cell keeps its attribute.
        memory[g_cursor_row * VIDEO_ROW_BYTES + g_cursor_column * 2] = character;
        if (++g_cursor_column < VIDEO_COLUMNS) return;
        g_cursor_column = 0;
        break;
    }
    // Down one row; below the last one the screen moves up.
    if (g_cursor_row < VIDEO_ROWS - 1) {
        ++g_cursor_row;
        return;
    }
    // The new bottom row takes the attribute of the cell at the cursor, which is in column 0 after
    // a wrap and in the unchanged column after a line feed.
    const uint8_t attribute = memory[g_cursor_row * VIDEO_ROW_BYTES + g_cursor_column * 2 + 1];
    scroll(1, 0, 0, VIDEO_ROWS - 1, VIDEO_COLUMNS - 1, attribute);
}

}  // namespace tmar
