// Finding a message record (in the cache or the file) and the decision which of the display
// forms shows it. The forms themselves are in message_display.cpp.
#include "menu/message.h"

#include <cstring>

#include "base/format.h"
#include "menu/message_display.h"
#include "platform/bytes.h"
#include "platform/error_log.h"
#include "screen/screen.h"
#include "sys/config.h"
#include "sys/file_header.h"
#include "sys/messages.h"
#include "sys/program_context.h"
#include "sys/service.h"
#include "sys/station_record.h"
#include "sys/system.h"

namespace {

constexpr char MESSAGE_FILE[] = "UTMESSAG.DAT";
constexpr char NO_DESCRIPTION[] = "Please refer to manual for error description.";

// The messages kept in memory: the confirmation's "invalid answer" must be shown even when
// the message file cannot be reached. A zero entry stays empty.
constexpr int32_t PRELOADED_MESSAGES[MESSAGE_CACHE_SIZE] = {MSG_INVALID_ENTRY};

struct CachedMessage {
    int32_t number = 0;
    uint8_t record[MESSAGE_RECORD_SIZE] = {};
};
CachedMessage g_cache[MESSAGE_CACHE_SIZE];
bool g_cache_loaded = false;

std::function<void(const ShownMessage&)> g_observer;

int16_t open_message_file(int16_t* handle) {
    char path[FILE_PATH_SIZE];
    ut_cfg_file_path(path, "AFILES", MESSAGE_FILE);
    return ut_service(SVC_OPEN, {.name = path, .mode = 0, .handle_out = handle});
}

// Reads record `number` of the open message file; false when the file does not hold it.
bool read_message(int16_t handle, int16_t number, uint8_t* record) {
    uint8_t header[FILE_HEADER_SIZE];
    if (ut_service(SVC_READ, {.buffer = header, .record = 0, .length = FILE_HEADER_SIZE, .handle = handle}) != SR_OK)
        return false;
    if (number < 1 || number > tmar::get_be32s(header + FH_HIGHEST_USED)) return false;
    return ut_service(SVC_READ, {.buffer = record, .record = number, .length = MESSAGE_RECORD_SIZE, .handle = handle}) == SR_OK;
}

const uint8_t* cached_record(int16_t number) {
    if (!g_cache_loaded) return nullptr;
    for (const CachedMessage& entry : g_cache)
        if (entry.number == number) return entry.record;
    return nullptr;
}

// The message line: application, program, version, location, number, type and the text.
std::string message_line(int16_t location, int16_t number, const uint8_t* record, MsgArg argument) {
    // With its argument in place: the operator learns which file a failure names.
    char text[MESSAGE_LINE_SIZE];
    ut_msg_format_text(text, sizeof text, record, argument);
    // A record without a type character (the fallback text) shows none.
    const char type[2] = {static_cast<char>(record[MR_TYPE]), '\0'};
    char line[MESSAGE_LINE_SIZE];
    ut_fmt_sprintf(line, "%s%02d:%5s:%d/%d%s-%-58.58s", g_program.application, g_program.program, g_program.version,
                   location, number, type, text);
    return line;
}

void show_record(int16_t location, int16_t number, const uint8_t* record, int16_t handle, MsgArg argument) {
    ut_msg_compose(location, number, record, handle, argument);
    if (record[MR_TYPE] != MESSAGE_FATAL) return;
    const std::string line = message_line(location, number, record, argument);
    dos::log_error(line.c_str());
    if (g_station_loaded && !g_observer) ut_sys_keep_reason(("\n" + line + "\n").c_str());
    ut_sys_terminate(0);
}

}  // namespace

void ut_msg_compose(int16_t location, int16_t number, const uint8_t* record, int16_t handle, MsgArg argument) {
    std::string line = message_line(location, number, record, argument);
    if (g_observer) {
        g_observer({location, number, argument, line});
        ut_scr_set_message_line(true);
        return;
    }
    ut_msg_display(location, number, line.c_str(), record, handle, argument);
}

namespace {

// What ut_msg_show does in an executable with this layer.
int16_t show_message(int16_t location, int16_t number, MsgArg argument) {
    if (number == 0 || ut_scr_message_line()) return number;
    if (const uint8_t* record = cached_record(number)) {
        show_record(location, number, record, -1, argument);
        return number;
    }
    int16_t handle = -1;
    uint8_t record[MESSAGE_RECORD_SIZE] = {};
    bool found = open_message_file(&handle) == SR_OK && read_message(handle, number, record);
    if (found) {
        show_record(location, number, record, handle, argument);
    } else {
        std::memset(record, 0, sizeof record);
        std::memcpy(record + MR_TEXT, NO_DESCRIPTION, sizeof NO_DESCRIPTION);
        ut_msg_compose(location, number, record, -1, argument);
    }
    if (handle >= 0) ut_service(SVC_CLOSE, {.handle = handle});
    if (!found) ut_msg_wait();
    return number;
}

}  // namespace

void ut_msg_load_cache() {
    if (g_cache_loaded) return;
    int16_t handle = -1;
    bool opened = open_message_file(&handle) == SR_OK;
    for (int i = 0; i < MESSAGE_CACHE_SIZE; ++i) {
        CachedMessage& entry = g_cache[i];
        entry.number = opened ? PRELOADED_MESSAGES[i] : 0;
        if (entry.number != 0 &&
            ut_service(SVC_READ, {.buffer = entry.record, .record = entry.number, .length = MESSAGE_RECORD_SIZE, .handle = handle}) != SR_OK)
            entry.number = 0;
    }
    if (opened) ut_service(SVC_CLOSE, {.handle = handle});
    g_cache_loaded = true;
}

void ut_msg_install() { ut_msg_set_sink(show_message, ut_msg_wait_for_return); }

void ut_msg_set_observer(std::function<void(const ShownMessage&)> observer) {
    // Whoever observes the messages wants them raised: the observer sees every layer's.
    ut_msg_install();
    g_observer = std::move(observer);
    ut_scr_set_message_line(false);
}

bool ut_msg_observed() { return static_cast<bool>(g_observer); }
