#include "product/stand_in_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sys/system.h"

namespace {

const HostProgram NO_PROGRAMS[] = {{nullptr, nullptr}};

}  // namespace

void run_stand_in(const char* own_name, const char* own_key, ProgramEntryFunction entry, int argc, char** argv) {
    ut_prog_install({own_name, NO_PROGRAMS});
    ut_prog_set_next(argc > 1 ? argv[1] : own_name);
    ut_sys_station();
    for (;;) {
        char key[PROGRAM_KEY_SIZE];
        ut_prog_key(ut_prog_next(), key);
        if (std::strcmp(key, own_key) == 0) {
            ut_prog_note_running(ut_prog_next());
            try {
                entry();
            } catch (const ProgramEnd&) {
                // The program named its successor in the next-program buffer.
            }
            continue;
        }
        // Every other program lives in an executable of the receivables table's rows (or in
        // executable 00 of its application): this stand-in holds none of them, whatever
        // executable number its own name carries.
        int16_t row = ut_prog_lookup(key);
        const char* number = row == 0 ? "00" : PROGRAM_TABLE[std::abs(row) - 1].executable;
        int16_t status = ut_prog_exec(ut_prog_next(), number);
        if (status != 0) {
            char line[160];
            std::snprintf(line, sizeof line, "\nCannot start %s (status %d).\n", ut_prog_next(), status);
            ut_sys_print(line);
            ut_sys_terminate(0);
        }
    }
}
