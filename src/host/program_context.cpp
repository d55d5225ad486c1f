// The running program's identity. It lives apart from the host loop so that every part of the
// library can read it without pulling the host in.
#include "host/program.h"

#include <cstdio>

ProgramContext g_program;

void ut_prog_identify(const char* application, uint8_t program, const char* version, const char* title) {
    g_program = ProgramContext{};
    std::snprintf(g_program.application, sizeof g_program.application, "%s", application);
    std::snprintf(g_program.version, sizeof g_program.version, "%s", version);
    std::snprintf(g_program.title, sizeof g_program.title, "%s", title);
    g_program.program = program;
}
