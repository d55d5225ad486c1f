/*
 * Claims a station number by holding a write lock on one byte of the station configuration file,
 * and reports who holds the others. Signing on first accepts a lock this process already has, then
 * one handed over through the environment, and only then opens the file and locks anew. Finding a
 * holder takes two steps: a refused lock or a probe shows that a station is taken, and a walk
 * through /proc looks for the process.
 */
#include "platform/station_sign_on.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/dos_name.h"

namespace dos {
namespace {

// One byte a station, beyond any record of the configuration and clear of the share-mode
// byte at 2^32 that every open takes.
constexpr off_t LOCK_BASE = (off_t{1} << 32) + 16;

// What the started executable finds in its environment: "DESCRIPTOR:STATION".
constexpr char HAND_OVER_VARIABLE[] = "TMAR_STATION_SIGN_ON";

// Both are -1 while this process is not signed on. Closing the descriptor gives up the lock unless
// another copy of it is still open.
int g_descriptor = -1;
int g_station = -1;

// Station 5 gets byte 4294967296 + 16 + 5 = 4294967317. The structure is zeroed because the kernel
// refuses an open file description lock whose l_pid is not 0.
struct flock lock_byte(int station, short type) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = LOCK_BASE + station;
    lock.l_len = 1;
    return lock;
}

bool take_lock(int descriptor, int station) {
    struct flock lock = lock_byte(station, F_WRLCK);
    return ::fcntl(descriptor, F_OFD_SETLK, &lock) == 0;
}

// F_OFD_GETLK only asks, so a read-only descriptor will do; l_type comes back as F_UNLCK when
// nothing conflicts.
bool held_elsewhere(int descriptor, int station) {
    struct flock probe = lock_byte(station, F_WRLCK);
    return ::fcntl(descriptor, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

bool same_file(int descriptor, const std::string& path) {
    struct stat open_file, named;
    return ::fstat(descriptor, &open_file) == 0 && ::stat(path.c_str(), &named) == 0 &&
           open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

void set_inherited(int descriptor, bool inherited) {
    const int flags = ::fcntl(descriptor, F_GETFD);
    if (flags >= 0) ::fcntl(descriptor, F_SETFD, inherited ? flags & ~FD_CLOEXEC : flags | FD_CLOEXEC);
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// When the process started: its start in clock ticks after boot, and the boot time.
int64_t process_start(int32_t process) {
    const std::string stat = read_text("/proc/" + std::to_string(process) + "/stat");
    // The name stands in parentheses and may itself hold spaces or a ')', so fields are counted
    // from the last one.
    const size_t after_name = stat.rfind(')');
    if (after_name == std::string::npos) return 0;
    // Skipping the ')' and the space leaves field 3 first; field 22 is the start in ticks.
    std::istringstream fields(stat.substr(after_name + 2));
    std::string field;
    for (int n = 3; n <= 22 && fields >> field; ++n) {
        if (n != 22) continue;
        std::istringstream machine(read_text("/proc/stat"));
        std::string word;
        int64_t boot = 0;
        while (machine >> word)
            if (word == "btime" && machine >> boot) break;
        // With 100 ticks a second, 12345 ticks are 123 whole seconds added to the boot time.
        return boot + std::strtoll(field.c_str(), nullptr, 10) / ::sysconf(_SC_CLK_TCK);
    }
    return 0;
}

// Every process of this machine that holds a lock on the file's station bytes: the kernel
// lists the locks held through each open file in /proc/PID/fdinfo/FD, as
// "lock: 1: OFDLCK ADVISORY WRITE -1 MAJ:MIN:INODE START END".
void find_local_holders(const struct stat& file, std::vector<StationSignOn>& stations) {
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) return;
    char device[32];
    // Same form as in the kernel's lock lines: device 8:1 and inode 1234 give "08:01:1234".
    std::snprintf(device, sizeof device, "%02x:%02x:%lu", ::major(file.st_dev), ::minor(file.st_dev),
                  static_cast<unsigned long>(file.st_ino));
    while (const dirent* entry = ::readdir(processes)) {
        const int32_t process = static_cast<int32_t>(std::strtol(entry->d_name, nullptr, 10));
        if (process <= 0) continue;
        const std::string fdinfo = "/proc/" + std::to_string(process) + "/fdinfo";
        DIR* descriptors = ::opendir(fdinfo.c_str());
        // The process has ended or may not be inspected by this user; a station it holds then
        // keeps process 0.
        if (descriptors == nullptr) continue;
        while (const dirent* fd = ::readdir(descriptors)) {
            if (fd->d_name[0] == '.') continue;
            std::istringstream lines(read_text(fdinfo + "/" + fd->d_name));
            for (std::string line; std::getline(lines, line);) {
                if (line.compare(0, 5, "lock:") != 0 || line.find(device) == std::string::npos) continue;
                // The number after the inode is the first locked byte; less LOCK_BASE it is the
                // station.
                const long long start = std::strtoll(line.substr(line.find(device) + std::strlen(device)).c_str(), nullptr, 10);
                for (StationSignOn& station : stations)
                    if (start == LOCK_BASE + station.station && station.process == 0) {
                        station.process = process;
                        station.since = process_start(process);
                        std::string name = read_text("/proc/" + std::to_string(process) + "/comm");
                        while (!name.empty() && name.back() == '\n') name.pop_back();
                        station.program = name;
                    }
            }
        }
        ::closedir(descriptors);
    }
    ::closedir(processes);
}

// The sign-on a previous executable of this station handed over, when it is for this file and
// station and its lock is still this description's.
bool take_over(const std::string& path, int station) {
    const char* handed = std::getenv(HAND_OVER_VARIABLE);
    if (handed == nullptr) return false;
    char* end = nullptr;
    const long descriptor = std::strtol(handed, &end, 10);
    // Both numbers are parsed before the variable is removed, since the text may not outlive it.
    // It is removed even when the checks below fail, so a hand-over is tried only once.
    const long handed_station = (end && *end == ':') ? std::strtol(end + 1, nullptr, 10) : -1;
    ::unsetenv(HAND_OVER_VARIABLE);
    if (descriptor < 0 || handed_station != station || ::fcntl(static_cast<int>(descriptor), F_GETFD) < 0) return false;
    // Locking again succeeds while the inherited description still has the byte, and fails when
    // another description holds it.
    if (!same_file(static_cast<int>(descriptor), path) || !take_lock(static_cast<int>(descriptor), station)) return false;
    g_descriptor = static_cast<int>(descriptor);
    g_station = station;
    // Close-on-exec again, so that programs started later do not keep the lock alive.
    set_inherited(g_descriptor, false);
    return true;
}

}  // namespace

SignOn sign_on_station(const char* dos_name, int station, StationSignOn* holder) {
    std::string path;
    if (station < 0 || station >= SIGN_ON_STATIONS || !host_path(dos_name, NameUse::EXISTING, path)) return SignOn::NOT_AVAILABLE;
    if (g_descriptor >= 0 && g_station == station && same_file(g_descriptor, path)) return SignOn::SIGNED_ON;
    if (take_over(path, station)) return SignOn::SIGNED_ON;
    int descriptor;
    do {
        descriptor = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return SignOn::NOT_AVAILABLE;
    if (!take_lock(descriptor, station)) {
        // errno must be read here, before the calls below can change it.
        const bool taken = errno == EAGAIN || errno == EACCES;
        if (taken && holder != nullptr) {
            std::vector<StationSignOn> one{StationSignOn{station, 0, 0, {}}};
            struct stat file;
            if (::fstat(descriptor, &file) == 0) find_local_holders(file, one);
            *holder = one[0];
        }
        ::close(descriptor);
        return taken ? SignOn::TAKEN : SignOn::NOT_AVAILABLE;
    }
    // The former station is given up only now that the new lock is held, so a failed attempt
    // leaves it signed on.
    if (g_descriptor >= 0) ::close(g_descriptor);
    g_descriptor = descriptor;
    g_station = station;
    return SignOn::SIGNED_ON;
}

void note_station_program(const char* program) {
    // The kernel cuts the name to 15 characters; find_local_holders reads it back from comm.
    if (g_descriptor >= 0) ::prctl(PR_SET_NAME, program, 0, 0, 0);
}

// The descriptor opened here is a description of its own, so this process's own station counts as
// held too.
std::vector<StationSignOn> signed_on_stations(const char* dos_name) {
    std::vector<StationSignOn> stations;
    std::string path;
    if (!host_path(dos_name, NameUse::EXISTING, path)) return stations;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return stations;
    for (int station = 0; station < SIGN_ON_STATIONS; ++station)
        if (held_elsewhere(descriptor, station)) stations.push_back(StationSignOn{station, 0, 0, {}});
    struct stat file;
    if (!stations.empty() && ::fstat(descriptor, &file) == 0) find_local_holders(file, stations);
    ::close(descriptor);
    return stations;
}

// The lock belongs to the open file description, so it outlives the exec along with the
// descriptor.
void hand_over_sign_on() {
    if (g_descriptor < 0) return;
    set_inherited(g_descriptor, true);
    const std::string value = std::to_string(g_descriptor) + ":" + std::to_string(g_station);
    ::setenv(HAND_OVER_VARIABLE, value.c_str(), 1);
}

void keep_sign_on() {
    if (g_descriptor < 0) return;
    set_inherited(g_descriptor, false);
    ::unsetenv(HAND_OVER_VARIABLE);
}

void sign_off_for_test() {
    if (g_descriptor >= 0) ::close(g_descriptor);
    g_descriptor = -1;
    g_station = -1;
}

}  // namespace dos
