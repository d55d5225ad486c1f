// The running program as every layer of the library sees it: its identity, the return point
// of the host, and the way a program leaves for another one. The host (host/program.h) runs
// the programs and installs the way out when the executable starts; the layers below it reach
// the host only through what is declared here.
#pragma once

#include <cstdint>

// The running program's identity, filled by each program entry before ut_prog_start.
struct ProgramContext {
    char application[5] = "";  // "TMAR"
    char company[3] = "00";    // "00" = no company
    char version[6] = "";      // "02.02"
    uint8_t program = 0;       // program number
    char title[61] = "";       // centred on the heading line
};
extern ProgramContext g_program;

// Fills the ProgramContext as a program entry does first: its application code, program
// number, version text and title; no company yet.
void ut_prog_identify(const char* application, uint8_t program, const char* version, const char* title);

// Thrown by ut_prog_return and caught only by ut_prog_dispatch: the host's return point.
// The value is never 0.
struct ProgramEnd {
    int16_t value;
};

// Back to the host with `value` (1 when value is 0).
[[noreturn]] void ut_prog_return(int16_t value);

// The product menu's application code, as it appears in a menu code.
inline constexpr const char PRODUCT_MENU_APPLICATION[] = "MARQ";

// Goes to the program of a menu code: "MAINMENU", "P17" (current application), "PTMAR17".
// The program ends first (files closed, locks released, pool and windows reset). In an
// executable without a program host, leaving a program ends the executable.
[[noreturn]] void ut_prog_goto(const char* menu_code);

// How the host goes to a menu code; installed by the host when the executable starts.
using ProgramGoto = void (*)(const char* menu_code);
void ut_prog_set_goto(ProgramGoto go_to);
