// The company record of the running program: the name and edition text of its heading.
#include <cstring>
#include <string_view>

#include "base/format.h"
#include "data/auth.h"
#include "sys/config.h"
#include "sys/service.h"

uint8_t g_company_record[COMPANY_RECORD_SIZE];

namespace {

constexpr char MAKER_NAME[] = "Orvel Systems, Inc.";
constexpr char NO_COMPANY[] = "00";

}  // namespace

void ut_auth_file_name(char* name, const char* application, const char* company) {
    char file[16];
    ut_fmt_sprintf(file, "%4s%2sDS.DAT", application, company);
    ut_cfg_file_path(name, "AUSER", file);
}

int16_t ut_auth_read_record(const char* application, const char* company, int32_t record, uint8_t* buffer) {
    char path[FILE_PATH_SIZE];
    ut_auth_file_name(path, application, company);
    int16_t handle = -1;
    int16_t result = ut_service(SVC_OPEN, {.name = path, .mode = 0, .handle_out = &handle});
    if (result != SR_OK) return result;
    result = ut_service(SVC_READ, {.buffer = buffer, .record = record, .length = COMPANY_RECORD_SIZE, .handle = handle});
    int16_t closed = ut_service(SVC_CLOSE, {.handle = handle});
    return result != SR_OK ? result : closed;
}

int16_t ut_auth_load_company(const char* application, const char* company) {
    std::memset(g_company_record, 0, sizeof g_company_record);
    if (std::string_view(application).substr(0, 4).ends_with("IL")) {
        // The utility application has no company file: the maker names itself.
        std::memcpy(g_company_record + CR_COMPANY_CODE, NO_COMPANY, sizeof NO_COMPANY);
        std::memcpy(g_company_record + CR_NAME, MAKER_NAME, sizeof MAKER_NAME);
        return 0;
    }
    if (std::strcmp(company, NO_COMPANY) == 0) return 0;
    // A record that cannot be read whole leaves the company record zero, as without a file.
    uint8_t record[COMPANY_RECORD_SIZE];
    int16_t result = ut_auth_read_record(application, company, 0, record);
    if (result == SR_OK) std::memcpy(g_company_record, record, sizeof record);
    return result;
}
