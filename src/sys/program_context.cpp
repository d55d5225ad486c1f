// The running program's identity and the way out to the host. It lives below the host so that
// every part of the library can read it and leave a program without pulling the host in.
#include "sys/program_context.h"

#include <cstdio>

#include "sys/system.h"

ProgramContext g_program;

namespace {

ProgramGoto s_goto = nullptr;

}  // namespace

void ut_prog_identify(const char* application, uint8_t program, const char* version, const char* title) {
    g_program = ProgramContext{};
    std::snprintf(g_program.application, sizeof g_program.application, "%s", application);
    std::snprintf(g_program.version, sizeof g_program.version, "%s", version);
    std::snprintf(g_program.title, sizeof g_program.title, "%s", title);
    g_program.program = program;
}

[[noreturn]] void ut_prog_return(int16_t value) { throw ProgramEnd{value == 0 ? int16_t{1} : value}; }

void ut_prog_goto(const char* menu_code) {
    if (s_goto != nullptr) s_goto(menu_code);
    ut_sys_terminate(0);
}

void ut_prog_set_goto(ProgramGoto go_to) { s_goto = go_to; }
