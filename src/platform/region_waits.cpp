#include "platform/region_waits.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos_error.h"
#include "platform/dos_file.h"

namespace dos {
namespace {

// About ten microseconds of watching the turn count before a sleep: long enough for most
// holders of an index header or a record 0 to finish their update.
constexpr int TURN_CHECKS_BEFORE_SLEEP = 300;
constexpr int PROCESSORS_FOR_A_WATCHER = 4;
constexpr long FIRST_SLEEP_NS = 1000000;
constexpr long LONGEST_SLEEP_NS = 64000000;

// Only an unlock that finds the sleepers' bit calls the kernel to wake one. Most waits end
// while the waiter watches the count, and a wake call at every unlock that found a mark was
// a system call a posted line spent for nobody. The count is the turn word without the bit.
uint32_t count_of(uint32_t turn) { return turn & ~REGION_WAIT_SLEEPERS; }

// The regions this station last unlocked while others waited there, with the turn its wake
// gave them. While the turn stands, the woken station has not yet had the region and let it
// go: on two or three processors this station then waits behind it rather than take the
// region again before it has run (which let one station post at several times the pace of the
// others).
struct GivenTurn {
    int16_t handle = -1;
    int64_t offset = 0;
    uint32_t turn = 0;
};
constexpr size_t GIVEN_TURNS_KEPT = 8;
GivenTurn g_given[GIVEN_TURNS_KEPT];
size_t g_next_given = 0;

struct Attachment {
    const RegionWaits* waits = nullptr;
    uint64_t file = 0;  // device and inode: two handles of one file meet in one entry
    int processors = 1;  // that this station runs on
};
Attachment g_attached[HANDLE_COUNT];

uint8_t* entry_of(int16_t handle, int64_t offset) {
    if (handle < 0 || handle >= HANDLE_COUNT || g_attached[handle].waits == nullptr) return nullptr;
    const RegionWaits& waits = *g_attached[handle].waits;
    uint64_t mixed = g_attached[handle].file * 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(offset) * 0xC2B2AE3D27D4EB4FULL;
    mixed ^= mixed >> 31;
    return waits.entries + (mixed % waits.entry_count) * REGION_WAIT_ENTRY_SIZE;
}

uint64_t* marks_of(uint8_t* entry) { return reinterpret_cast<uint64_t*>(entry + REGION_WAIT_MARKS); }
uint32_t* turn_of(uint8_t* entry) { return reinterpret_cast<uint32_t*>(entry + REGION_WAIT_TURN); }
uint32_t* watcher_of(uint8_t* entry) { return reinterpret_cast<uint32_t*>(entry + REGION_WAIT_WATCHER); }

void pause_processor() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

bool turn_moves_soon(const uint32_t* turn, uint32_t seen) {
    for (int check = 0; check < TURN_CHECKS_BEFORE_SLEEP; ++check) {
        pause_processor();
        if (count_of(__atomic_load_n(turn, __ATOMIC_ACQUIRE)) != count_of(seen)) return true;
    }
    return false;
}

int processors_to_run_on() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return CPU_COUNT(&set);
}

bool few_processors(int16_t handle) { return g_attached[handle].processors < PROCESSORS_FOR_A_WATCHER; }

GivenTurn* given_turn_of(int16_t handle, int64_t offset) {
    for (GivenTurn& given : g_given)
        if (given.handle == handle && given.offset == offset) return &given;
    return nullptr;
}

void remember_given_turn(int16_t handle, int64_t offset, uint32_t turn) {
    GivenTurn* given = given_turn_of(handle, offset);
    if (given == nullptr) {
        given = &g_given[g_next_given];
        g_next_given = (g_next_given + 1) % GIVEN_TURNS_KEPT;
    }
    *given = {handle, offset, turn};
}

// True once: the turn this station gave at the region's last unlock stands.
bool turn_given_stands(int16_t handle, int64_t offset, uint32_t turn_now) {
    GivenTurn* given = given_turn_of(handle, offset);
    if (given == nullptr) return false;
    const bool stands = given->turn == count_of(turn_now);
    *given = GivenTurn{};
    return stands;
}

// Watching the turn pays while the holder runs on a processor of its own. On a machine of two
// or three processors it does not: the holder, or the station woken in its turn, may well be
// waiting for the processor the watcher keeps, and stations that watched there came out
// further apart in pace than stations that slept. There every waiter sleeps at once. On more
// processors a waiter watches while fewer stations wait at the entry than there are
// processors. Once as many wait, one of them watches (the first to take the entry's watcher
// place) and the others sleep at once: with more watchers, a holder or a station woken in its
// turn would wait for a processor. True when the turn moved while this station watched.
bool watch_turn(int16_t handle, uint8_t* entry, int own_slot, uint32_t seen) {
    if (few_processors(handle)) return false;
    const int processors = g_attached[handle].processors;
    const uint32_t* turn = turn_of(entry);
    if (__builtin_popcountll(__atomic_load_n(marks_of(entry), __ATOMIC_RELAXED)) < processors)
        return turn_moves_soon(turn, seen);
    uint32_t* watcher = watcher_of(entry);
    uint32_t none = 0;
    if (!__atomic_compare_exchange_n(watcher, &none, static_cast<uint32_t>(own_slot + 1), false, __ATOMIC_SEQ_CST,
                                     __ATOMIC_RELAXED))
        return false;
    const bool moved = turn_moves_soon(turn, seen);
    __atomic_store_n(watcher, 0, __ATOMIC_SEQ_CST);
    return moved;
}

// Sleeps while the turn count is still that of `seen`, at most `nanoseconds`; false when the
// time ran out. A wake, a count already moved on and a signal all end it early. The sleepers'
// bit goes on the word before the sleep (the kernel sleeps only while the word is what it was
// told); after it, the bit goes on again while other stations wait there, since the unlock
// that woke this station took it off for them too.
bool sleep_while_turn_is(uint8_t* entry, uint64_t own_mark, uint32_t seen, long nanoseconds) {
    uint32_t* turn = turn_of(entry);
    uint32_t asleep_on = seen;
    while ((asleep_on & REGION_WAIT_SLEEPERS) == 0 &&
           !__atomic_compare_exchange_n(turn, &asleep_on, asleep_on | REGION_WAIT_SLEEPERS, false, __ATOMIC_SEQ_CST,
                                        __ATOMIC_SEQ_CST)) {
        if (count_of(asleep_on) != count_of(seen)) return true;
    }
    if (count_of(asleep_on) != count_of(seen)) return true;
    const struct timespec most = {nanoseconds / 1000000000L, nanoseconds % 1000000000L};
    const long slept = ::syscall(SYS_futex, turn, FUTEX_WAIT, asleep_on | REGION_WAIT_SLEEPERS, &most, nullptr, 0);
    const bool woken = slept == 0 || errno != ETIMEDOUT;
    if ((__atomic_load_n(marks_of(entry), __ATOMIC_SEQ_CST) & ~own_mark) != 0)
        __atomic_fetch_or(turn, REGION_WAIT_SLEEPERS, __ATOMIC_SEQ_CST);
    return woken;
}

}  // namespace

