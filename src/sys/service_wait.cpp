// Waiting for a region lock. SVC_LOCK never waits: it answers SR_LOCKED while another station
// holds the region. A caller that must have the region (the header of a key index, record 0
// of a data file, a record read with waiting) could retry at once for as long as that lasts,
// but sixteen stations spinning on two processors starve the one that holds the lock. So the
// wait goes to the platform: a few attempts that yield the processor, then a sleep in the
// kernel until the region is free, taken through the same handle. The service lock is then
// taken once more, which finds the region already this handle's and records it wherever the
// system kind records its locks (the LockTable), so unlocking works as for any other lock.
#include "platform/dos_error.h"
#include "platform/dos_lock.h"
#include "sys/service.h"
#include "sys/service_internal.h"

int16_t ut_svc_lock_wait(int32_t record, int16_t length, int16_t handle) {
    int16_t result = ut_service(SVC_LOCK, {.record = record, .length = length, .handle = handle});
    // Only a region held by another handle is worth waiting for (errno 13). SR_LOCKED for a
    // full LockTable (errno 36) would be answered the same after every wait: it is returned.
    while (result == SR_LOCKED && dos::g_errno == dos::E_ACCES) {
        const int64_t position = svc_record_position(record, length);
        if (dos::lock_region_wait(handle, position, static_cast<uint16_t>(length)) != 0) break;
        result = ut_service(SVC_LOCK, {.record = record, .length = length, .handle = handle});
    }
    return result;
}
