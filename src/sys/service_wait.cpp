// Waiting for a region lock. SVC_LOCK never waits: it answers SR_LOCKED while another station
// holds the region. A caller that must have the region (the header of a key index, record 0
// of a data file, a record read with waiting) could retry at once for as long as that lasts,
// but sixteen stations spinning on two processors starve the one that holds the lock. So the
// wait goes to the platform (platform/dos_lock.h), which sleeps until the region is free and
// takes it through the same handle. The service lock is then taken once more, which finds the
// region already this handle's and records it wherever the system kind records its locks (the
// LockTable), so unlocking works as for any other lock.
#include "platform/dos_error.h"
#include "platform/dos_lock.h"
#include "platform/region_waits.h"
#include "sys/service.h"
#include "sys/service_internal.h"

int16_t ut_svc_lock_wait(int32_t record, int16_t length, int16_t handle) {
    // A newcomer joins the stations already waiting for the region instead of trying at once,
    // which would let it in ahead of them whenever it came at the moment of an unlock.
    const int64_t position = svc_record_position(record, length);
    const auto bytes = static_cast<uint16_t>(length);
    const bool waited_first = !dos::holds_region(handle, position, bytes) && dos::region_has_waiters(handle, position) &&
                              dos::lock_region_wait(handle, position, bytes) == 0;
    int16_t result = ut_service(SVC_LOCK, {.record = record, .length = length, .handle = handle});
    // A region the service does not record as locked (its LockTable is full) is not kept.
    if (result != SR_OK && waited_first) dos::unlock_region(handle, position, bytes);
    // Only a region held by another handle is worth waiting for (errno 13). SR_LOCKED for a
    // full LockTable (errno 36) would be answered the same after every wait: it is returned.
    while (result == SR_LOCKED && dos::g_errno == dos::E_ACCES) {
        if (dos::lock_region_wait(handle, position, bytes) != 0) break;
        result = ut_service(SVC_LOCK, {.record = record, .length = length, .handle = handle});
    }
    return result;
}