void wait_for_regions_through(int16_t handle, const RegionWaits* waits) {
    if (handle < 0 || handle >= HANDLE_COUNT) return;
    g_attached[handle] = {};
    for (GivenTurn& given : g_given)
        if (given.handle == handle) given = GivenTurn{};
    if (waits == nullptr || waits->entries == nullptr || waits->entry_count == 0 || waits->own_slot < 0 ||
        waits->own_slot >= REGION_WAIT_SLOTS)
        return;
    struct stat status;
    if (::fstat(host_descriptor(handle), &status) != 0) return;
    g_attached[handle] = {waits, (static_cast<uint64_t>(status.st_dev) << 32) ^ static_cast<uint64_t>(status.st_ino),
                          waits->processors > 0 ? waits->processors : processors_to_run_on()};
}

void wipe_region_wait_marks(const RegionWaits& waits) {
    if (waits.own_slot < 0 || waits.own_slot >= REGION_WAIT_SLOTS) return;
    const uint64_t mark = uint64_t{1} << waits.own_slot;
    for (size_t i = 0; i < waits.entry_count; ++i) {
        uint8_t* entry = waits.entries + i * REGION_WAIT_ENTRY_SIZE;
        uint64_t* marks = marks_of(entry);
        if ((__atomic_load_n(marks, __ATOMIC_RELAXED) & mark) != 0) __atomic_fetch_and(marks, ~mark, __ATOMIC_SEQ_CST);
        uint32_t watching = static_cast<uint32_t>(waits.own_slot + 1);
        __atomic_compare_exchange_n(watcher_of(entry), &watching, 0, false, __ATOMIC_SEQ_CST, __ATOMIC_RELAXED);
    }
}

