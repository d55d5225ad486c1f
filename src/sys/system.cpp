#include "sys/system.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/dos_process.h"
#include "platform/error_log.h"
#include "platform/settings.h"
#include "platform/station_sign_on.h"
#include "sys/config.h"
#include "sys/path.h"
#include "sys/service.h"
#include "sys/station_record.h"
#include "sys/station_screen.h"

int16_t g_system_kind = SYSTEM_MSDOS;
int16_t g_highest_printer = 31;

namespace {

constexpr int ENV_VALUE_LIMIT = 80;
constexpr int16_t STATION_MODULO = 32;

// What the layers above must do before the executable ends, in the order installed.
constexpr int END_HOOK_SLOTS = 4;
void (*s_end_hooks[END_HOOK_SLOTS])() = {};
int s_end_hook_count = 0;

bool g_initialised = false;
bool g_station_established = false;
int16_t g_station = 0;

// The decimal value of a variable as the C library's atoi reads it (leading blanks, a sign,
// digits up to the first other character; 0 when there are none).
int16_t decimal_value(const char* text) { return static_cast<int16_t>(std::atoi(text)); }

// A refusal's lines: printed at the cursor, written to the error log as one line, and kept
// for the terminal's own screen after the end.
void say_refusal(const char* const lines[]) {
    std::string text;
    for (int i = 0; lines[i] != nullptr; ++i) text += lines[i];
    ut_sys_print_reason(text.c_str());
    dos::log_error(text.c_str());
}

void refuse_start(const char* const lines[]) {
    say_refusal(lines);
    ut_sys_terminate(0);
}

// Fatal stops and caught signals are written down beside the station configuration.
constexpr char ERROR_LOG[] = "TMARERR.LOG";

// A second process on a signed-on station number would share the station's work file, its
// quick-edit layout and its records in the configuration: it is refused before it touches
// any of them. The lock is taken on the station configuration, which every station of the
// installation opens; where there is none, there is no installation to share.
void sign_on(int16_t station) {
    char path[FILE_PATH_SIZE];
    ut_cfg_file_path(path, "AUSER", STATION_CONFIGURATION);
    dos::StationSignOn holder;
    const dos::SignOn signed_on = dos::sign_on_station(path, station, &holder);
    if (signed_on == dos::SignOn::NOT_AVAILABLE) return;
    ut_cfg_file_path(path, "AUSER", ERROR_LOG);
    dos::set_error_log(path);
    dos::set_error_log_writer(station, "");
    if (signed_on == dos::SignOn::SIGNED_ON) return;
    char first[160], second[160];
    if (holder.process == 0) {
        std::snprintf(first, sizeof first, "\nStation %d is already signed on at this installation (on another machine).", station);
    } else {
        char since[32] = "";
        const std::time_t at = static_cast<std::time_t>(holder.since);
        if (holder.since > 0) std::strftime(since, sizeof since, " since %m/%d/%Y %H:%M", std::localtime(&at));
        std::snprintf(first, sizeof first, "\nStation %d is already signed on at this installation (process %d, %s%s).", station,
                      static_cast<int>(holder.process), holder.program.c_str(), since);
    }
    std::snprintf(second, sizeof second, "\nEach terminal needs a station number of its own: set TERMNO to a free one.");
    const char* const lines[] = {first, second, "\nExiting to Operating System.\n", nullptr};
    say_refusal(lines);
    ut_sys_end(STATUS_REFUSED);
}

[[noreturn]] void terminate_from_signal(int16_t signal_number);

// A signal from outside (a hang-up, a termination) while a program runs is written down and
// the key wait woken: the program ends at its next key read, through its own end routine, so
// that what it keeps back (a document's tax lines) is written. A fault of the program itself,
// a second signal, or one before any program runs ends the run at once.
volatile sig_atomic_t s_pending_signal = 0;
bool s_signals_to_key_loop = false;

void on_signal(int dos_signal) {
    if (!s_signals_to_key_loop || s_pending_signal != 0 || dos::signal_is_fault(dos_signal))
        terminate_from_signal(static_cast<int16_t>(dos_signal));
    s_pending_signal = dos_signal;
    tmar::console_wake_from_signal();
}

void install_signal_handling() {
    for (int n = dos::SIGNAL_FIRST; n <= dos::SIGNAL_LAST; ++n) {
        // Ctrl-C and Ctrl-Break (2) are keys of this system, not a way out; 18 and 20 are
        // notices that end nothing.
        if (n == 2 || n == 18 || n == 20) {
            dos::ignore_signal(n);
        } else {
            dos::catch_signal(n, on_signal);
        }
    }
}

// The way out after a caught signal, from inside the handler: only what is safe there. The
// message is assembled without the C library, and the kernel itself releases the region and
// share locks and closes every file when the process ends, which is what the orderly steps
// would do; a printer command sees the end of its input and finishes on its own.
// "\r\n  SIGNAL n CAUGHT!\r\n", assembled without the C library (a signal handler uses it).
size_t signal_text(int16_t signal_number, char (&text)[40]) {
    const char head[] = "\r\n  SIGNAL ";
    std::memcpy(text, head, sizeof head - 1);
    size_t length = sizeof head - 1;
    char digits[8];
    int count = 0;
    unsigned value = static_cast<unsigned>(signal_number < 0 ? -signal_number : signal_number);
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < 7);
    if (signal_number < 0) text[length++] = '-';
    while (count > 0) text[length++] = digits[--count];
    const char tail[] = " CAUGHT!\r\n";
    std::memcpy(text + length, tail, sizeof tail - 1);
    return length + sizeof tail - 1;
}

