// DOS region locks (DOS calls 5C00h and 5C01h) on open-file-description write locks. A lock
// never waits; a range held through another handle, in this process or another, is errno 13
// / doserrno 33. Re-locking a range this handle holds succeeds, and one unlock releases it.
// Unlocking a range that is not locked is not an error. The operating system drops every lock
// of a process that dies, so a killed station never leaves a record locked. A handle that
// holds its file exclusively needs no kernel lock: its locks are only noted by this layer.
#pragma once

#include <cstdint>

#include "platform/dos_file.h"

namespace dos {

// 0 or -1. A length of 0 locks nothing and succeeds: the kernel would read 0 as "to the end
// of the file".
int lock_region(int16_t handle, int64_t offset, uint16_t length);
int unlock_region(int16_t handle, int64_t offset, uint16_t length);
// Two ranges of one length unlocked together (a record add lets go of the file's header and
// the record it added): where they are all the handle holds, one call to the kernel releases
// both. 0 or -1 as unlock_region.
int unlock_regions(int16_t handle, int64_t first_offset, int64_t second_offset, uint16_t length);

// For callers that must wait for a region. A handle given a table of the machine's stations
// waits in turn there (region_waits.h). Otherwise: a few quick attempts that yield the
// processor in between (locks are held for the moments of one update), then a wait in the
// kernel until the region is free. Note that the kernel does not detect deadlocks between
// such waits: callers take their locks in one fixed order. 0, or -1 for a failure other than
// the wait.
int lock_region_wait(int16_t handle, int64_t offset, uint16_t length);

// A bound on lock_region_wait for a process that must not wait for as long as a station holds
// a region: the administrator's tool reports a held index header or record and goes on.
// Past `milliseconds` the wait fails as a lock conflict (errno 13 / doserrno 33); 0 waits
// without a bound again.
void limit_lock_waits(int milliseconds);

// Whether this handle holds a lock over the whole range. The kernel cannot answer this: its
// lock query reports only the locks of other handles, and a re-lock of a held range succeeds.
// So a caller that tests a range with a lock and an unlock, as a list does before offering a
// record, would release a lock it held itself; it asks here first.
bool holds_region(int16_t handle, int64_t offset, uint16_t length);

// The regions the handle holds, in the order taken: up to `most` into `offsets` and `lengths`;
// the count.
int held_regions(int16_t handle, int64_t* offsets, uint16_t* lengths, int most);

// The handles that hold any region lock: bit n set for handle n.
uint32_t handles_holding_regions();
static_assert(HANDLE_COUNT <= 32);

// Whether any handle of this process holds a region lock (the share-mode locks of the opens
// are not region locks).
bool holds_any_region();

// For the rest of this layer: the handle is closed, its locks are gone with it.
void forget_regions(int16_t handle);

}  // namespace dos
