// A small program for the key tests: takes its terminal description from a terminal type of
// the installation sources (arguments: the .term file and the terminal name) and shows the
// code of every key as the field editor gets it ("code -11" for Up) until q.
#include <cstdio>
#include <cstring>
#include <vector>

#include "screen/keyboard.h"
#include "screen/screen.h"
#include "sys/station_record.h"
#include "sys/system.h"

#include "station_from_template.h"

int main(int argc, char** argv) {
    if (!station_from_template(argc, argv, "key_codes_demo")) return 2;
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
