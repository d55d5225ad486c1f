#include "platform/shared_map.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/dos_file.h"
#include "platform/dos_file_map.h"

namespace dos {
namespace {

struct flock owner_byte(int64_t offset, short type) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    lock.l_len = 1;
    return lock;
}

}  // namespace

bool map_shared(const std::string& host_path, size_t length, WhenMissing missing, SharedMapping* mapping) {
    const int create = missing == WhenMissing::CREATE ? O_CREAT : 0;
    const int descriptor = ::open(host_path.c_str(), O_RDWR | create | O_CLOEXEC, 0666);
    if (descriptor < 0) return false;
    // On a network file system another machine's stations would read this machine's entries
    // late or never, and could make a write again from an entry they read stale: no log there.
    if (!local_file_system(descriptor)) {
        ::close(descriptor);
        return false;
    }
    struct stat status;
    // Growing the file with ftruncate gives holes that read as zeros; a file already longer is
    // left as it is, so that two stations mapping it at once never cut each other's log.
    bool ready = ::fstat(descriptor, &status) == 0 &&
                 (status.st_size >= static_cast<off_t>(length) || ::ftruncate(descriptor, static_cast<off_t>(length)) == 0);
    void* bytes = MAP_FAILED;
    if (ready) bytes = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    if (bytes == MAP_FAILED) {
        ::close(descriptor);
        return false;
    }
    *mapping = {static_cast<uint8_t*>(bytes), length, descriptor,
                (static_cast<uint64_t>(status.st_dev) << 32) ^ static_cast<uint64_t>(status.st_ino)};
    return true;
}

void unmap_shared(SharedMapping* mapping) {
    if (mapping->bytes != nullptr) ::munmap(mapping->bytes, mapping->length);
    if (mapping->descriptor >= 0) ::close(mapping->descriptor);
    *mapping = {};
}

bool try_lock_owner_byte(const SharedMapping& mapping, int64_t lock_offset) {
    struct flock lock = owner_byte(lock_offset, F_WRLCK);
    return ::fcntl(mapping.descriptor, F_OFD_SETLK, &lock) == 0;
}

bool lock_owner_byte_wait(const SharedMapping& mapping, int64_t lock_offset) {
    struct flock lock = owner_byte(lock_offset, F_WRLCK);
    int result;
    do {
        result = ::fcntl(mapping.descriptor, F_OFD_SETLKW, &lock);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

void unlock_owner_byte(const SharedMapping& mapping, int64_t lock_offset) {
    struct flock lock = owner_byte(lock_offset, F_UNLCK);
    ::fcntl(mapping.descriptor, F_OFD_SETLK, &lock);
}

bool owner_byte_held_elsewhere(const SharedMapping& mapping, int64_t lock_offset) {
    struct flock probe = owner_byte(lock_offset, F_WRLCK);
    return ::fcntl(mapping.descriptor, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

void forget_mappings_after_fork(void (*forget)()) { ::pthread_atfork(nullptr, nullptr, forget); }

std::string host_directory_of(int16_t handle) {
    const int descriptor = host_descriptor(handle);
    if (descriptor < 0) return {};
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0) return {};
    std::string path(target, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

}  // namespace dos