bool wait_for_region_in_turn(int16_t handle, int64_t offset, int (*attempt)(int16_t, int64_t, uint16_t),
                             uint16_t length, int* result) {
    uint8_t* entry = entry_of(handle, offset);
    if (entry == nullptr) return false;
    uint64_t* marks = marks_of(entry);
    uint32_t* turn = turn_of(entry);
    const int own_slot = g_attached[handle].waits->own_slot;
    const uint64_t mark = uint64_t{1} << own_slot;
    // The mark goes up before the attempt, and the count is read before it: a holder that
    // unlocks after the attempt failed sees the mark, and its advance of the count ends the
    // sleep before it begins.
    const bool others_wait = (__atomic_fetch_or(marks, mark, __ATOMIC_SEQ_CST) & ~mark) != 0;
    bool give_way = others_wait && few_processors(handle) &&
                    turn_given_stands(handle, offset, __atomic_load_n(turn, __ATOMIC_SEQ_CST));
    long sleep_ns = FIRST_SLEEP_NS;
    for (;;) {
        const uint32_t seen = __atomic_load_n(turn, __ATOMIC_SEQ_CST);
        if (give_way) {
            // Until a station lets the region go after this one did (the turn moves), or for
            // the sleeps up to the longest: the woken one may have been killed before its try.
            const bool woken = sleep_while_turn_is(entry, mark, seen, sleep_ns);
            if (!woken) sleep_ns = std::min(2 * sleep_ns, LONGEST_SLEEP_NS);
            give_way = !woken && sleep_ns < LONGEST_SLEEP_NS;
            continue;
        }
        *result = attempt(handle, offset, length);
        if (*result == 0 || g_doserrno != DE_LOCK_VIOLATION) break;
        if (watch_turn(handle, entry, own_slot, seen)) continue;
        if (!sleep_while_turn_is(entry, mark, seen, sleep_ns)) sleep_ns = std::min(2 * sleep_ns, LONGEST_SLEEP_NS);
    }
    __atomic_fetch_and(marks, ~mark, __ATOMIC_SEQ_CST);
    return true;
}

bool region_has_waiters(int16_t handle, int64_t offset) {
    uint8_t* entry = entry_of(handle, offset);
    return entry != nullptr && __atomic_load_n(marks_of(entry), __ATOMIC_SEQ_CST) != 0;
}

void wake_region_waiter(int16_t handle, int64_t offset) {
    uint8_t* entry = entry_of(handle, offset);
    if (entry == nullptr || __atomic_load_n(marks_of(entry), __ATOMIC_SEQ_CST) == 0) return;
    uint32_t* turn = turn_of(entry);
    uint32_t before = __atomic_load_n(turn, __ATOMIC_SEQ_CST);
    uint32_t given = 0;
    do {
        given = count_of(before + 1);
    } while (!__atomic_compare_exchange_n(turn, &before, given, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST));
    if ((before & REGION_WAIT_SLEEPERS) == 0) return;  // the waiters watch the count: none to wake
    const long woken = ::syscall(SYS_futex, turn, FUTEX_WAKE, 1, nullptr, nullptr, 0);
    // Only a station that was asleep is owed the turn: a mark left by a killed station wakes
    // nobody, and giving way to it would hold this station up for the longest sleeps each time.
    if (woken > 0 && few_processors(handle)) remember_given_turn(handle, offset, given);
}

}  // namespace dos
