// The character writer: positions, attributes and text on the screen of the station.
//
// The screen is 80 columns by 24 rows for the application, addressed (row, column) from 0
// relative to the open pop-up window (window.h); row 21 carries key hints, row 22 questions,
// row 23 messages. One writer drives both kinds of station: a terminal driven by the control
// sequences of the station record's terminal description, and the PC's own text screen
// (video memory or BIOS calls, chosen by ut_scr_select_video). Until the station record is
// loaded everything goes out as DOS console output, which is how start-up errors appear.
#pragma once

#include <array>
#include <cstdint>

#include "base/format.h"

// Attribute bits: each selects one attribute string of the terminal description.
constexpr int16_t ATTR_MESSAGE = 1;  // status texts and confirmations on rows 22-23
constexpr int16_t ATTR_ERROR = 2;    // error texts
constexpr int16_t ATTR_HINT = 4;     // key hints
constexpr int16_t ATTR_INPUT = 8;    // the input field being edited, fill characters
constexpr int16_t ATTR_WINDOW = 16;  // contents of help and list windows
constexpr int16_t ATTR_SELECT = 32;  // the calculator, the highlighted line of list windows
constexpr int16_t ATTR_BITS = 0x3F;  // bit 6 (the editor's upper-case flag) is not an attribute

constexpr int16_t SCREEN_LAST_ROW = 23;
constexpr int16_t SCREEN_LAST_COLUMN = 79;
constexpr int16_t SCREEN_MESSAGE_ROW = 23;

// One character at the cursor. Control bytes: BEL rings, BS, LF and CR move the cursor.
int16_t ut_scr_putc(char character);
// Sends the buffered terminal output. Keyboard reads flush first.
int16_t ut_scr_flush();
int16_t ut_scr_goto(int16_t row, int16_t column);
int16_t ut_scr_set_attr(int16_t bits);
// ut_scr_set_attr only when the low 6 bits differ from the current ones, so repeated output
// in one attribute sends no sequences.
int16_t ut_scr_attr(int16_t bits);
// Blanks the row in attribute 0 and returns the row (79 cells on row 23, so no terminal
// scrolls; inside a window as many as its last-column value).
int16_t ut_scr_clear_line(int16_t row);
int16_t ut_scr_clear();

// Formatted output at the cursor; each LF is sent as CR, LF. 0.
int16_t ut_scr_vprintf(const char* format, FmtArgs args);
// Formatted output at (row, column) in the attribute bits (LF as it is). 0.
int16_t ut_scr_vprintf_at(int16_t row, int16_t column, int16_t bits, const char* format, FmtArgs args);

template <typename... A>
int16_t ut_scr_printf(const char* format, const A&... args) {
    const std::array<FmtArg, sizeof...(A)> list{FmtArg(args)...};
    return ut_scr_vprintf(format, list);
}

template <typename... A>
int16_t ut_scr_printf_at(int16_t row, int16_t column, int16_t bits, const char* format, const A&... args) {
    const std::array<FmtArg, sizeof...(A)> list{FmtArg(args)...};
    return ut_scr_vprintf_at(row, column, bits, format, list);
}

// Chooses the display from the station record's VideoMode once the record is loaded, stores
// the mode chosen back into it (0 terminal, 1 monochrome memory, 2 colour memory, 3 BIOS) and
// sets the full-screen flag.
void ut_scr_select_video();

// Whether output takes the video path (a video mode and the full-screen flag set); otherwise
// it is DOS console output.
bool ut_scr_video_path();
// Places the hardware cursor at the writer's cursor on the video path (before key reads).
void ut_scr_place_cursor();
// The attribute bits now current.
int16_t ut_scr_current_attr();

// The full-screen flag: set when the station record is loaded; report output to the screen
// clears it for the length of a report so that the report scrolls as console output.
bool ut_scr_full_screen();
void ut_scr_set_full_screen(bool on);

// Output at its places for the life of the object, also while a screen report scrolls as
// console output: on a PC station the video path, which console output would spell out as
// bytes. The report scrolls on afterwards.
class ScreenAtPlaces {
public:
    ScreenAtPlaces() : scrolling_(!ut_scr_full_screen()) { ut_scr_set_full_screen(true); }
    ~ScreenAtPlaces() { ut_scr_set_full_screen(!scrolling_); }
    ScreenAtPlaces(const ScreenAtPlaces&) = delete;
    ScreenAtPlaces& operator=(const ScreenAtPlaces&) = delete;

private:
    bool scrolling_;
};

// The message-line flag: set by whoever leaves a message on row 23; the field editor clears
// row 23 and the flag when the operator leaves a field.
bool ut_scr_message_line();
void ut_scr_set_message_line(bool on);

// The shadow recording counter: what is written lands in the window's shadow buffer only
// while it is above 0. Control sequences and repaints lower it around themselves.
void ut_scr_recording_lower();
void ut_scr_recording_raise();
void ut_scr_set_recording(int16_t value);
int16_t ut_scr_recording();

// The main loop's screen reset: frees every window, empties the full-screen shadow buffer,
// clears the screen in attribute 0 and starts shadow recording.
void ut_scr_reset();

// A copy of the whole screen (24 rows of 80 cells of character and attribute) as the
// full-screen shadow buffer holds it, and its repaint, which records it there again.
constexpr int SCREEN_COPY_SIZE = 24 * 80 * 2;
void ut_scr_copy_screen(uint8_t* copy);
void ut_scr_repaint_screen(const uint8_t* copy);
// Draws the whole screen again from the shadow copies (the base level, then each open window
// over it) on the terminal path, when the terminal lost what it showed (resized, Ctrl-L); the
// cursor and the attribute are left as they were. The video path needs none: the console
// renders the video memory again itself.
void ut_scr_repaint();

// Empties the full-screen shadow buffer (24 rows of 80 cells).
void ut_scr_clear_shadow();
// Resets the pop-up window stack after the memory pool was reset or a station run begins:
// window records and counters cleared (depth 0, no shadow recording), the full-screen shadow
// buffer the buffer of the base level. Frees nothing.
void ut_win_reset();
// Frees the shadow buffers of every open window and empties their records (depth 0).
void ut_win_release();

// Forgets what lies in the terminal output buffer (a new station run starts empty).
void ut_scr_discard_output();
