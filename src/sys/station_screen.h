// What the system layer asks of the station's screen and keyboard at its own moments: the
// start-up checks, the station established and released, the pool reset, the end of the
// executable, a line for the operator and a key from the operator. The screen layer keeps the
// screen's state; each of its modules fills its slots here when the executable starts, so an
// executable without a screen leaves them empty and the system layer goes on without them.
#pragma once

#include <cstdint>

struct StationScreen {
    void (*clear_shadow)() = nullptr;             // the start-up checks: nothing shown yet
    void (*discard_output)() = nullptr;           // the station established: nothing pending
    void (*reset_windows)() = nullptr;            // the station established, the pool reset
    void (*release_windows)() = nullptr;          // the station released
    int16_t (*flush)() = nullptr;                 // the executable ends: what is pending goes out
    void (*show_line)(const char* text) = nullptr;  // the message row, in the message attribute
    int16_t (*read_key)(int16_t mode) = nullptr;  // as ut_kbd_get
    void (*printed_at_cursor)() = nullptr;        // text went out through the console at the cursor
};
extern StationScreen g_station_screen;

// A key of the operator as ut_kbd_get(0) reads it; straight from the console when the
// executable has no keyboard layer.
int16_t ut_sys_operator_key();

// A slot filled by a module of the screen layer when the executable starts; true, so that the
// module can hold the installation in a constant of its own.
template <typename Slot>
bool ut_sys_install_screen(Slot StationScreen::* slot, Slot routine) {
    g_station_screen.*slot = routine;
    return true;
}
