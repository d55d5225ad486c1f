// The running process: the DOS version it reports, the machine name, the start of another
// program in its place, and the signals.
#pragma once

#include <string>

namespace dos {

struct Version {
    int major;
    int minor;
};
// 5.00, unless a test sets another: in the process with set_version, or for a whole
// executable with the setting TMAR_DOS_VERSION ("3.09"; two digits after the point).
Version version();
void set_version(Version version);

// The machine name (DOS call 5E00h): the host name, at most 15 characters.
std::string machine_name();

// A directory prefix as the system concatenates it: with its trailing separator added when
// the administrator left it off ("" stays "").
std::string with_separator(const char* directory);

// DOS 4Bh in place of the running program: starts the host file found for the DOS name (the
// name itself, matched case-insensitively, then the same name without ".EXE"), with the
// arguments given (argv[0] first, nullptr last). Returns only on failure, with errno 2 when
// no file is found and errno 12 (insufficient memory) when the host lacks the memory or the
// room for the arguments.
int start_program(const char* dos_name, const char* const argv[]);

// The way back of a hand-over: the program that starts the loader names where it came from
// (its own executable file and the ProgramName it ran) in the first two variables; a loader
// that cannot start the executable asked for starts that one again instead, with the file it
// could not start in the third, so that the station comes back to its menu and says so.
inline constexpr char CAME_FROM_EXECUTABLE[] = "TMAR_CAME_FROM_EXECUTABLE";
inline constexpr char CAME_FROM_PROGRAM[] = "TMAR_CAME_FROM_PROGRAM";
inline constexpr char NOT_STARTED[] = "TMAR_NOT_STARTED";

// Signals 1-22 in the numbering of the C libraries the system was written with (System V):
// 1 hang-up, 2 interrupt, 3 quit, 4 illegal instruction, 5 trace trap, 6 abort, 7 emulator
// trap, 8 floating-point error, 9 kill, 10 bus error, 11 segment violation, 12 bad system
// call, 13 broken pipe, 14 alarm, 15 termination, 16 and 17 user signals, 18 child ended,
// 19 power failure, 20 window changed, 21 urgent data, 22 pollable event. Numbers without a
// catchable host counterpart (7 and 9) are left alone by all three operations.
constexpr int SIGNAL_FIRST = 1;
constexpr int SIGNAL_LAST = 22;

using SignalHandler = void (*)(int dos_signal);
// The handler receives the DOS number.
void catch_signal(int dos_signal, SignalHandler handler);
// Ignored. Signals whose host default is already to ignore them (18, 20, 21) keep whatever
// handling they have: the console watches window changes, and ignoring the child signal
// outright would make the host discard the exit status that closing a printer pipe waits for.
void ignore_signal(int dos_signal);
void default_signal(int dos_signal);
// The host signal a DOS number stands for, 0 when none.
int host_signal(int dos_signal);
// Whether the signal comes from a fault of the program itself (4, 5, 6, 8, 10, 11, 12): the
// instruction that caused it cannot go on, so it cannot wait for the program to end in order.
bool signal_is_fault(int dos_signal);

}  // namespace dos
