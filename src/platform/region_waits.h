// Waiting for a region lock without asking the kernel over and over. The kernel keeps the
// region locks of a file in one list behind one spin lock. Stations that wait by trying the
// lock again and again, or in the kernel's own wait (which wakes every waiter of the file at
// each unlock), all take that spin lock, and with thirty stations at work the holder's own
// unlock queues behind them: adding stations then lowers what they post together.
//
// So the stations of one machine share a table of wait entries in memory (the recovery log
// keeps it: data/station_log.h). A station that must wait for a region marks itself in the
// region's entry (the file and the offset, hashed), tries the lock once more, and sleeps on the
// entry's turn count. A station that unlocks a region whose entry has a mark advances the count
// and, when a station sleeps there, wakes one sleeper, which tries again. Before it sleeps, a
// waiter watches the count for a few microseconds (most locks it waits for are held for the
// moments of one update); once as many stations wait there as there are processors, only one
// of them watches. On a machine of two or three processors no waiter watches; and a station
// that unlocked a region and woke a waiter, and asks for the region again before anybody has
// let it go since, waits behind the one it woke: otherwise, still on its processor, it would
// take the region again before the woken station ran, and post at several times the others'
// pace.
//
// The table only tells when to try; the region lock in the kernel still decides. A station
// that never marks or wakes (one over a network file system, one without the table) is kept
// out and let in as before. Its unlocks wake nobody, so a sleep ends after a while anyway and
// the sleeper tries again: after 1 ms, then twice as long each time, up to 64 ms.
//
// Entry layout. These are the one place of the system in the processor's own byte order:
// they are the kernel's wait words (futexes), read only by processes alive on this machine.
//   0  8  the slots marked as waiting, one bit a slot
//   8  4  the turn count, advanced by each unlock that finds a mark (bits 0-30), and the
//         sleepers' bit (31): set by a station that goes to sleep on the count, taken off by
//         the unlock that advances it, which alone calls the kernel to wake one
//  12  4  the slot + 1 of the one waiter that watches the count while many wait; 0 for none
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

constexpr size_t REGION_WAIT_ENTRY_SIZE = 16;
constexpr size_t REGION_WAIT_MARKS = 0;
constexpr size_t REGION_WAIT_TURN = 8;
constexpr size_t REGION_WAIT_WATCHER = 12;
constexpr uint32_t REGION_WAIT_SLEEPERS = 0x80000000u;  // in the turn word
constexpr int REGION_WAIT_SLOTS = 64;

struct RegionWaits {
    uint8_t* entries = nullptr;  // in shared memory, aligned to the entry size
    size_t entry_count = 0;
    int own_slot = -1;  // this process's mark: 0 to REGION_WAIT_SLOTS - 1
    int processors = 0;  // the processors this process runs on; 0: as the system says
};

// From now until the handle is closed or this is called again, the handle's waits for a region
// and its unlocks go through `waits`; nullptr: through the kernel alone.
void wait_for_regions_through(int16_t handle, const RegionWaits* waits);

// Whether a station is marked as waiting in the entry of the region at `offset` of the
// handle's file (or of another region that shares the entry); false without a table.
bool region_has_waiters(int16_t handle, int64_t offset);

// A station killed while it waited leaves its mark (unlocks of regions of that entry then wake
// nobody in vain) and perhaps its watcher place, until the next owner of the slot wipes them
// when it takes the slot.
void wipe_region_wait_marks(const RegionWaits& waits);

// For the rest of this layer (dos_lock.cpp). `attempt` tries the lock without waiting and
// returns 0, or -1 with the error set. When the handle waits through a table: waits in turn
// until an attempt succeeds or fails other than for a lock held elsewhere, stores its result
// in `result` and returns true; otherwise returns false and waits for nothing.
bool wait_for_region_in_turn(int16_t handle, int64_t offset, int (*attempt)(int16_t, int64_t, uint16_t),
                             uint16_t length, int* result);
// The region at `offset` of the handle's file has just been unlocked.
void wake_region_waiter(int16_t handle, int64_t offset);

}  // namespace dos
