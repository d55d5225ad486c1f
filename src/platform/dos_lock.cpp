#include "platform/dos_lock.h"

#include <fcntl.h>
#include <sched.h>

#include <cerrno>

#include "platform/dos_error.h"
#include "platform/dos_file.h"

namespace dos {
namespace {

constexpr int QUICK_ATTEMPTS = 50;

int set_region(int16_t handle, int64_t offset, uint16_t length, short type, int command) {
    const int descriptor = host_descriptor(handle);
    if (descriptor < 0) {
        set_error(E_BADF, DE_INVALID_HANDLE);
        return -1;
    }
    if (length == 0) return 0;
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = length;
    int result;
    do {
        result = ::fcntl(descriptor, command, &lock);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return 0;
    if (errno == EAGAIN || errno == EACCES) {
        set_error(E_ACCES, DE_LOCK_VIOLATION);
    } else {
        set_error_from_host(errno);
    }
    return -1;
}

}  // namespace

int lock_region(int16_t handle, int64_t offset, uint16_t length) {
    return set_region(handle, offset, length, F_WRLCK, F_OFD_SETLK);
}

int unlock_region(int16_t handle, int64_t offset, uint16_t length) {
    return set_region(handle, offset, length, F_UNLCK, F_OFD_SETLK);
}

int lock_region_wait(int16_t handle, int64_t offset, uint16_t length) {
    for (int attempt = 0; attempt < QUICK_ATTEMPTS; ++attempt) {
        if (lock_region(handle, offset, length) == 0) return 0;
        if (g_doserrno != DE_LOCK_VIOLATION) return -1;
        ::sched_yield();
    }
    return set_region(handle, offset, length, F_WRLCK, F_OFD_SETLKW);
}

}  // namespace dos
