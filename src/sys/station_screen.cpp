/*
 * Holds the screen's slots and reads operator keys through them.
 */
#include "sys/station_screen.h"

#include "platform/console.h"

// Constant-initialised, so slots installed during start-up survive.
StationScreen g_station_screen;

int16_t ut_sys_operator_key() {
    if (g_station_screen.read_key != nullptr) return g_station_screen.read_key(0);
    return tmar::dos_read_key();
}
