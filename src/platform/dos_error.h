// The error numbers of this layer, in the numbering the rest of the system was written for:
// the C library errno values of the DOS compilers (2 no such file, 13 access denied, 36
// deadlock, ...) and the DOS extended error codes (2 file not found, 32 sharing violation,
// 33 lock violation, ...). They are kept apart from the host's errno on purpose: Linux numbers
// some of the same conditions differently (its deadlock is 35), and the service dispatcher's
// translation tables are keyed by the DOS numbers.
#pragma once

namespace dos {

// errno values.
constexpr int E_NOENT = 2;
constexpr int E_2BIG = 7;
constexpr int E_NOEXEC = 8;
constexpr int E_BADF = 9;
constexpr int E_AGAIN = 11;
constexpr int E_NOMEM = 12;
constexpr int E_ACCES = 13;
constexpr int E_EXIST = 17;
constexpr int E_XDEV = 18;
constexpr int E_NOTDIR = 20;
constexpr int E_INVAL = 22;
constexpr int E_MFILE = 24;
constexpr int E_FBIG = 27;
constexpr int E_NOSPC = 28;
constexpr int E_DEADLOCK = 36;

// DOS extended error codes (DOS call 59h).
constexpr int DE_INVALID_FUNCTION = 1;
constexpr int DE_FILE_NOT_FOUND = 2;
constexpr int DE_PATH_NOT_FOUND = 3;
constexpr int DE_TOO_MANY_OPEN_FILES = 4;
constexpr int DE_ACCESS_DENIED = 5;
constexpr int DE_INVALID_HANDLE = 6;
constexpr int DE_INSUFFICIENT_MEMORY = 8;
constexpr int DE_BAD_FORMAT = 11;
constexpr int DE_INVALID_DRIVE = 15;
constexpr int DE_NOT_SAME_DEVICE = 17;
constexpr int DE_GENERAL_FAILURE = 31;
constexpr int DE_SHARING_VIOLATION = 32;
constexpr int DE_LOCK_VIOLATION = 33;
constexpr int DE_DISK_FULL = 39;
constexpr int DE_FILE_EXISTS = 80;

// The errno and doserrno of the last failed call of this layer. A call that succeeds leaves
// them as they were, as DOS does.
extern int g_errno;
extern int g_doserrno;

void set_error(int errno_value, int doserrno_value);
// Records the DOS equivalent of a host errno value.
void set_error_from_host(int host_errno);
// Both numbers back to 0.
void clear_error();

}  // namespace dos
