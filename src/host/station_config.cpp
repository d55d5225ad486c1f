// The one place where the library waits for another station: while a station defines
// stations it holds "UTCONFIG.DAT" open exclusively, and every other station starting a
// program retries the open until the file is free.
#include "host/station_config.h"

#include <cstring>
#include <string_view>

#include "host/program.h"
#include "menu/message.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "sys/config.h"
#include "sys/messages.h"
#include "sys/service.h"
#include "sys/station_record.h"
#include "sys/system.h"

namespace {

constexpr char UNDEFINED_TERMINAL[] = "UNDEFINED";
constexpr char SETUP_APPLICATION[] = "UTIL";
constexpr int16_t SETUP_PROGRAM = 2;

// The file is held by the station set-up program of another station: tell the operator once,
// then retry at once for as long as it takes, with "Q" to give up.
void wait_while_locked(bool* notice_shown) {
    if (!*notice_shown) {
        ut_scr_printf("\n\aThe %s file is locked. Another station may be", STATION_CONFIGURATION);
        ut_scr_printf("\nusing Utility Program 2, Specify Station. Processing");
        ut_scr_printf("\nwill continue as soon as the file is unlocked.");
        ut_scr_printf("\n         Press 'Q' to Quit\n");
        *notice_shown = true;
        return;
    }
    if (ut_kbd_get(-1) == 0) return;
    int16_t key = ut_kbd_get(0);
    if (key == 'q' || key == 'Q') ut_sys_terminate(0);
}

// "UNDEFINED" or a blank terminal name: the station has not been set up.
bool station_undefined() {
    const char* name = reinterpret_cast<const char*>(g_station_record + ST_TERMINAL_NAME);
    std::string_view text(name, strnlen(name, ST_TEXT_SIZE));
    return text == UNDEFINED_TERMINAL || text.find_first_not_of(' ') == std::string_view::npos;
}

// Whether the file ends inside the record rather than before it: its first byte is there.
// A file that ends before the record only lacks the stations not yet set up.
bool record_cut_short(int32_t record_number, int16_t handle) {
    uint8_t first = 0;
    return ut_service(SVC_SEEK, {.handle = handle, .offset = record_number * STATION_RECORD_SIZE}) == SR_OK &&
           ut_service(SVC_READ, {.buffer = &first, .record = -1, .length = 1, .handle = handle}) == SR_OK;
}

}  // namespace

int16_t ut_file_load_station() {
    if (g_station_loaded) return 0;
    char path[FILE_PATH_SIZE];
    ut_cfg_file_path(path, "AUSER", STATION_CONFIGURATION);
    int16_t handle = -1;
    bool notice_shown = false;
    for (;;) {
        int16_t result = ut_service(SVC_OPEN, {.name = path, .mode = 0, .handle_out = &handle});
        if (result == SR_OK) break;
        if (result == SR_NOT_FOUND) ut_file_define_station(0);
        if (result != SR_DENIED) return ut_msg_show(LOC_STATION_CONFIGURATION, result, path);
        wait_while_locked(&notice_shown);
    }
    int32_t record_number = ut_service(SVC_STATION, {}) + 1;
    int16_t result = ut_service(SVC_READ, {.buffer = g_station_record, .record = record_number, .length = STATION_RECORD_SIZE, .handle = handle});
    if (result == SR_SHORT && record_cut_short(record_number, handle)) {
        // A file cut in the middle of this station's record has lost what followed it:
        // setting the station up would write its record into the damaged file.
        ut_service(SVC_CLOSE, {.handle = handle});
        // Before the station is loaded the message waits for Return itself.
        ut_msg_show(LOC_STATION_CONFIGURATION, MSG_STATION_FILE_SHORT, path);
        ut_sys_end(STATUS_REFUSED);
    }
    if (result != SR_OK || station_undefined()) {
        ut_service(SVC_CLOSE, {.handle = handle});
        ut_file_define_station(result);
    }
    ut_scr_select_video();
    g_station_loaded = true;
    return ut_service(SVC_CLOSE, {.handle = handle});
}

void ut_file_define_station(int16_t result) {
    if (result != 0) ut_msg_show(LOC_STATION_CONFIGURATION, result, STATION_CONFIGURATION);
    ut_prog_chain("", SETUP_APPLICATION, SETUP_PROGRAM);
}
