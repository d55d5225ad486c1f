#include "platform/dos_error.h"

#include <cerrno>

namespace dos {

int g_errno = 0;
int g_doserrno = 0;

void set_error(int errno_value, int doserrno_value) {
    g_errno = errno_value;
    g_doserrno = doserrno_value;
}

void clear_error() { set_error(0, 0); }

void set_error_from_host(int host_errno) {
    switch (host_errno) {
    case ENOENT:
    case ENAMETOOLONG:
    case ELOOP:
        set_error(E_NOENT, DE_FILE_NOT_FOUND);
        break;
    case ENOTDIR:
        set_error(E_NOTDIR, DE_PATH_NOT_FOUND);
        break;
    case EBADF:
        set_error(E_BADF, DE_INVALID_HANDLE);
        break;
    case EAGAIN:
        set_error(E_AGAIN, DE_LOCK_VIOLATION);
        break;
    case ENOMEM:
        set_error(E_NOMEM, DE_INSUFFICIENT_MEMORY);
        break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        // DOS answers "access denied" for all of these, directories included.
        set_error(E_ACCES, DE_ACCESS_DENIED);
        break;
    case EEXIST:
        set_error(E_EXIST, DE_FILE_EXISTS);
        break;
    case EXDEV:
        set_error(E_XDEV, DE_NOT_SAME_DEVICE);
        break;
    case EMFILE:
    case ENFILE:
        set_error(E_MFILE, DE_TOO_MANY_OPEN_FILES);
        break;
    case EFBIG:
        set_error(E_FBIG, DE_DISK_FULL);
        break;
    case ENOSPC:
    case EDQUOT:
        set_error(E_NOSPC, DE_DISK_FULL);
        break;
    case EDEADLK:
        set_error(E_DEADLOCK, DE_LOCK_VIOLATION);
        break;
    case E2BIG:
        set_error(E_2BIG, DE_INSUFFICIENT_MEMORY);
        break;
    case ENOEXEC:
        set_error(E_NOEXEC, DE_BAD_FORMAT);
        break;
    default:
        // Anything DOS had no word for (I/O errors, stale network handles, ...) stays
        // unlisted, so that the dispatcher reports it instead of guessing a meaning.
        set_error(E_INVAL, DE_GENERAL_FAILURE);
        break;
    }
}

}  // namespace dos
