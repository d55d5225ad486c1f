// Start-up checks, the station's identity and the orderly end of the executable.
#pragma once

#include <cstdint>

// Detected system kinds.
enum SystemKind : int16_t {
    SYSTEM_MSDOS = 5,
    SYSTEM_NETWARE = 6,
    SYSTEM_NET_INTERRUPT = 7,
    SYSTEM_DOS_NET_8 = 8,
    SYSTEM_DOS_NET_9 = 9,
    SYSTEM_NET_INTERRUPT_19 = 19,
    SYSTEM_CONCURRENT_DOS = 23,
};

extern int16_t g_system_kind;

void ut_sys_init();
void ut_sys_check_env(const char* variable);
int16_t ut_sys_detect();
int16_t ut_sys_station();
void ut_sys_release();
[[noreturn]] void ut_sys_terminate(int16_t signal_number);
