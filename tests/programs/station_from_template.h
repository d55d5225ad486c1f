// The start of the small test programs: the station described by a terminal type of the
// installation sources (arguments: the .term file and the terminal name), its screen set up.
#pragma once

#include <cstdio>
#include <cstring>
#include <vector>

#include "admin/terminal_source.h"
#include "screen/screen.h"
#include "sys/station_record.h"
#include "sys/system.h"

// False (with the usage told) when the arguments are missing.
inline bool station_from_template(int argc, char** argv, const char* program) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TERMINAL-FILE TERMINAL-NAME\n", program);
        return false;
    }
    const std::vector<uint8_t> record = admin::read_terminal_template(argv[1], argv[2]);
    std::memcpy(g_station_record, record.data(), STATION_RECORD_SIZE);
    g_station_loaded = true;
    ut_sys_station();
    ut_scr_select_video();
    ut_scr_reset();
    return true;
}
