// The stand-in for a program entry whose program is not written yet. It behaves as an entry:
// it names itself in the ProgramContext, so that the operator lands in the module menu of the
// receivables application, and leaves through ut_prog_goto.
#include <cstdio>

#include "host/program.h"
#include "host/system.h"

void ut_prog_not_available(uint8_t program, const char* title) {
    g_program = ProgramContext{};
    std::snprintf(g_program.application, sizeof g_program.application, "TMAR");
    std::snprintf(g_program.version, sizeof g_program.version, "02.02");
    std::snprintf(g_program.title, sizeof g_program.title, "%s", title);
    g_program.program = program;
    char line[128];
    std::snprintf(line, sizeof line, "\nTMAR%02d %s: not available in this version.\n", program, title);
    ut_sys_print(line);
    ut_prog_goto("P00");
}
