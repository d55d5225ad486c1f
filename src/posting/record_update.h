// Changing records that other stations change too: each is locked, read again and only then
// changed and written, so that a copy read before the lock never writes back over another
// station's update. The customer of a payment may already be held by this station (program
// 18 keeps it from the look-up until the operator leaves it); it is then read again and
// written, and stays held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "data/record.h"
#include "receivables/receivables.h"

// A record locked (waiting until granted), read again, changed and written within one scope.
// The lock is released once the record is written, at once when the read fails, and on every
// other way out of the scope, so that no failure leaves the record locked for the other
// stations. A record the station holds already (`held`) is read and written without being
// locked or released: its lock belongs to a longer scope.
class LockedRecord {
public:
    LockedRecord(int32_t record, int16_t section, int16_t handle, bool held = false);
    LockedRecord(const LockedRecord&) = delete;
    LockedRecord& operator=(const LockedRecord&) = delete;

    // 0 once read under the lock; else the lock's error, reported where it arose, or the read's.
    int16_t result() const { return result_; }
    // Writes the record read and releases it; the write's result.
    int16_t write_and_release();

private:
    int32_t record_;
    int16_t section_;
    int16_t handle_;
    std::optional<RecordLock> lock_;
    int16_t result_ = 0;
};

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
