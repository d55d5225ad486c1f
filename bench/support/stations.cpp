/*
 * Times work done by several forked processes at once and provides temporary directories. Three
 * pipes shared by parent and children carry the steps in order: each child reports ready, the
 * parent releases them all, and each child sends back its time. Children leave through _Exit, so
 * the exit handler that deletes the scratch directories does not run in them.
 */
#include "support/stations.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dos_file.h"
#include "platform/dos_lock.h"

namespace bench {
namespace {

double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A pipe may deliver fewer bytes than asked for, so this reads on until size is reached; end of
// file or an error gives false.
bool read_all(int descriptor, void* buffer, size_t size) {
    auto* at = static_cast<char*>(buffer);
    while (size > 0) {
        ssize_t got = ::read(descriptor, at, size);
        if (got <= 0) return false;
        at += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// Directories for the exit handler to remove, which is registered only when the first one is
// added.
std::vector<std::string> g_scratch;

}  // namespace

StationTimes run_stations(int count, const std::function<void(int)>& prepare, const std::function<bool(int)>& work) {
    int ready[2];
    int start[2];
    int done[2];
    if (::pipe(ready) != 0 || ::pipe(start) != 0 || ::pipe(done) != 0) return {};
    std::vector<pid_t> children;
    for (int n = 0; n < count; ++n) {
        pid_t child = ::fork();
        if (child == 0) {
            // Done in the child before prepare, so that each station starts with its own handle
            // state and not the one inherited through fork.
            dos::reset_handles();
            // A station waits for a held lock in the kernel and cannot read a record another
            // holds: the administrator's session of the benchmark (its messages to the error
            // output) would have it sleep 10 ms a try and read past the locks.
            dos::limit_lock_waits(0);
            dos::read_past_region_locks(nullptr);
            prepare(n);
            char byte = 1;
            if (::write(ready[1], &byte, 1) != 1 || !read_all(start[0], &byte, 1)) std::_Exit(1);
            double begin = now_seconds();
            bool ok = work(n);
            // A time of -1 tells the parent that the work failed. The 16 bytes are below the size
            // up to which pipe writes are atomic, so reports from different stations do not mix.
            double report[2] = {static_cast<double>(n), ok ? now_seconds() - begin : -1.0};
            std::_Exit(::write(done[1], report, sizeof report) == sizeof report ? 0 : 1);
        }
        children.push_back(child);
    }
    StationTimes times;
    times.station_seconds.assign(static_cast<size_t>(count), 0);
    bool failed = false;
    for (int n = 0; n < count; ++n) {
        char byte;
        failed = failed || !read_all(ready[0], &byte, 1);
    }
    double begin = now_seconds();
    // One byte per station, since each child takes exactly one from the shared pipe.
    std::string go(static_cast<size_t>(count), '\1');
    failed = failed || ::write(start[1], go.data(), go.size()) != static_cast<ssize_t>(go.size());
    for (int n = 0; n < count && !failed; ++n) {
        double report[2];
        failed = !read_all(done[0], report, sizeof report) || report[1] < 0;
        // Reports arrive in order of finishing, so the station number inside picks the slot.
        if (!failed) times.station_seconds[static_cast<size_t>(report[0])] = report[1];
    }
    times.wall_seconds = now_seconds() - begin;
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        failed = failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    for (int descriptor : {ready[0], ready[1], start[0], start[1], done[0], done[1]}) ::close(descriptor);
    return failed ? StationTimes{} : times;
}

std::string scratch_directory() {
    char pattern[] = "/tmp/tmar-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::exit(2);
    if (g_scratch.empty()) std::atexit([] {
        for (const std::string& path : g_scratch) std::filesystem::remove_all(path);
    });
    g_scratch.push_back(pattern);
    return std::string(pattern) + "/";
}

}  // namespace bench
