// The application table and the path table are opened, read and closed on every use: the
// utility application may change them at any time from another station.
#include "sys/config.h"

#include <cstring>
#include <string_view>

#include "platform/bytes.h"
#include "platform/settings.h"
#include "sys/date.h"
#include "sys/file_header.h"
#include "sys/message_sink.h"
#include "sys/messages.h"
#include "sys/program_context.h"
#include "sys/service.h"
#include "sys/station_record.h"

namespace {

constexpr char APPLICATION_TABLE[] = "UTAPPLTB.DAT";
constexpr char PATH_TABLE[] = "UTPATHTB.DAT";

// The FileHeader's highest-used number, read as record 0 of the open table.
int16_t read_highest_used(int16_t handle, int32_t* highest) {
    uint8_t header[FILE_HEADER_SIZE];
    int16_t result = ut_service(SVC_READ, {.buffer = header, .record = 0, .length = FILE_HEADER_SIZE, .handle = handle});
    if (result == SR_OK) *highest = tmar::get_be32s(header + FH_HIGHEST_USED);
    return result;
}

void close_if_open(int16_t handle) {
    if (handle >= 0) ut_service(SVC_CLOSE, {.handle = handle});
}

// Searches the open application table for `application`; 0 with the company code copied,
// -1 when no row has the code, otherwise the service result.
int16_t find_company(int16_t handle, const char* application, char* company) {
    int32_t highest = 0;
    int16_t result = read_highest_used(handle, &highest);
    if (result != SR_OK) return result;
    uint8_t record[APPL_RECORD_SIZE];
    for (int32_t number = 1; number <= highest; ++number) {
        result = ut_service(SVC_READ, {.buffer = record, .record = number, .length = APPL_RECORD_SIZE, .handle = handle});
        if (result != SR_OK) return result;
        const char* code = reinterpret_cast<const char*>(record + APPL_CODE);
        if (std::string_view(code, strnlen(code, APPL_CODE_SIZE)) != application) continue;
        int16_t station = ut_service(SVC_STATION, {});
        std::memcpy(company, record + APPL_COMPANIES + APPL_COMPANY_SIZE * station, APPL_COMPANY_SIZE);
        company[APPL_COMPANY_SIZE - 1] = '\0';
        return SR_OK;
    }
    return -1;
}

}  // namespace

void ut_cfg_file_path(char* path, const char* variable, const char* name) {
    const char* prefix = dos::environment(variable);
    if (prefix == nullptr) prefix = "";
    size_t prefix_length = strnlen(prefix, FILE_PATH_SIZE - 1);
    size_t name_length = strnlen(name, FILE_PATH_SIZE - 1 - prefix_length);
    std::memcpy(path, prefix, prefix_length);
    std::memcpy(path + prefix_length, name, name_length);
    path[prefix_length + name_length] = '\0';
}

int16_t ut_cfg_company(const char* application, char* company) {
    char path[FILE_PATH_SIZE];
    ut_cfg_file_path(path, "AUSER", APPLICATION_TABLE);
    int16_t handle = -1;
    int16_t result = ut_service(SVC_OPEN, {.name = path, .mode = 0, .handle_out = &handle});
    if (result == SR_NOT_FOUND) result = -1;
    if (result == SR_OK) result = find_company(handle, application, company);
    if (result == -1) {
        // Only the product menu and the programs report a station without a company; a module
        // menu (program 0) runs without one.
        if (std::strcmp(g_program.application, "MARQ") == 0 || g_program.program != 0)
            ut_msg_show(LOC_APPLICATION_TABLE, MSG_NO_COMPANY, "");
        result = MSG_NO_COMPANY;
    } else if (result != SR_OK) {
        ut_msg_show(LOC_APPLICATION_TABLE, result, APPLICATION_TABLE);
    }
    close_if_open(handle);
    return result;
}

int16_t ut_cfg_path(uint8_t index, char* directory) {
    char path[FILE_PATH_SIZE];
    ut_cfg_file_path(path, "AUSER", PATH_TABLE);
    int16_t handle = -1;
    int16_t result = ut_service(SVC_OPEN, {.name = path, .mode = 0, .handle_out = &handle});
    if (result == SR_NOT_FOUND) {
        // A new installation has no path table yet: it starts as an empty one.
        result = ut_service(SVC_CREATE, {.name = path, .mode = 1, .handle_out = &handle});
        if (result == SR_OK) {
            uint8_t empty[PATH_RECORD_SIZE] = {};
            tmar::put_be32(empty + FH_NEXT_FREE, 1);
            result = ut_service(SVC_WRITE, {.buffer = empty, .record = 0, .length = PATH_RECORD_SIZE, .handle = handle});
        }
    }
    int32_t highest = 0;
    if (result == SR_OK) result = read_highest_used(handle, &highest);
    if (result == SR_OK) {
        if (index == 0 || index > highest) {
            close_if_open(handle);
            return -1;
        }
        result = ut_service(SVC_READ, {.buffer = directory, .record = index, .length = PATH_RECORD_SIZE, .handle = handle});
        if (result == SR_OK) {
            directory[PATH_RECORD_SIZE - 1] = '\0';
            close_if_open(handle);
            return SR_OK;
        }
    }
    ut_msg_show(LOC_PATH_TABLE, result, PATH_TABLE);
    close_if_open(handle);
    return result;
}

namespace {

}  // namespace

int16_t ut_cfg_set_working_date() {
    char clock_time[8];
    ut_service(SVC_DATE_TIME, {.date_out = g_date_entry, .time_out = clock_time});
    ut_date_check();

    char path[FILE_PATH_SIZE];
    ut_cfg_file_path(path, "AUSER", STATION_CONFIGURATION);
    int16_t handle = -1;
    int16_t result = ut_service(SVC_OPEN, {.name = path, .mode = 1, .handle_out = &handle});
    if (result != SR_OK) return ut_msg_show(LOC_CONFIGURATION_DATE, result, STATION_CONFIGURATION);

    // The record is read afresh and only its two dates are changed, so that nothing the
    // station set-up program wrote meanwhile is lost; a record that cannot be read whole is
    // not written back.
    int32_t record_number = ut_service(SVC_STATION, {}) + 1;
    uint8_t record[STATION_RECORD_SIZE];
    result = ut_service(SVC_READ, {.buffer = record, .record = record_number, .length = STATION_RECORD_SIZE, .handle = handle});
    if (result == SR_OK) {
        for (uint8_t* station : {record, g_station_record}) {
            std::memcpy(station + ST_WORKING_DATE, g_date_entry, ST_DATE_SIZE);
            std::memcpy(station + ST_WORKING_DATE_SET_ON, g_date_entry, ST_DATE_SIZE);
        }
        result = ut_service(SVC_WRITE, {.buffer = record, .record = record_number, .length = STATION_RECORD_SIZE, .handle = handle});
    }
    if (result != SR_OK) ut_msg_show(LOC_CONFIGURATION_DATE, result, STATION_CONFIGURATION);
    ut_service(SVC_CLOSE, {.handle = handle});
    return result;
}
