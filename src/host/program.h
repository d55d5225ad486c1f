// The program host: the program table, the host loop that runs one ProgramName after another,
// and the operations by which a program ends and names its successor.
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

using ProgramEntryFunction = int16_t (*)();

struct ProgramEntry {
    const char* key;             // application code + program number, "TMAR17"; nullptr ends the table
    ProgramEntryFunction entry;  // the program in this executable, or nullptr
    const char* executable;      // executable number, "02"
};

// What each executable supplies: its own ProgramName ("TMAR0202.OVR") and its table, whose
// rows are those of every executable, with entries only where this one holds the program.
struct HostDefinition {
    const char* own_program_name;
    const ProgramEntry* table;
};

// Thrown by ut_prog_return and caught only by ut_prog_dispatch: the host's return point.
// The value is never 0.
struct ProgramEnd {
    int16_t value;
};

[[noreturn]] void ut_prog_main(const HostDefinition& host, int argc, char** argv);
void ut_prog_dispatch(const char* name, int16_t* status);
int16_t ut_prog_lookup(const char* key);
int16_t ut_prog_exec(const char* name, const char* executable_number);
[[noreturn]] void ut_prog_return(int16_t value);
[[noreturn]] void ut_prog_end();
[[noreturn]] void ut_prog_chain(const char* directory, const char* application, int16_t program);
[[noreturn]] void ut_prog_product_menu();
[[noreturn]] void ut_prog_goto(const char* menu_code);
[[noreturn]] void ut_prog_module_menu(char* directory, const char* application, int16_t program);
int16_t ut_prog_locate(const char* application, int16_t program, char* directory);
