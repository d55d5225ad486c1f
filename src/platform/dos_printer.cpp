/*
 * Turns what a program prints into whole reports for a host file or a command. open_printer
 * resolves the setting first, then creates a spool file, enters its descriptor in the handle table
 * and keeps the destination under the same handle number. On delivery the destination leaves the
 * table, the spool is rewound, and its contents are either appended to the path or fed to the
 * command. A failed hand-over leaves its text in g_failure. A command that outlives the wait moves
 * to g_running, where the next open_printer collects it.
 */
#include "platform/dos_printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/settings.h"

extern char** environ;

namespace dos {
namespace {

// How long closing a printer waits for its command to end, and between two looks.
constexpr int COMMAND_WAIT_MS = 5000;
constexpr int COMMAND_LOOK_MS = 10;

// The destination of each open printer handle: a command (its words, the first resolved to
// the program's path) or the path's descriptor, opened when the printer was.
struct PrinterDestination {
    // The setting as written, including a leading "|"; failure messages begin with it.
    std::string setting_value;
    // Empty for a path: deliver_printer chooses between appending and running by this alone.
    std::vector<std::string> command;
    // Stays -1 for a command. Otherwise the entry owns the descriptor until append_to_path or
    // discard_printer closes it.
    int target = -1;
};
PrinterDestination g_destinations[HANDLE_COUNT];
std::string g_failure;
// Commands still running after their hand-over; reaped when the next printer opens.
std::vector<pid_t> g_running;

// Splits at blanks and tabs only; quotes and backslashes have no special meaning. Runs of blanks
// give no empty words, and the terminating zero counts as a separator so that the last word is
// stored too: "lp -d office" gives three words.
std::vector<std::string> split_arguments(const char* command) {
    std::vector<std::string> words;
    std::string word;
    for (const char* p = command;; ++p) {
        if (*p == '\0' || *p == ' ' || *p == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (*p == '\0') break;
        } else {
            word += *p;
        }
    }
    return words;
}

bool executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// The program a command names, found as the shell would find it but without one.
bool resolve_program(std::string& program) {
    // A name with a slash is used as it stands, without a search.
    if (program.find('/') != std::string::npos) return executable(program);
    const char* search = std::getenv("PATH");
    std::string directories = search != nullptr ? search : "/usr/bin:/bin";
    // The bound is <= so that an empty last entry is still seen: for "/bin:" the second round
    // starts at 5, the size, and yields ".", since an empty entry means the current directory.
    for (size_t start = 0; start <= directories.size();) {
        size_t end = directories.find(':', start);
        if (end == std::string::npos) end = directories.size();
        const std::string directory = end > start ? directories.substr(start, end - start) : ".";
        const std::string candidate = directory + "/" + program;
        if (executable(candidate)) {
            // The full path replaces the word because posix_spawn does not search PATH itself.
            program = candidate;
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Returns a descriptor the caller must close, or -1 with errno set. O_TMPFILE creates a file
// without a name; where the file system or kernel does not support that, a named file is created
// and unlinked at once, so its space is freed with the last close even if the process is killed.
int open_spool() {
    const char* directory = std::getenv("TMPDIR");
    if (directory == nullptr || *directory == '\0') directory = "/tmp";
    int descriptor = ::open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor >= 0 || (errno != EOPNOTSUPP && errno != EISDIR)) return descriptor;
    std::string name = std::string(directory) + "/tmar-spool-XXXXXX";
    descriptor = ::mkostemp(name.data(), O_CLOEXEC);
    if (descriptor >= 0) ::unlink(name.c_str());
    return descriptor;
}

// waitpid with WNOHANG returns 0 only while the child still runs; an ended child, or one that can
// no longer be waited for, leaves the list. Erasing moves the next entry to position i, so i
// advances only when an entry stays.
void reap_finished() {
    for (size_t i = 0; i < g_running.size();) {
        if (::waitpid(g_running[i], nullptr, WNOHANG) != 0) {
            g_running.erase(g_running.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// nanosleep writes the unslept rest back into left, so a signal does not shorten the pause or
// start it afresh.
void pause_briefly() {
    timespec left{0, COMMAND_LOOK_MS * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// Returns -1 so that callers can return its result directly. The host error comes as an argument
// because errno may change while the message is built.
int fail(const PrinterDestination& destination, const std::string& what, int host_errno) {
    g_failure = destination.setting_value + ": " + what;
    set_error_from_host(host_errno);
    return -1;
}

// Copies from the current offset of the source to its end. A write may take only part of the
// buffer, so the inner loop continues from the first unwritten byte; interrupted calls are
// repeated.
int copy_all(int from, int to) {
    char buffer[65536];
    for (;;) {
        ssize_t count = ::read(from, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return -1;
        if (count == 0) return 0;
        for (ssize_t done = 0; done < count;) {
            const ssize_t written = ::write(to, buffer + done, static_cast<size_t>(count - done));
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) return -1;
            // A write that accepts nothing would repeat forever, so it counts as a full device.
            if (written == 0) {
                errno = ENOSPC;
                return -1;
            }
            done += written;
        }
    }
}

// Appends the spool to the path whole: under a write lock of the whole file, so that another
// station's report goes before or after it; a report that does not fit is taken out again.
int append_to_path(PrinterDestination& destination, int spool) {
    struct stat st {};
    // Only a regular file can be locked and cut back here; a device just receives the bytes.
    const bool regular = ::fstat(destination.target, &st) == 0 && S_ISREG(st.st_mode);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    // The zeroed start and length cover the file from its first byte to its end, however far it
    // grows. The lock belongs to the open file description and ends with the close below. The size
    // is read again after the wait, because another station may have appended meanwhile.
    if (regular) {
        while (::fcntl(destination.target, F_OFD_SETLKW, &whole) != 0 && errno == EINTR) {
        }
        ::fstat(destination.target, &st);
    }
    int result = 0;
    if (copy_all(spool, destination.target) != 0) {
        // Saved first, since ftruncate may overwrite errno.
        const int saved = errno;
        // With 1000 bytes in the file and 300 of the report written before the failure, this
        // returns the file to 1000.
        if (regular && ::ftruncate(destination.target, st.st_size) != 0) {
            // The partial report stays; the failure is reported either way.
        }
        result = fail(destination, std::strerror(saved), saved);
    }
    ::close(destination.target);
    destination.target = -1;
    return result;
}

// Runs the command with the spool as its standard input and waits a while for its status.
int run_command(const PrinterDestination& destination, int spool) {
    // The pointers refer to the strings in destination.command, which must stay unchanged until
    // posix_spawn returns.
    std::vector<char*> argv;
    for (const auto& w : destination.command) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 0 made by dup2 stays open across the exec, while the spool's own descriptor is
    // close-on-exec.
    posix_spawn_file_actions_adddup2(&actions, spool, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The command starts with every signal at its default and none blocked, whatever this
    // program ignores or catches.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    const int failed = ::posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns its error as the result and need not set errno.
    if (failed != 0) return fail(destination, std::strerror(failed), failed);
    int status = 0;
    // Looks at once, then after each 10 ms pause, up to 500 pauses.
    for (int waited = 0;; waited += COMMAND_LOOK_MS) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) break;
        // The status can no longer be obtained, so the hand-over counts as done.
        if (ended < 0 && errno != EINTR) return 0;
        if (waited >= COMMAND_WAIT_MS) {
            // The report is already with the command, so this is success; a bad status that comes
            // later is not reported.
            g_running.push_back(child);
            return 0;
        }
        pause_briefly();
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
    const std::string how = WIFEXITED(status) ? "ended with status " + std::to_string(WEXITSTATUS(status))
                                              : "ended by signal " + std::to_string(WTERMSIG(status));
    g_failure = destination.setting_value + ": " + how;
    set_error(E_INVAL, DE_GENERAL_FAILURE);
    return -1;
}

}  // namespace

// Ignores case and one closing colon, so "prn:" becomes PRN, then LPT1, then TMAR_LPT1. LPT0 and
// LPT10 are not printers. On false the setting is left untouched.
bool printer_setting_name(const char* dos_name, std::string& setting) {
    std::string name;
    for (const char* p = dos_name; *p != '\0'; ++p) name += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    if (!name.empty() && name.back() == ':') name.pop_back();
    if (name == "PRN") name = "LPT1";
    const bool numbered = name.size() == 4 && (name.compare(0, 3, "LPT") == 0 || name.compare(0, 3, "COM") == 0) &&
                          name[3] >= '1' && name[3] <= '9';
    if (!numbered) return false;
    setting = "TMAR_" + name;
    return true;
}

int16_t open_printer(const std::string& setting) {
    reap_finished();
    const char* value = environment(setting.c_str());
    if (value == nullptr || *value == '\0') {
        set_error(E_NOENT, DE_FILE_NOT_FOUND);
        return -1;
    }
    PrinterDestination destination;
    destination.setting_value = value;
    if (value[0] == '|') {
        destination.command = split_arguments(value + 1);
        if (destination.command.empty() || !resolve_program(destination.command[0])) {
            set_error(E_NOENT, DE_FILE_NOT_FOUND);
            return -1;
        }
    } else {
        // Opened now, so that a path that cannot be written fails here and not when the report is
        // finished.
        do {
            destination.target = ::open(value, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        } while (destination.target < 0 && errno == EINTR);
        if (destination.target < 0) {
            set_error_from_host(errno);
            return -1;
        }
    }
    const int spool = open_spool();
    const int16_t handle = spool < 0 ? -1 : install_handle(spool, false, true);
    if (handle < 0) {
        // Converted before the closes below can change errno.
        if (spool < 0) set_error_from_host(errno);
        if (spool >= 0) ::close(spool);
        if (destination.target >= 0) ::close(destination.target);
        return -1;
    }
    // Stored only once both spool and handle exist, so a failed open leaves the table as it was.
    g_destinations[handle] = std::move(destination);
    return handle;
}

int deliver_printer(int16_t handle, int spool_descriptor) {
    // Taken out before delivery, so the slot is blank for its next user whatever the outcome. The
    // spool descriptor remains the caller's to close.
    PrinterDestination destination = std::move(g_destinations[handle]);
    g_destinations[handle] = PrinterDestination{};
    g_failure.clear();
    // Writing left the offset at the end; without the rewind the destination would read nothing.
    if (::lseek(spool_descriptor, 0, SEEK_SET) != 0) return fail(destination, std::strerror(errno), errno);
    if (destination.command.empty()) return append_to_path(destination, spool_descriptor);
    return run_command(destination, spool_descriptor);
}

// Closes a path without appending anything to it; for a command there is nothing to close.
void discard_printer(int16_t handle) {
    if (g_destinations[handle].target >= 0) ::close(g_destinations[handle].target);
    g_destinations[handle] = PrinterDestination{};
}

const std::string& printer_failure() { return g_failure; }

}  // namespace dos
