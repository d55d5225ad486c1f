/*
 * Finds and reads the print-layout files for the loading and title code. Opening tries two places
 * in turn, and the handle it yields serves the record reads. A layout's length is settled from its
 * first record before its records are read in bulk, in pieces that fit the 16-bit length of a
 * service call.
 */
#include "layout/layout_files.h"

#include <cstdio>

#include "layout/layout_record.h"
#include "platform/bytes.h"
#include "sys/config.h"
#include "sys/service.h"

namespace {

// The largest transfer of one service call that is a whole number of records.
constexpr int32_t RECORDS_PER_TRANSFER = INT16_MAX / LAYOUT_RECORD_SIZE;

}  // namespace

int16_t ut_layout_open(const char* application, const char* company, char* name, int16_t* handle) {
    char file[32];
    std::snprintf(file, sizeof file, "%.4s%.2sPL.DAT", application, company);
    ut_cfg_file_path(name, "AUSER", file);
    int16_t result = ut_service(SVC_OPEN, {.name = name, .mode = 0, .handle_out = handle});
    // Only a missing file leads on to the common one; any other failure is returned, with its own
    // path still in `name`.
    if (result != SR_NOT_FOUND) return result;
    std::snprintf(file, sizeof file, "%.4s00PL.DAT", application);
    ut_cfg_file_path(name, "AFILES", file);
    return ut_service(SVC_OPEN, {.name = name, .mode = 0, .handle_out = handle});
}

int32_t ut_layout_record_count(const uint8_t* count_bytes, int32_t first, int32_t highest_used) {
    const int64_t count = tmar::get_be16(count_bytes);
    const int64_t last_sorted = highest_used;
    // With first 100 and highest_used 149, a count of 60 would end at record 159, so 50 is
    // returned.
    if (count < 1 || first + count - 1 > last_sorted) return static_cast<int32_t>(last_sorted - first + 1);
    return static_cast<int32_t>(count);
}

int16_t ut_layout_read_records(int32_t first, int32_t count, uint8_t* destination, int16_t handle) {
    // Positions are computed in 32 bits, as the files were laid out; unsigned arithmetic keeps
    // a wild record number from being undefined behaviour.
    const auto offset = static_cast<int32_t>(static_cast<uint32_t>(first) * uint32_t{LAYOUT_RECORD_SIZE});
    int16_t result = ut_service(SVC_SEEK, {.handle = handle, .offset = offset});
    while (result == SR_OK && count > 0) {
        // A transfer holds at most 910 records (32760 bytes), so 2000 records are read as 910, 910
        // and 180.
        const int32_t part = count < RECORDS_PER_TRANSFER ? count : RECORDS_PER_TRANSFER;
        result = ut_service(SVC_READ, {.buffer = destination, .record = -1,
                                       .length = static_cast<int16_t>(part * LAYOUT_RECORD_SIZE), .handle = handle});
        destination += part * LAYOUT_RECORD_SIZE;
        count -= part;
    }
    return result;
}
