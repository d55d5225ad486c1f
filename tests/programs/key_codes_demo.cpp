// A small program for the key tests: takes its terminal description from a terminal type of
// the installation sources (arguments: the .term file and the terminal name) and shows the
// code of every key as the field editor gets it ("code -11" for Up) until q.
#include <cstdio>
#include <cstring>
#include <vector>

#include "admin/terminal_source.h"
#include "host/system.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "sys/station_record.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: key_codes_demo TERMINAL-FILE TERMINAL-NAME\n");
        return 2;
    }
    const std::vector<uint8_t> record = admin::read_terminal_template(argv[1], argv[2]);
    std::memcpy(g_station_record, record.data(), STATION_RECORD_SIZE);
    ut_sys_station();
    ut_scr_select_video();
    ut_scr_reset();
    ut_scr_clear();
    ut_scr_printf_at(0, 0, 0, "Ready");
    int count = 0;
    for (;;) {
        const int16_t key = ut_kbd_translate();
        if (key == 0) continue;  // the end of an unmatched sequence handed out
        if (key == 'q') break;
        ++count;
        ut_scr_printf_at(5, 0, 0, "key %d code %d      ", count, key);
        ut_scr_goto(5, 0);
    }
    ut_sys_terminate(0);
}