// The way out after a caught signal, from inside the handler: only what is safe there. The
// kernel itself releases the region and share locks and closes every file when the process
// ends, which is what the orderly steps would do; a printer command sees the end of its input
// and finishes on its own.
[[noreturn]] void terminate_from_signal(int16_t signal_number) {
    char text[40];
    const size_t length = signal_text(signal_number, text);
    dos::log_signal_from_handler(signal_number);
    // The terminal first, so that the message lands on the screen the operator gets back
    // (a PC-screen station's own screen is left when the terminal is restored).
    tmar::console_restore_from_signal();
    dos::write_at(dos::STDOUT_HANDLE, text, static_cast<uint16_t>(length), dos::AT_CURRENT_POSITION);
    std::_Exit(-1 & 0xFF);
}

}  // namespace

void ut_sys_print(const char* text) {
    // Standard output is the console, and in text mode a line feed goes out as CR LF.
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\n') tmar::dos_console_output('\r');
        tmar::dos_console_output(static_cast<uint8_t>(*p));
    }
    tmar::console_flush();
    if (g_station_screen.printed_at_cursor != nullptr) g_station_screen.printed_at_cursor();
}

void ut_sys_keep_reason(const char* text) { tmar::console_say_after_end(text); }

void ut_sys_print_reason(const char* text) {
    ut_sys_print(text);
    ut_sys_keep_reason(text);
}

int16_t ut_sys_detect() {
    // No NetWare shell, no network interrupts and no Concurrent DOS answer on this platform:
    // every probe fails, which is plain MS-DOS.
    return SYSTEM_MSDOS;
}

void ut_sys_init() {
    if (g_initialised) return;
    g_initialised = true;

    const dos::Version version = dos::version();
    if (version.major < 3 || (version.major == 3 && version.minor < 10)) {
        static const char* const lines[] = {"\nMSDOS Version must be 3.10 or greater.\n",
                                            "Exiting to Operating System.\n", nullptr};
        refuse_start(lines);
    }
    if (g_station_screen.clear_shadow != nullptr) g_station_screen.clear_shadow();

    g_system_kind = ut_sys_detect();
    if (const char* ostype = dos::environment("OSTYPE")) g_system_kind = decimal_value(ostype);

    // The auxiliary device's slot is given to data files.
    if (dos::is_open(dos::AUX_HANDLE)) dos::close_handle(dos::AUX_HANDLE);

    g_highest_printer = 5;
    if (g_system_kind == SYSTEM_NETWARE) g_highest_printer = 3;
    if (g_system_kind == SYSTEM_NET_INTERRUPT) g_highest_printer = 7;

    ut_sys_check_env("AUSER");
    ut_sys_check_env("APROGS");
    ut_sys_check_env("AFILES");
}

