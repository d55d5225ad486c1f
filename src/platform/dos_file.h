// DOS file handles. Each process has a table of 20 handles; handles 0-4 are the standard
// devices (input, output, error, auxiliary, printer) and a new open takes the lowest free
// handle (none free: errno 24). Every DOS open is its own host open with O_CLOEXEC, so no
// started program inherits a handle or keeps its locks alive.
//
// Share modes: a shared open takes a read lock on the byte at SHARE_LOCK_OFFSET, an exclusive
// open a write lock there, both without waiting; a conflict is errno 13 / doserrno 32. The
// locks are open-file-description locks, which conflict between processes and between two
// handles of one process alike, and which the close of another handle leaves alone. A handle
// holds its share lock through a second open of the file, kept until the handle is closed,
// apart from the description its transfers and region locks go through.
//
// Region locks of other handles are mandatory, as under DOS: a read or write that touches a
// range locked through another handle fails with errno 13 / doserrno 33.
//
// All operations return -1 on failure with dos::g_errno and dos::g_doserrno set.
#pragma once

#include <cstdint>

namespace dos {

constexpr int HANDLE_COUNT = 20;
constexpr int16_t STDIN_HANDLE = 0;
constexpr int16_t STDOUT_HANDLE = 1;
constexpr int16_t STDERR_HANDLE = 2;
constexpr int16_t AUX_HANDLE = 3;
constexpr int16_t PRINTER_HANDLE = 4;

// One byte beyond any record: record positions are computed in 32 bits.
constexpr int64_t SHARE_LOCK_OFFSET = int64_t{1} << 32;

enum class Share { SHARED, EXCLUSIVE };

// Where a read or write happens.
constexpr int64_t AT_CURRENT_POSITION = -1;

// Whether a read or write first checks for region locks of other handles. Callers that hold
// a lock that guards the whole file (a key index file under its record-0 lock) may skip it.
enum class LockCheck { CHECKED, UNCHECKED };

// Where a read may take its bytes from: the file through a read call, or a shared read-only
// mapping of it on a local file system (dos_file_map.h), for files that never get shorter
// while they are open (a company's data and index files). A checked read still asks first
// whether another handle holds the range.
enum class ReadFrom { FILE, MAPPING };

// Opens an existing file read/write with the share mode. Returns the handle.
int16_t open_file(const char* dos_name, Share share);
// Creates the file, or truncates an existing one, and returns it open exclusively. The
// exclusive share lock is taken before the truncation, so a file open on any other handle
// is never truncated: that is errno 13 / doserrno 32 and the file is left as it was.
int16_t create_file(const char* dos_name);
// Deletes the file. A file open on any other handle is not deleted (errno 13 / doserrno 32).
int delete_file(const char* dos_name);
int close_handle(int16_t handle);

// Transfers up to `length` bytes at `position` (or at the handle's position) and leaves the
// handle's position after the bytes transferred, as DOS does. Returns the count.
int32_t read_at(int16_t handle, void* buffer, uint16_t length, int64_t position,
                LockCheck check = LockCheck::CHECKED, ReadFrom from = ReadFrom::FILE);
int32_t write_at(int16_t handle, const void* buffer, uint16_t length, int64_t position,
                 LockCheck check = LockCheck::CHECKED);

enum class Whence { START, CURRENT, END };
// Moves the handle's position; returns the new position.
int64_t seek(int16_t handle, int64_t offset, Whence whence);

bool is_open(int16_t handle);

// From now on every read of the handle is a ReadFrom::MAPPING read.
void read_through_mapping(int16_t handle);

// For the rest of this layer: the host descriptor behind a handle (-1 when it has none), and
// the slot for a descriptor this layer opened itself (a printer's spool, which `printer` marks
// to be handed to its destination at close).
int host_descriptor(int16_t handle);
// Whether the handle holds its share lock through a second open of the file, so that no lock
// but its region locks is held through host_descriptor(handle).
bool holds_share_lock_apart(int16_t handle);
// Whether the handle holds its file exclusively. No other handle, of this process or of any
// other station, can then have the file open: none can hold a region of it or wait for one.
bool holds_file_exclusively(int16_t handle);
int16_t install_handle(int descriptor, bool seekable, bool printer);

// A reader that needs no record lock: the administrator's tool reads a live installation
// while stations hold records, and a held record is read as it stands on disk rather than
// refused. Checked reads of this process then go past other handles' region locks and tell
// `seen` which range was held (the tool reports it). Writes stay checked. nullptr ends it.
using HeldRangeObserver = void (*)(int16_t handle, int64_t position, uint16_t length);
void read_past_region_locks(HeldRangeObserver seen);

// Back to the state at process start: 0-4 in use, every other handle closed. For tests that
// run one process after another in a fresh state, and for a child after fork.
void reset_handles();

}  // namespace dos
