// TMARQC, the loader: started as TMARQC (executable file name, ProgramName), it starts that
// executable in its own place with the ProgramName as the executable's first argument. The
// executable file name is a DOS name ("TMAR0302.EXE", possibly with a directory prefix);
// the platform finds its host file. A name without a directory that is not in the current
// directory is looked for in the programs' directory, APROGS, as the host looks for the loader.
// The terminal comes to it raw from the station and goes on raw to the executable started.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/dos_process.h"
#include "platform/settings.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "TMARQC: expected an executable file name and a program name\n");
        return 2;
    }
    const char* executable = argv[1];
    const char* arguments[] = {executable, argv[2], nullptr};
    dos::start_program(executable, arguments);
    // Then the programs' directory, its separator added where it was left off.
    const std::string directory = dos::with_separator(dos::environment("APROGS"));
    if (dos::g_errno == dos::E_NOENT && !directory.empty() && !std::strpbrk(executable, "\\/:")) {
        std::string in_programs = directory + executable;
        arguments[0] = in_programs.c_str();
        dos::start_program(in_programs.c_str(), arguments);
    }

    // Only a failed start comes back here. The station handed the terminal over raw: the
    // shell gets it back as it was before the line below is shown.
    tmar::console_restore();
    if (dos::g_errno == dos::E_NOENT)
        std::fprintf(stderr, "TMARQC: cannot start %s: no such executable\n", executable);
    else if (dos::g_errno == dos::E_NOMEM)
        std::fprintf(stderr, "TMARQC: cannot start %s: not enough memory\n", executable);
    else
        std::fprintf(stderr, "TMARQC: cannot start %s (error %d)\n", executable, dos::g_errno);
    return 1;
}
