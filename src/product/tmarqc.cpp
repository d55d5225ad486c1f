// TMARQC, the loader: started as TMARQC (executable file name, ProgramName), it starts that
// executable in its own place with the ProgramName as the executable's first argument. The
// executable file name is a DOS name ("TMAR0302.EXE", possibly with a directory prefix);
// the platform finds its host file. A name without a directory that is not in the current
// directory is looked for in the programs' directory, APROGS, as the host looks for the loader.
// The terminal comes to it raw from the station and goes on raw to the executable started.
//
// When the executable cannot be started, the station goes back where it came from: the
// program that handed over left its executable and ProgramName in the environment, and that
// executable starts again with that program, told which file was not started. Only without a
// way back (or when that start fails too) does the loader end to the shell.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/dos_process.h"
#include "platform/settings.h"

namespace {

// Starts `executable` with `program_name` as its argument; returns only when it failed, with
// the error of the first attempt that found nothing else wrong.
int start(const char* executable, const char* program_name) {
    const char* arguments[] = {executable, program_name, nullptr};
    dos::start_program(executable, arguments);
    // Then the programs' directory, its separator added where it was left off.
    const std::string directory = dos::with_separator(dos::environment("APROGS"));
    if (dos::g_errno == dos::E_NOENT && !directory.empty() && !std::strpbrk(executable, "\\/:")) {
        std::string in_programs = directory + executable;
        arguments[0] = in_programs.c_str();
        dos::start_program(in_programs.c_str(), arguments);
    }
    return dos::g_errno;
}

std::string take(const char* name) {
    const char* value = dos::environment(name);
    std::string taken = value != nullptr ? value : "";
    dos::set_environment(name, nullptr);
    return taken;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "TMARQC: expected an executable file name and a program name\n");
        return 2;
    }
    // The way back is this hand-over's alone: the executable started gets none of it.
    const std::string back_executable = take(dos::CAME_FROM_EXECUTABLE);
    const std::string back_program = take(dos::CAME_FROM_PROGRAM);
    const char* executable = argv[1];
    const int failure = start(executable, argv[2]);

    if (!back_executable.empty() && !back_program.empty()) {
        dos::set_environment(dos::NOT_STARTED, executable);
        start(back_executable.c_str(), back_program.c_str());
        dos::set_environment(dos::NOT_STARTED, nullptr);
    }

    // Only a failed start comes back here. The station handed the terminal over raw: the
    // shell gets it back as it was before the line below is shown.
    tmar::console_restore();
    if (failure == dos::E_NOENT)
        std::fprintf(stderr, "TMARQC: cannot start %s: no such executable\n", executable);
    else if (failure == dos::E_NOMEM)
        std::fprintf(stderr, "TMARQC: cannot start %s: not enough memory\n", executable);
    else
        std::fprintf(stderr, "TMARQC: cannot start %s (error %d)\n", executable, failure);
    return 1;
}
