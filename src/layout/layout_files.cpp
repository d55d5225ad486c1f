#include "layout/layout_files.h"

#include <cstdio>

#include "layout/layout_record.h"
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
    if (result != SR_NOT_FOUND) return result;
    std::snprintf(file, sizeof file, "%.4s00PL.DAT", application);
    ut_cfg_file_path(name, "AFILES", file);
    return ut_service(SVC_OPEN, {.name = name, .mode = 0, .handle_out = handle});
}

int16_t ut_layout_read(int32_t first, int32_t count, uint8_t* destination, int16_t handle) {
    int16_t result = ut_service(SVC_SEEK, {.handle = handle, .offset = first * LAYOUT_RECORD_SIZE});
    while (result == SR_OK && count > 0) {
        const int32_t part = count < RECORDS_PER_TRANSFER ? count : RECORDS_PER_TRANSFER;
        result = ut_service(SVC_READ, {.buffer = destination, .record = -1,
                                       .length = static_cast<int16_t>(part * LAYOUT_RECORD_SIZE), .handle = handle});
        destination += part * LAYOUT_RECORD_SIZE;
        count -= part;
    }
    return result;
}
