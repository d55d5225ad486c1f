// The program host: the program table, the host loop that runs one ProgramName after another,
// and the operations by which a program ends and names its successor.
//
// A ProgramName is [directory] + application code (4) + program number (2) + level (2) + ".OVR",
// e.g. "TMAR1702.OVR"; the product menu is "TMARQ.OVR". Its key is the six characters before
// its last six ("TMAR17"), or the whole name for the product menu.
#pragma once

#include <cstdint>

#include "sys/program_context.h"

// The level digits of every ProgramName this host builds ("02").
constexpr int16_t OVERLAY_LEVEL = 2;
// Size of the next-program buffer; a ProgramName has at most 79 characters.
constexpr int PROGRAM_NAME_SIZE = 80;
// Key: application code + program number, "TMAR17". For the product menu, the whole name.
constexpr int PROGRAM_KEY_SIZE = 16;
// The product menu's ProgramName, the program run whenever no other is named.
inline constexpr const char PRODUCT_MENU_NAME[] = "TMARQ.OVR";
// The loader that starts another executable of the product in place of this one.
inline constexpr const char LOADER_FILE_NAME[] = "TMARQC.EXE";

// A program entry: no arguments; leaves only through ut_prog_goto, ut_prog_chain,
// ut_prog_product_menu, ut_prog_end or ut_sys_terminate. A value it returns anyway is treated
// as ut_prog_return of that value.
using ProgramEntryFunction = int16_t (*)();

// One row of the ProgramTable. The rows are the same in every executable; which rows have a
// program here is the executable's entry column (HostDefinition::programs).
struct ProgramEntry {
    const char* key;         // "TMAR17"; nullptr ends the table
    const char* executable;  // executable number holding the program, "02"
};
// The rows in their fixed order: the row index is part of a lookup result.
extern const ProgramEntry PROGRAM_TABLE[];

// The entry column of an executable: the keys of the rows whose program it holds, with the
// program's entry; a nullptr key ends it.
struct HostProgram {
    const char* key;
    ProgramEntryFunction entry;
};

// What each executable supplies: its own ProgramName ("TMAR0202.OVR"; characters 5-6 are its
// executable number) and its entry column.
struct HostDefinition {
    const char* own_program_name;
    const HostProgram* programs;
};

// The executable's main function: runs the command-line ProgramName (or the own one), then
// each name the programs leave in the next-program buffer. Never returns.
[[noreturn]] void ut_prog_main(const HostDefinition& host, int argc, char** argv);
// Makes `host` the executable this library runs in (ut_prog_main does it first) and forgets
// every earlier dispatch.
void ut_prog_install(const HostDefinition& host);
// Runs one ProgramName. Status 0: a program of this executable ran and came back to the host.
// Status 1 (or the loader's result): it cannot be run here and the hand-over failed.
void ut_prog_dispatch(const char* name, int16_t* status);
// row index + 1 for a row of this executable, -(row index + 1) for a row of another, 0 for none.
int16_t ut_prog_lookup(const char* key);
// Starts the loader for the executable that holds `name`; returns 1 only when both attempts
// (current directory, then APROGS) failed.
int16_t ut_prog_exec(const char* name, const char* executable_number);
// Notes the ProgramName of the program about to run in this executable (the host loop notes
// each): a hand-over whose executable cannot be started brings the station back to the one
// noted last.
void ut_prog_note_running(const char* name);
// Tells the loader the way back: this executable's file and the program noted last, or none
// before the first (the loader then ends as it always did).
void ut_prog_leave_way_back();
// Ends the running program: files closed, locks released, pool and windows reset.
[[noreturn]] void ut_prog_end();
// What the running program keeps back in memory to write at the end of a piece of work (the
// tax lines of a document): `finish` runs when the program ends, by ut_prog_end or by the
// orderly end of the executable, before the files are closed; then it is forgotten, so it
// runs once. nullptr forgets it.
void ut_prog_at_end(void (*finish)());
// Runs the routine of ut_prog_at_end, if one is set, and forgets it.
void ut_prog_run_at_end();
[[noreturn]] void ut_prog_chain(const char* directory, const char* application, int16_t program);
[[noreturn]] void ut_prog_product_menu();
// Goes to program 00 of `application`, or to the product menu. `directory` (80 bytes) is work space.
[[noreturn]] void ut_prog_module_menu(char* directory, const char* application, int16_t program);
// 0 with `directory` (80 bytes) set, possibly empty; 1 when the program is not installed for
// the station's company.
int16_t ut_prog_locate(const char* application, int16_t program, char* directory);

// The key of a ProgramName into `key` (PROGRAM_KEY_SIZE bytes).
void ut_prog_key(const char* name, char* key);
// The executable file a hand-over starts for `name` (PROGRAM_NAME_SIZE bytes): the program
// digits replaced by `executable_number` and ".OVR" by ".EXE"; "TMARQ.OVR" gives "TMARQ.EXE".
void ut_prog_file_name(const char* name, const char* executable_number, char* file_name);

// The next-program buffer: the program being run, or the one to run when this one ends.
const char* ut_prog_next();
void ut_prog_set_next(const char* name);
