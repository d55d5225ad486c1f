// Changing records that other stations change too: each is locked, read again and only then
// changed and written, so that a copy read before the lock never writes back over another
// station's update. The customer of a payment may already be held by this station (program
// 18 keeps it from the look-up until the operator leaves it); it is then read again and
// written, and stays held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "receivables/receivables.h"

// Locks (waiting until granted) and reads the record; on a failed read the lock is released.
// 0 or the error, reported where it arose.
int16_t ar_lock_and_read(int32_t record, int16_t section, int16_t handle);
// Writes the record read by ar_lock_and_read and releases it; the write's result.
int16_t ar_write_and_unlock(int32_t record, int16_t section, int16_t handle);

// The same for a record the station may hold already: `held` records are read again and
// written without being locked or released.
int16_t ar_take_record(int32_t record, int16_t handle, bool held);
int16_t ar_put_record(int32_t record, int16_t handle, bool held);
void ar_release_record(int32_t record, int16_t handle, bool held);

int32_t ar_get_long(uint16_t field, int16_t handle);
double ar_get_double(uint16_t field, int16_t handle);
uint8_t ar_get_byte(uint16_t field, int16_t handle);

// A customer's chain of open items (CustomerRecord fields 52 and 53), changed under the
// customer's lock. ar_link_item puts `item` after `after`, or, when `after` is 0, after the
// last item not dated later than `date`; ar_unlink_item takes it out (the record stays). The
// customer is written with the chain's new head and tail, and with what `also` changes in its
// buffer under the same lock. 0 or the first failing operation.
struct CustomerChain {
    int16_t customers = -1;
    int16_t items = -1;
    int32_t customer = 0;
    bool held = false;  // the station holds the customer's lock already
};
int16_t ar_link_item(const CustomerChain& chain, int32_t item, int32_t date, int32_t after = 0,
                     const std::function<void()>& also = {});
int16_t ar_unlink_item(const CustomerChain& chain, int32_t item);

// Copies a text into a buffer of `size` bytes, cut to fit and terminated.
void ar_copy_text(char* to, size_t size, const char* from);

// Amounts as they are shown: rounded, and never "-0.00".
double ar_shown_amount(double value, int16_t decimals);
