// The system-service dispatcher: the only road from the system to files, region locks,
// printers, the clock and the station number. Every caller sees the fifteen services, their
// SvcResult values and nothing of the host operating system.
#pragma once

#include <cstdint>

enum SvcCode : int16_t {
    SVC_CREATE = 0,
    SVC_DELETE = 1,
    SVC_OPEN = 2,
    SVC_CLOSE = 3,
    SVC_READ = 4,
    SVC_WRITE = 5,
    SVC_LOCK = 6,
    SVC_UNLOCK = 7,
    SVC_PRINTER_OPEN = 8,
    SVC_PRINTER_CLOSE = 9,
    SVC_STATION = 10,
    SVC_PRINTER_WRITE = 11,
    SVC_RESERVED = 12,
    SVC_SEEK = 13,
    SVC_DATE_TIME = 14,
};

enum SvcResult : int16_t {
    SR_OK = 0,
    SR_NOT_FOUND = 1,
    SR_EXISTS = 2,
    SR_DISK_FULL = 4,
    SR_SHORT = 5,
    SR_LOCKED = 6,
    SR_DENIED = 7,
    SR_BAD_DEVICE = 9,
    SR_NO_PRINTER = 10,
    SR_UNKNOWN = 11,
    SR_BAD_HANDLE = 12,
    SR_TOO_MANY_FILES = 13,
    SR_RECORD_IN_USE = 14,
};

// The arguments of one service call. Each service reads the members its row of the service
// table names and leaves the others alone; callers fill them with designated initializers in
// the order below, e.g. ut_service(SVC_READ, {.buffer = b, .record = 3, .length = 64, .handle = h}).
struct SvcArgs {
    char* name = nullptr;          // SVC_CREATE, SVC_DELETE, SVC_OPEN (made upper case in place)
    int16_t mode = 0;              // SVC_CREATE, SVC_OPEN: 0 shared, otherwise exclusive; open bit 2: to end
    int16_t* handle_out = nullptr; // SVC_CREATE, SVC_OPEN: the new handle or -1
    void* buffer = nullptr;        // SVC_READ, SVC_WRITE, SVC_PRINTER_WRITE
    int32_t record = 0;            // SVC_READ, SVC_WRITE, SVC_LOCK, SVC_UNLOCK (-1: current position)
    int16_t length = 0;            // SVC_READ, SVC_WRITE, SVC_LOCK, SVC_UNLOCK, SVC_PRINTER_WRITE
    int16_t handle = -1;           // SVC_CLOSE, SVC_READ, SVC_WRITE, SVC_LOCK, SVC_UNLOCK, SVC_SEEK
    int32_t offset = 0;            // SVC_SEEK: byte offset from the start of the file
    int16_t printer = 0;           // SVC_PRINTER_OPEN: printer number, 0 = default
    char* date_out = nullptr;      // SVC_DATE_TIME: 9 bytes, "MM/DD/YY"
    char* time_out = nullptr;      // SVC_DATE_TIME: 6 bytes, "HH:MM"
    // SVC_READ, SVC_WRITE: skip the check for region locks of other handles. Only for callers
    // that hold a lock guarding the whole file while they transfer (a key index file under
    // the lock of its record 0), for whom the check can never find anything.
    bool unchecked = false;
    // SVC_READ: the bytes may come from a shared mapping of the file on a local file system
    // (after the check for region locks, unless unchecked); SVC_OPEN: so may those of every
    // read of the handle. Only for files that never get shorter while open (a company's data
    // and index files: a rebuild, repair or restore needs them to itself).
    bool mapped = false;
};

// Runs the start-up checks first when they have not run yet. A code outside 0-14 gives -1.
int16_t ut_service(int16_t code, const SvcArgs& args);

// Translation of a failed call's errno and doserrno into a SvcResult, with the on-screen
// report (and wait for a key) for an error the tables do not list.
int16_t ut_svc_translate(int16_t code, int errno_value, int doserrno_value);

// SVC_LOCK that waits while another station holds the region, without spinning: 0 or the
// service result of a failure other than the wait. Released with SVC_UNLOCK as usual.
int16_t ut_svc_lock_wait(int32_t record, int16_t length, int16_t handle);

// SVC_UNLOCK of two records of one length at once (a record add lets go of record 0 and the
// record it added): where they are all the handle holds, one call to the kernel releases both.
// 0 or the service result of the first failure.
int16_t ut_svc_unlock_pair(int32_t first, int32_t second, int16_t length, int16_t handle);

// The LockTable path of SVC_LOCK and SVC_UNLOCK; 0 or -1.
int16_t ut_svc_region_lock(int16_t handle, int32_t offset, int16_t length, int16_t unlock);

// Whether this station holds the lock of the record through this handle: a lock attempt on a
// record it holds succeeds, so a test by lock and unlock would release it.
bool ut_svc_lock_held(int32_t record, int16_t length, int16_t handle);

// What the stations' recovery log learns of the files: each write of a whole record (its
// number given) just before and just after it is made, and each record lock once taken. The
// data layer installs it; nullptr removes it.
struct RecordObserver {
    void (*before_write)(int16_t handle, int32_t record, const uint8_t* bytes, int16_t length);
    void (*after_write)(int16_t handle, bool written);
    void (*after_lock)(int16_t handle, int32_t record, int16_t length);
};
void ut_svc_observe_records(const RecordObserver* observer);

// Unlocks every region in the LockTable and empties it (program end, termination).
void ut_svc_release_locks();

// What went wrong when the printer last took a report badly (SVC_PRINTER_CLOSE, or a
// SVC_PRINTER_WRITE without an attached printer): its destination and what happened, e.g.
// "|lp -d office: ended with status 1"; empty when it went well.
const char* ut_svc_printer_failure();

// Number of locks the LockTable holds now.
int ut_svc_lock_count();
