// The PC's text screen, emulated: the video memory of the monochrome adapter (segment B000h)
// and of the colour adapter (segment B800h), 80 x 25 cells of two bytes (character, then
// attribute) at offset row * 160 + column * 2, and the BIOS video calls of interrupt 10h on
// the displayed one. The console renders the displayed memory to the host terminal (see
// console.h); nothing else here touches the terminal.
//
// Which adapters exist is the setting TMAR_VIDEO_ADAPTERS: "colour" (the default), "mono" or
// "both". The memory of an adapter that does not exist is not there: video_memory() gives
// nullptr, which is what a probe of that segment finds.
#pragma once

#include <cstdint>

namespace tmar {

constexpr uint16_t VIDEO_MONO_SEGMENT = 0xB000;
constexpr uint16_t VIDEO_COLOUR_SEGMENT = 0xB800;
constexpr int VIDEO_ROWS = 25;
constexpr int VIDEO_COLUMNS = 80;
constexpr int VIDEO_ROW_BYTES = VIDEO_COLUMNS * 2;
constexpr int VIDEO_PAGE_BYTES = VIDEO_ROWS * VIDEO_ROW_BYTES;  // 4000
// The attribute a cleared screen has: light grey on black.
constexpr uint8_t VIDEO_NORMAL_ATTRIBUTE = 0x07;

// The memory of the adapter at this segment (B000h or B800h), or nullptr when that adapter
// is not installed. Writes show on the terminal at the next render when it is displayed.
uint8_t* video_memory(uint16_t segment);

// Makes the PC screen the station's display, showing the memory at this segment (an installed
// adapter's), and switches the console to the PC screen kind. The cursor goes to (0, 0).
void video_start(uint16_t segment);
// The segment shown: the one given to video_start, else colour when installed, else mono.
uint16_t video_displayed_segment();

// BIOS 02h / 03h: the hardware cursor (page 0). The renderer places the terminal's cursor there.
void bios_set_cursor(int16_t row, int16_t column);
void bios_get_cursor(int16_t* row, int16_t* column);

// BIOS 06h / 07h: scrolls the window (top, left)-(bottom, right) up or down by `lines`,
// filling the lines that come free with blanks in `attribute`; 0 lines (or more than the
// window's height) blanks the whole window. Coordinates beyond the screen are cut to it.
void bios_scroll_up(int16_t lines, int16_t top, int16_t left, int16_t bottom, int16_t right,
                    uint8_t attribute);
void bios_scroll_down(int16_t lines, int16_t top, int16_t left, int16_t bottom, int16_t right,
                      uint8_t attribute);

// BIOS 08h: the character (low byte) and attribute (high byte) at the cursor.
uint16_t bios_read_char_attr();

// BIOS 09h: writes the character with the attribute `count` times from the cursor on, along
// the row and on to the next ones; the cursor does not move.
void bios_write_char_attr(uint8_t character, uint8_t attribute, int16_t count);

// BIOS 0Eh: teletype output at the cursor. BEL rings the bell, BS moves left (not past column
// 0), CR goes to column 0, LF down one row; other characters are written keeping the cell's
// attribute, and the cursor advances, wrapping at column 80; past row 24 the screen scrolls up
// one line, the new line taking the attribute of the cell at the cursor.
void bios_teletype(uint8_t character);

}  // namespace tmar
