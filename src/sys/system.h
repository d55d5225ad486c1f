// Start-up checks, the station's identity and the orderly end of the executable.
#pragma once

#include <cstdint>

// Detected system kinds.
enum SystemKind : int16_t {
    SYSTEM_MSDOS = 5,
    SYSTEM_NETWARE = 6,
    SYSTEM_NET_INTERRUPT = 7,
    SYSTEM_DOS_NET_8 = 8,
    SYSTEM_DOS_NET_9 = 9,
    SYSTEM_NET_INTERRUPT_19 = 19,
    SYSTEM_CONCURRENT_DOS = 23,
};

// The library version shown by the calculator.
constexpr char LIBRARY_VERSION[] = "02.09";

// Set by the start-up checks (5 until then).
extern int16_t g_system_kind;
// The highest printer number SVC_PRINTER_OPEN accepts: 31 until the start-up checks set it.
extern int16_t g_highest_printer;

// Runs the start-up checks once: DOS version, system kind (OSTYPE overrides), handle 3 freed,
// printer limit, and the directory variables AUSER, APROGS and AFILES. A failed check prints
// its lines and ends the executable with status 0.
void ut_sys_init();
// Checks that a directory variable names a directory a file can be created in; returns only
// when it is acceptable.
void ut_sys_check_env(const char* variable);
// The system kind found on this machine; on this platform always 5 (no network interface is
// probed: OSTYPE names any other kind).
int16_t ut_sys_detect();
// The station number: established on the first call after start or after ut_sys_release
// (from TERMNO, or the machine name for kind 9, modulo 32) together with the signal handling;
// cached afterwards.
int16_t ut_sys_station();
void ut_sys_release();
// Ends the executable in order: printer released, locks released, handles closed, terminal
// restored; status 0, or -1 after a caught signal (whose number is then printed).
[[noreturn]] void ut_sys_terminate(int16_t signal_number);
// The exit status of ut_sys_terminate(0) (0 until set). A tool that ends by returning from
// main sets a failure status: there every call of ut_sys_terminate is a fatal stop.
void ut_sys_set_terminate_status(int status);
// The same orderly end with an exit status of its own: STATUS_REFUSED for a start that is
// refused for a reason the operator must mend (a station number already signed on).
constexpr int STATUS_REFUSED = 1;
[[noreturn]] void ut_sys_end(int status);
// From now on a signal from outside (hang-up, quit, termination, ...) does not end the run
// inside its handler: ut_sys_signal_pending() gives its number (0: none) and the key wait
// returns, so that the key loop ends the run with ut_sys_terminate and the program's end
// routine runs. The host calls it before it runs a program.
void ut_sys_signals_to_key_loop();
int16_t ut_sys_signal_pending();
// Adds a routine that the orderly end (ut_sys_terminate, ut_sys_end) runs first, before the
// printer, the locks and the files are given back (a layer above keeps work to write at the
// end); each routine once, in the order added. Installed by the layers above when the executable starts.
void ut_sys_at_terminate(void (*hook)());

// Prints a text at the cursor as the DOS console does ("\n" goes out as CR LF).
void ut_sys_print(const char* text);

// Before a refused start or a fatal stop ends the run: the reason, already printed or shown,
// is written again on the terminal's own screen when the station's screen goes at the end, so
// that the operator can still read it there. The run ends at once, waiting for no key.
void ut_sys_keep_reason(const char* text);
// The reason printed at the cursor and kept so.
void ut_sys_print_reason(const char* text);

// Back to the state of a fresh start (not initialised, no station): for tests that exercise
// the start-up checks one after another in one process.
void ut_sys_reset_for_test();
