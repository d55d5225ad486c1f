// The hand-over to another executable of the product. This executable cannot run a program it
// does not hold, so it starts the loader in its place with the executable's file name and the
// ProgramName; the loader starts that executable with the ProgramName as its argument.
#include <cstdio>

#include "host/program.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/dos_process.h"
#include "platform/settings.h"
#include "sys/system.h"

namespace {

// Starts the loader found at `loader_path`; returns only when the start failed. A start that
// fails for lack of memory cannot be helped by another attempt, so it ends the executable.
void start_loader(const char* loader_path, const char* file_name, const char* name) {
    const char* arguments[] = {loader_path, file_name, name, nullptr};
    dos::start_program(loader_path, arguments);
    if (dos::g_errno == dos::E_NOMEM) {
        char line[64];
        std::snprintf(line, sizeof line, "\n\aInsufficient Memory Available. (%s)", LOADER_FILE_NAME);
        ut_sys_print_reason(line);
        ut_sys_terminate(0);
    }
}

}  // namespace

int16_t ut_prog_exec(const char* name, const char* executable_number) {
    char received[PROGRAM_NAME_SIZE];
    std::snprintf(received, sizeof received, "%s", name);
    char file_name[PROGRAM_NAME_SIZE];
    ut_prog_file_name(received, executable_number, file_name);

    ut_prog_leave_way_back();
    ut_sys_release();
    // The loader and the executable it starts find the terminal still raw, with the keys typed
    // ahead waiting, and are told the modes to give back; if both starts fail, the next
    // console call takes the terminal up again.
    tmar::console_restore_before_exec();
    // The loader is looked for in the current directory first, then in the programs directory.
    start_loader(LOADER_FILE_NAME, file_name, received);
    const char* programs_directory = dos::environment("APROGS");
    char loader_path[2 * PROGRAM_NAME_SIZE];
    std::snprintf(loader_path, sizeof loader_path, "%s%s", programs_directory ? programs_directory : "", LOADER_FILE_NAME);
    start_loader(loader_path, file_name, received);
    // An APROGS without its trailing separator would end the station with "Error in loading
    // overlay" although the loader is right there: the separator is added.
    const std::string programs = dos::with_separator(programs_directory);
    if (programs_directory != nullptr && programs != programs_directory) {
        const std::string with_separator = programs + LOADER_FILE_NAME;
        start_loader(with_separator.c_str(), file_name, received);
    }

    ut_sys_station();
    return 1;
}
