/*
 * Puts the library into a reporting mode for the lifetime of one Session object: messages go to
 * stderr, reads pass over region locks and note them, and lock waits are bounded. The constructor
 * installs these settings and the destructor takes them back. The noted ranges gather in one
 * process-wide list, which outlives the session and is emptied when the next one starts.
 */
#include "admin/session.h"

#include <algorithm>
#include <cstdio>

#include "admin/company_files.h"
#include "data/dictionary.h"
#include "menu/message.h"
#include "platform/dos_file.h"
#include "platform/dos_lock.h"

namespace admin {

namespace {

std::vector<std::string> g_held;

// The file is named when the range is met: the handle may be closed and reused by the time
// the tool reports.
void note_held_range(int16_t handle, int64_t position, uint16_t length) {
    if (handle < 0 || handle >= FILE_HANDLE_ROWS || length == 0) return;
    const FileHandleRow& row = g_file_handle_table[handle];
    std::string name = row.file_number == 0 ? "handle " + std::to_string(handle)
                                            : company_file_name(row.application, row.company, row.file_number);
    // A record length that is not positive falls back to the length of the range, so the division
    // never meets zero. Position 1024 with 512-byte records gives record 2.
    const int64_t record_length = row.record_length > 0 ? row.record_length : length;
    std::string held = name + " record " + std::to_string(position / record_length);
    if (std::find(g_held.begin(), g_held.end(), held) == g_held.end()) g_held.push_back(held);
}

}  // namespace

Session::Session() {
    ut_msg_set_observer([](const ShownMessage& shown) {
        std::fprintf(stderr, "message %d at location %d%s%s\n", shown.number, shown.location,
                     shown.argument.text && *shown.argument.text ? ": " : "",
                     shown.argument.text ? shown.argument.text : "");
    });
    g_held.clear();
    dos::read_past_region_locks(note_held_range);
    dos::limit_lock_waits(LOCK_WAIT_LIMIT_MS);
}

Session::~Session() {
    dos::limit_lock_waits(0);
    dos::read_past_region_locks(nullptr);
    ut_msg_set_observer(nullptr);
}

std::vector<std::string> Session::held_while_read() { return g_held; }

}  // namespace admin