void ut_sys_check_env(const char* variable) {
    const char* value = dos::environment(variable);
    if (value == nullptr) return;
    char directory[ENV_VALUE_LIMIT + 1] = {};
    std::strncpy(directory, value, ENV_VALUE_LIMIT);
    if (ut_path_writable(directory) == 0) return;
    char first[ENV_VALUE_LIMIT + 40];
    std::snprintf(first, sizeof first, "\n\nInvalid Environment Variable \"%s\".", variable);
    const char* const lines[] = {first, "\nPlease correct and re-try.", "\nExiting to Operating System.\n", nullptr};
    refuse_start(lines);
}

int16_t ut_sys_station() {
    if (!g_initialised) ut_sys_init();
    if (g_station_established) return g_station;
    g_station_established = true;
    if (g_station_screen.reset_windows != nullptr) g_station_screen.reset_windows();

    int number = 0;
    if (g_system_kind == SYSTEM_DOS_NET_9) {
        const std::string name = dos::machine_name();
        number = name.empty() ? 0 : static_cast<signed char>(name[0]);
    }
    if (const char* termno = dos::environment("TERMNO")) number = decimal_value(termno);
    // The reduction always lands in 0-31: a negative TERMNO (or a machine name beginning with
    // a byte above 7Fh) would otherwise name records before the station records of
    // UTCONFIG.DAT, and a work file and a column of the application table that do not exist.
    g_station = static_cast<int16_t>(((number % STATION_MODULO) + STATION_MODULO) % STATION_MODULO);

    if (g_station_screen.discard_output != nullptr) g_station_screen.discard_output();
    sign_on(g_station);
    install_signal_handling();
    return g_station;
}

void ut_sys_release() {
    if (g_station_established && g_station_screen.release_windows != nullptr) g_station_screen.release_windows();
    g_station_established = false;
    // A PC-screen station sets its display up again at the next program start.
    if (g_station_loaded && g_station_record[ST_VIDEO_MODE] != 0) g_station_loaded = false;
}

namespace {

[[noreturn]] void end_run(int status, int16_t signal_number) {
    // The end routines run once: one that waits for a key after the terminal hung up comes
    // back here.
    static bool s_ending = false;
    if (!s_ending) {
        s_ending = true;
        for (int i = 0; i < s_end_hook_count; ++i) s_end_hooks[i]();
    }
    ut_service(SVC_PRINTER_CLOSE, {});
    ut_svc_release_locks();
    if (g_station_screen.flush != nullptr) g_station_screen.flush();
    if (signal_number != 0) {
        // On the screen the operator gets back, as from the signal handler.
        char text[40];
        const size_t length = signal_text(signal_number, text);
        dos::log_signal_from_handler(signal_number);
        tmar::console_restore();
        dos::write_at(dos::STDOUT_HANDLE, text, static_cast<uint16_t>(length), dos::AT_CURRENT_POSITION);
    }
    for (int16_t handle = 0; handle < dos::HANDLE_COUNT; ++handle) ut_service(SVC_CLOSE, {.handle = handle});
    ut_sys_release();
    for (int n = dos::SIGNAL_FIRST; n <= dos::SIGNAL_LAST; ++n) dos::default_signal(n);
    tmar::console_restore();
    std::exit(status);
}

}  // namespace

int s_terminate_status = 0;

void ut_sys_terminate(int16_t signal_number) {
    end_run(signal_number != 0 ? -1 & 0xFF : s_terminate_status, signal_number);
}

void ut_sys_set_terminate_status(int status) { s_terminate_status = status; }

void ut_sys_end(int status) { end_run(status, 0); }

void ut_sys_signals_to_key_loop() { s_signals_to_key_loop = true; }

int16_t ut_sys_signal_pending() { return static_cast<int16_t>(s_pending_signal); }

void ut_sys_at_terminate(void (*hook)()) {
    for (int i = 0; i < s_end_hook_count; ++i) {
        if (s_end_hooks[i] == hook) return;
    }
    if (s_end_hook_count < END_HOOK_SLOTS) s_end_hooks[s_end_hook_count++] = hook;
}

void ut_sys_reset_for_test() {
    g_initialised = false;
    g_station_established = false;
    g_station = 0;
    g_system_kind = SYSTEM_MSDOS;
    g_highest_printer = 31;
}
