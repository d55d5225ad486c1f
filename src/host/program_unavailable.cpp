// The stand-in for a program entry whose program is not written yet. It behaves as an entry:
// it names itself in the ProgramContext, so that the operator lands in the module menu of the
// receivables application, and leaves through ut_prog_goto.
#include <cstdio>

#include "host/program.h"
#include "screen/keyboard.h"
#include "sys/system.h"

void ut_prog_not_available(uint8_t program, const char* title) {
    ut_prog_identify("TMAR", program, "02.02", title);
    char line[128];
    std::snprintf(line, sizeof line, "\nTMAR%02d %s: not available in this version.\n", program, title);
    ut_sys_print(line);
    // The module menu draws over it at once: the operator reads it first.
    ut_sys_print("Touch any key to continue:");
    ut_kbd_any_key();
    ut_prog_goto("P00");
}
