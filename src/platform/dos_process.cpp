/*
 * Answers questions about the running process, replaces it with another program, and translates
 * between DOS and host signal numbers. HOST_SIGNALS serves both directions: setting an action goes
 * from the DOS number to the host's, and dispatch goes back again before it calls the stored
 * handler. start_program resolves its name through host_path and returns only when the start
 * failed.
 */
#include "platform/dos_process.h"

#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/settings.h"
#include "platform/station_sign_on.h"

namespace dos {
namespace {

constexpr Version DEFAULT_VERSION = {5, 0};
Version g_version = DEFAULT_VERSION;
bool g_version_set = false;

// "M.mm", the way DOS prints its version: two digits after the point.
bool parse_version(const char* text, Version& version) {
    // The %n fields record offsets, so end - point is the number of minor digits: "3.09" gives 2
    // and 4 and passes, while "3.9" has one digit and is refused.
    int major, minor, point = 0, end = 0;
    if (text == nullptr || std::sscanf(text, "%d.%n%d%n", &major, &point, &minor, &end) != 2) return false;
    if (end - point != 2 || text[end] != '\0' || major < 0 || minor < 0) return false;
    version = {major, minor};
    return true;
}

// Indexed by DOS number; 0 marks a number without a host signal here, which the operations below
// skip.
constexpr int HOST_SIGNALS[SIGNAL_LAST + 1] = {
    0,       SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,  0,       SIGFPE, 0,      SIGBUS,  SIGSEGV,
    SIGSYS,  SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGCHLD,  SIGPWR,  SIGWINCH, SIGURG, SIGIO,
};

SignalHandler g_handlers[SIGNAL_LAST + 1];

int dos_number_of(int host) {
    for (int n = SIGNAL_FIRST; n <= SIGNAL_LAST; ++n) {
        if (HOST_SIGNALS[n] == host) return n;
    }
    return 0;
}

void dispatch(int host) {
    const int n = dos_number_of(host);
    if (n != 0 && g_handlers[n] != nullptr) g_handlers[n](n);
}

void set_action(int host, void (*action)(int)) {
    struct sigaction sa = {};
    sa.sa_handler = action;
    // Blocks the other signals while a handler runs, so handlers do not interrupt each other. No
    // SA_RESTART is set, so a blocking call may end with EINTR.
    sigfillset(&sa.sa_mask);
    ::sigaction(host, &sa, nullptr);
}

bool ignored_by_default(int host) { return host == SIGCHLD || host == SIGWINCH || host == SIGURG; }

}  // namespace

Version version() {
    // A version set in the process wins over the setting, which is otherwise read at each call.
    if (g_version_set) return g_version;
    Version set_outside;
    if (parse_version(environment("TMAR_DOS_VERSION"), set_outside)) return set_outside;
    return DEFAULT_VERSION;
}

void set_version(Version version) {
    g_version = version;
    g_version_set = true;
}

std::string machine_name() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "";
    return std::string(name).substr(0, 15);
}

std::string with_separator(const char* directory) {
    std::string prefix = directory ? directory : "";
    if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\') prefix += '/';
    return prefix;
}

int start_program(const char* dos_name, const char* const argv[]) {
    std::string path;
    if (!host_path(dos_name, NameUse::EXISTING, path)) {
        const size_t length = std::strlen(dos_name);
        // The length test keeps a bare ".EXE" from becoming an empty name; "MENU.EXE" is tried
        // again as "MENU".
        if (length <= 4 || ::strcasecmp(dos_name + length - 4, ".EXE") != 0) return -1;
        const std::string bare(dos_name, length - 4);
        if (!host_path(bare.c_str(), NameUse::EXISTING, path)) return -1;
    }
    // A successful execv does not return, so this must come first; keep_sign_on runs only after a
    // failure.
    hand_over_sign_on();
    ::execv(path.c_str(), const_cast<char* const*>(argv));
    // Kept across keep_sign_on, whose own calls may change errno.
    const int failure = errno;
    keep_sign_on();
    errno = failure;
    if (errno == ENOMEM || errno == E2BIG) {
        set_error(E_NOMEM, DE_INSUFFICIENT_MEMORY);
    } else {
        set_error_from_host(errno);
    }
    return -1;
}

int host_signal(int dos_signal) {
    if (dos_signal < SIGNAL_FIRST || dos_signal > SIGNAL_LAST) return 0;
    return HOST_SIGNALS[dos_signal];
}

bool signal_is_fault(int dos_signal) {
    const int host = host_signal(dos_signal);
    return host == SIGILL || host == SIGTRAP || host == SIGABRT || host == SIGFPE || host == SIGBUS || host == SIGSEGV ||
           host == SIGSYS;
}

void catch_signal(int dos_signal, SignalHandler handler) {
    const int host = host_signal(dos_signal);
    if (host == 0) return;
    // Stored before the action is installed, so a signal arriving at once finds its handler.
    g_handlers[dos_signal] = handler;
    set_action(host, dispatch);
}

void ignore_signal(int dos_signal) {
    const int host = host_signal(dos_signal);
    if (host == 0 || ignored_by_default(host)) return;
    set_action(host, SIG_IGN);
}

void default_signal(int dos_signal) {
    const int host = host_signal(dos_signal);
    if (host == 0) return;
    set_action(host, SIG_DFL);
}

}  // namespace dos
