// The choice of display once the station record is loaded, and the three cell writers of the
// PC's text screen: straight into monochrome or colour video memory, or through the BIOS.
#include "platform/video.h"
#include "screen/screen.h"
#include "screen/screen_state.h"
#include "sys/station_record.h"

namespace {

// VideoMode as stored after the choice.
constexpr uint8_t MODE_TERMINAL = 0;
constexpr uint8_t MODE_MONOCHROME = 1;
constexpr uint8_t MODE_COLOUR = 2;
constexpr uint8_t MODE_BIOS = 3;

void write_video_memory(uint16_t segment, int16_t row, int16_t column, uint16_t cell) {
    uint8_t* memory = tmar::video_memory(segment);
    // Positions off the screen are a caller's slip; they must not reach beyond the memory.
    if (memory == nullptr || row < 0 || row >= tmar::VIDEO_ROWS || column < 0 || column >= tmar::VIDEO_COLUMNS) {
        return;
    }
    uint8_t* at = memory + row * tmar::VIDEO_ROW_BYTES + column * 2;
    at[0] = static_cast<uint8_t>(cell);       // character
    at[1] = static_cast<uint8_t>(cell >> 8);  // attribute
}

void monochrome_writer(int16_t row, int16_t column, uint16_t cell) {
    write_video_memory(tmar::VIDEO_MONO_SEGMENT, row, column, cell);
}

void colour_writer(int16_t row, int16_t column, uint16_t cell) {
    write_video_memory(tmar::VIDEO_COLOUR_SEGMENT, row, column, cell);
}

void bios_writer(int16_t row, int16_t column, uint16_t cell) {
    tmar::bios_set_cursor(row, column);
    tmar::bios_write_char_attr(static_cast<uint8_t>(cell), static_cast<uint8_t>(cell >> 8), 1);
}

// Memory is there when its first byte can be counted up and down again: an absent adapter's
// segment reads back something else. The probed word is put back as it was.
bool memory_present(uint16_t segment) {
    uint8_t* memory = tmar::video_memory(segment);
    if (memory == nullptr) return false;
    const uint8_t saved[2] = {memory[0], memory[1]};
    memory[0] = 0;
    memory[1] = 0;
    ++memory[0];
    --memory[0];
    const bool present = memory[0] == 0;
    memory[0] = saved[0];
    memory[1] = saved[1];
    return present;
}

uint8_t choose_mode(uint8_t configured) {
    if (configured == MODE_TERMINAL) return MODE_TERMINAL;
    if (configured >= MODE_BIOS) return MODE_BIOS;
    if (configured == MODE_COLOUR && memory_present(tmar::VIDEO_COLOUR_SEGMENT)) return MODE_COLOUR;
    if (memory_present(tmar::VIDEO_MONO_SEGMENT)) return MODE_MONOCHROME;
    if (memory_present(tmar::VIDEO_COLOUR_SEGMENT)) return MODE_COLOUR;
    return MODE_BIOS;
}

}  // namespace

void ut_scr_select_video() {
    const uint8_t mode = choose_mode(g_station_record[ST_VIDEO_MODE]);
    g_station_record[ST_VIDEO_MODE] = mode;
    if (mode != MODE_TERMINAL) {
        uint16_t segment = tmar::VIDEO_COLOUR_SEGMENT;
        if (mode == MODE_MONOCHROME) {
            g_screen.cell_writer = monochrome_writer;
            segment = tmar::VIDEO_MONO_SEGMENT;
        } else if (mode == MODE_COLOUR) {
            g_screen.cell_writer = colour_writer;
        } else {
            g_screen.cell_writer = bios_writer;
            segment = tmar::video_displayed_segment();
        }
        for (int i = 0; i < VIDEO_ATTRIBUTE_COUNT; ++i) {
            g_screen.attr_table[i] = g_station_record[ST_ATTRIBUTE_STRINGS + i * STATION_TEXT_SLOT];
        }
        g_screen.video_row = 0;
        g_screen.video_column = 0;
        g_screen.attr_word = static_cast<uint16_t>(g_screen.attr_table[0] << 8);
        tmar::video_start(segment);
    }
    g_screen.full_screen = true;
}
