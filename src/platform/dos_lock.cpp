#include "platform/dos_lock.h"

#include <fcntl.h>
#include <sched.h>
#include <time.h>

#include <cerrno>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/region_waits.h"

namespace dos {
namespace {

constexpr int QUICK_ATTEMPTS = 50;

// The ranges each handle has locked, as the kernel holds them for its open file description.
struct Region {
    int64_t offset;
    uint16_t length;
};
std::vector<Region> g_held[HANDLE_COUNT];

int g_lock_wait_limit_ms = 0;

// The kernel's waiting lock takes no time limit (only a signal would end it, and the signals
// belong to the station), so a bounded wait sleeps between attempts instead: it never spins,
// and answers within one sleep of the bound.
int lock_region_wait_bounded(int16_t handle, int64_t offset, uint16_t length) {
    constexpr int SLEEP_MS = 10;
    for (int waited = 0;; waited += SLEEP_MS) {
        if (lock_region(handle, offset, length) == 0) return 0;
        if (g_doserrno != DE_LOCK_VIOLATION || waited >= g_lock_wait_limit_ms) return -1;
        const struct timespec pause = {0, SLEEP_MS * 1000000L};
        ::nanosleep(&pause, nullptr);
    }
}

bool contains(const Region& r, int64_t offset, uint16_t length) {
    return r.offset <= offset && offset + length <= r.offset + r.length;
}

void note_locked(int16_t handle, int64_t offset, uint16_t length) {
    if (length == 0 || handle < 0 || handle >= HANDLE_COUNT) return;
    for (const Region& r : g_held[handle])
        if (contains(r, offset, length)) return;
    g_held[handle].push_back({offset, length});
}

// An unlock frees every byte of the range: a region it touches is no longer held whole.
void note_unlocked(int16_t handle, int64_t offset, uint16_t length) {
    if (length == 0 || handle < 0 || handle >= HANDLE_COUNT) return;
    std::erase_if(g_held[handle],
                  [&](const Region& r) { return r.offset < offset + length && offset < r.offset + r.length; });
}

// The range is let go: out of the handle's note, and a station waiting for it is woken.
void note_released(int16_t handle, int64_t offset, uint16_t length) {
    note_unlocked(handle, offset, length);
    wake_region_waiter(handle, offset);
}

// `length` 0: to the end of the file, as the kernel reads it.
int set_lock(int descriptor, int64_t offset, uint16_t length, short type, int command) {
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

int set_region(int16_t handle, int64_t offset, uint16_t length, short type, int command) {
    const int descriptor = host_descriptor(handle);
    if (descriptor < 0) {
        set_error(E_BADF, DE_INVALID_HANDLE);
        return -1;
    }
    if (length == 0) return 0;
    return set_lock(descriptor, offset, length, type, command);
}

bool holds_exactly(const Region& region, int64_t offset, uint16_t length) {
    return region.offset == offset && region.length == length;
}

// The range is the one lock of the handle's open file description: the only region the handle
// holds, its share lock held through another open. Unlocking the whole file then comes to the
// same, and costs the kernel less: for an unlock of part of a file it first makes two lock
// records, in case the unlock splits a held range in three.
bool only_lock_of_description(int16_t handle, int64_t offset, uint16_t length) {
    const std::vector<Region>& held = g_held[handle];
    return held.size() == 1 && holds_exactly(held[0], offset, length) && holds_share_lock_apart(handle);
}

// The same for two ranges of one length, held each as it was locked.
bool only_locks_of_description(int16_t handle, int64_t first, int64_t second, uint16_t length) {
    const std::vector<Region>& held = g_held[handle];
    if (held.size() != 2 || first == second || !holds_share_lock_apart(handle)) return false;
    return (holds_exactly(held[0], first, length) && holds_exactly(held[1], second, length)) ||
           (holds_exactly(held[0], second, length) && holds_exactly(held[1], first, length));
}

}  // namespace

int lock_region(int16_t handle, int64_t offset, uint16_t length) {
    // The kernel would merge a lock this handle holds into itself: the answer is known.
    if (holds_region(handle, offset, length) && host_descriptor(handle) >= 0) return 0;
    // No other handle can have the file open, so none can hold the range or ever ask for it:
    // the lock needs no more than this handle's own note of it, which is all that is asked.
    if (holds_file_exclusively(handle)) {
        note_locked(handle, offset, length);
        return 0;
    }
    const int result = set_region(handle, offset, length, F_WRLCK, F_OFD_SETLK);
    if (result == 0) note_locked(handle, offset, length);
    return result;
}

int unlock_region(int16_t handle, int64_t offset, uint16_t length) {
    if (holds_file_exclusively(handle)) {  // locked in the note alone, and waited for by none
        note_unlocked(handle, offset, length);
        return 0;
    }
    const bool whole_file = handle >= 0 && handle < HANDLE_COUNT && length > 0 &&
                            only_lock_of_description(handle, offset, length);
    const int result = whole_file ? set_lock(host_descriptor(handle), 0, 0, F_UNLCK, F_OFD_SETLK)
                                  : set_region(handle, offset, length, F_UNLCK, F_OFD_SETLK);
    if (result == 0) note_released(handle, offset, length);
    return result;
}

int unlock_regions(int16_t handle, int64_t first_offset, int64_t second_offset, uint16_t length) {
    const bool whole_file = handle >= 0 && handle < HANDLE_COUNT && length > 0 && !holds_file_exclusively(handle) &&
                            only_locks_of_description(handle, first_offset, second_offset, length);
    if (!whole_file) {
        const int first = unlock_region(handle, first_offset, length);
        const int second = unlock_region(handle, second_offset, length);
        return first == 0 && second == 0 ? 0 : -1;
    }
    if (set_lock(host_descriptor(handle), 0, 0, F_UNLCK, F_OFD_SETLK) != 0) return -1;
    note_released(handle, first_offset, length);
    note_released(handle, second_offset, length);
    return 0;
}

void limit_lock_waits(int milliseconds) { g_lock_wait_limit_ms = milliseconds > 0 ? milliseconds : 0; }

int lock_region_wait(int16_t handle, int64_t offset, uint16_t length) {
    if (g_lock_wait_limit_ms > 0) return lock_region_wait_bounded(handle, offset, length);
    int result;
    if (wait_for_region_in_turn(handle, offset, lock_region, length, &result)) return result;
    for (int attempt = 0; attempt < QUICK_ATTEMPTS; ++attempt) {
        if (lock_region(handle, offset, length) == 0) return 0;
        if (g_doserrno != DE_LOCK_VIOLATION) return -1;
        ::sched_yield();
    }
    result = set_region(handle, offset, length, F_WRLCK, F_OFD_SETLKW);
    if (result == 0) note_locked(handle, offset, length);
    return result;
}

bool holds_region(int16_t handle, int64_t offset, uint16_t length) {
    if (handle < 0 || handle >= HANDLE_COUNT) return false;
    for (const Region& r : g_held[handle])
        if (contains(r, offset, length)) return true;
    return false;
}

int held_regions(int16_t handle, int64_t* offsets, uint16_t* lengths, int most) {
    if (handle < 0 || handle >= HANDLE_COUNT) return 0;
    int count = 0;
    for (const Region& r : g_held[handle]) {
        if (count == most) break;
        offsets[count] = r.offset;
        lengths[count] = r.length;
        ++count;
    }
    return count;
}

uint32_t handles_holding_regions() {
    uint32_t handles = 0;
    for (int handle = 0; handle < HANDLE_COUNT; ++handle)
        if (!g_held[handle].empty()) handles |= uint32_t{1} << handle;
    return handles;
}

bool holds_any_region() {
    for (const std::vector<Region>& held : g_held)
        if (!held.empty()) return true;
    return false;
}

void forget_regions(int16_t handle) {
    wait_for_regions_through(handle, nullptr);
    if (handle >= 0 && handle < HANDLE_COUNT) g_held[handle].clear();
}

}  // namespace dos
