#include "data/station_log.h"

#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/bytes.h"
#include "platform/error_log.h"
#include "platform/settings.h"
#include "platform/shared_map.h"
#include "sys/file_handle_table.h"

constexpr size_t SL_HEADER_MAGIC = 0;       // 8: "TMARSTEP"
constexpr size_t SL_HEADER_SLOTS_USED = 8;  // 1: slots ever owned
constexpr char SL_MAGIC[] = "TMARSTEP";

// One byte a slot beyond the mapped bytes, so that no lock ever falls on the log's content.
constexpr int64_t SL_OWNER_BYTES = int64_t{1} << 32;

struct StationLog {
    dos::SharedMapping mapping;
    int own_slot = -1;
    dos::RegionWaits waits;
};

namespace {

std::map<uint64_t, std::unique_ptr<StationLog>> g_logs;  // by file
StationLog* g_handle_logs[FILE_HANDLE_ROWS] = {};
bool g_handle_looked[FILE_HANDLE_ROWS] = {};
dos::WhenMissing g_when_missing = dos::WhenMissing::CREATE;

int64_t owner_byte(int slot) { return SL_OWNER_BYTES + slot; }
// Held by a station while it recovers the slot of a dead one: the owner byte stays the dead
// owner's, free, so that the slot still reads as a dead station's to the others.
int64_t recovery_byte(int slot) { return SL_OWNER_BYTES + SL_SLOTS + slot; }
int64_t redo_byte(int slot) { return SL_OWNER_BYTES + 2 * SL_SLOTS + slot; }

bool has_work(StationLog& log, int slot) {
    const uint8_t* entry = ut_log_entry(log, slot);
    return ut_log_load_state(entry + SL_ENTRY_KEY_STATE) != 0 || ut_log_load_state(entry + SL_ENTRY_STEP_STATE) != 0;
}

// The first slot whose owner byte is free and which records no work left by a dead station.
int claim_slot(StationLog& log) {
    for (int slot = 0; slot < SL_SLOTS; ++slot) {
        if (!dos::try_lock_owner_byte(log.mapping, owner_byte(slot))) continue;
        if (has_work(log, slot)) {
            dos::unlock_owner_byte(log.mapping, owner_byte(slot));
            continue;
        }
        tmar::put_be32(ut_log_entry(log, slot) + SL_ENTRY_PROCESS, static_cast<uint32_t>(::getpid()));
        // Two stations claiming at once both raise it, neither below its own slot.
        uint8_t* used = log.mapping.bytes + SL_HEADER_SLOTS_USED;
        uint8_t seen = ut_log_load_state(used);
        while (seen < slot + 1 &&
               !__atomic_compare_exchange_n(used, &seen, static_cast<uint8_t>(slot + 1), false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
        }
        return slot;
    }
    return -1;
}

StationLog* open_log(const std::string& directory) {
    // For measuring what the log costs, and for nothing else: a station without it loses what
    // a kill cuts short.
    const char* setting = dos::environment("TMAR_RECOVERY_LOG");
    if (setting != nullptr && std::strcmp(setting, "off") == 0) return nullptr;
    dos::SharedMapping mapping;
    if (!dos::map_shared(directory + SL_FILE_NAME, SL_FILE_SIZE, g_when_missing, &mapping)) return nullptr;
    auto found = g_logs.find(mapping.file_id);
    if (found != g_logs.end()) {
        dos::unmap_shared(&mapping);
        return found->second.get();
    }
    auto log = std::make_unique<StationLog>();
    log->mapping = mapping;
    if (std::memcmp(mapping.bytes + SL_HEADER_MAGIC, SL_MAGIC, 8) != 0) std::memcpy(mapping.bytes + SL_HEADER_MAGIC, SL_MAGIC, 8);
    log->own_slot = claim_slot(*log);
    if (log->own_slot < 0) {
        // Every slot is a live station's or holds a killed station's step not yet finished
        // (tmar-admin recover finishes them): this one posts without the log's protection.
        dos::log_error(("no free slot in " + directory + SL_FILE_NAME + ": the station works without the recovery log").c_str());
        dos::unmap_shared(&log->mapping);
        return nullptr;
    }
    log->waits = {mapping.bytes + SL_WAITS, SL_WAIT_ENTRIES, log->own_slot};
    dos::wipe_region_wait_marks(log->waits);
    StationLog* opened = log.get();
    g_logs.emplace(mapping.file_id, std::move(log));
    return opened;
}

}  // namespace

bool ut_log_file_identity(int16_t handle, FileIdentity* identity) {
    const FileHandleRow* row = ut_dict_row(handle);
    if (row == nullptr || row->file_number == 0) return false;
    std::memcpy(identity->bytes, row->application, 4);
    std::memcpy(identity->bytes + 4, row->company, 2);
    identity->bytes[6] = row->file_number;
    return true;
}

bool ut_log_same_file(const uint8_t* stored, const FileIdentity& identity) {
    return std::memcmp(stored, identity.bytes, FILE_IDENTITY_SIZE) == 0;
}

// The child of a fork has its parent's mappings and owner bytes: it drops them and claims a
// slot of its own when it next needs one.
void forget_in_child() {
    for (auto& [id, log] : g_logs) dos::unmap_shared(&log->mapping);
    g_logs.clear();
    for (int h = 0; h < FILE_HANDLE_ROWS; ++h) ut_log_forget_handle(static_cast<int16_t>(h));
}

StationLog* ut_log_of(int16_t handle) {
    if (handle < 0 || handle >= FILE_HANDLE_ROWS) return nullptr;
    static const bool forget_registered = (dos::forget_mappings_after_fork(forget_in_child), true);
    (void)forget_registered;
    if (!g_handle_looked[handle]) {
        g_handle_looked[handle] = true;
        const std::string directory = dos::host_directory_of(handle);
        g_handle_logs[handle] = directory.empty() ? nullptr : open_log(directory);
        // The stations of the directory wait for each other's region locks in its log.
        if (g_handle_logs[handle] != nullptr) dos::wait_for_regions_through(handle, &g_handle_logs[handle]->waits);
    }
    return g_handle_logs[handle];
}

void ut_log_use_existing_only() { g_when_missing = dos::WhenMissing::FAIL; }

void ut_log_forget_handle(int16_t handle) {
    if (handle < 0 || handle >= FILE_HANDLE_ROWS) return;
    g_handle_looked[handle] = false;
    g_handle_logs[handle] = nullptr;
    dos::wait_for_regions_through(handle, nullptr);
}

int ut_log_own_slot(const StationLog& log) { return log.own_slot; }

uint8_t* ut_log_entry(StationLog& log, int slot) {
    return log.mapping.bytes + SL_TABLE_HEADER + static_cast<size_t>(slot) * SL_ENTRY_SIZE;
}

uint8_t* ut_log_area(StationLog& log, int slot) {
    return log.mapping.bytes + SL_AREAS + static_cast<size_t>(slot) * SL_AREA_SIZE;
}

int ut_log_slots_used(const StationLog& log) {
    const int used = ut_log_load_state(log.mapping.bytes + SL_HEADER_SLOTS_USED);
    return used > SL_SLOTS ? SL_SLOTS : used;
}

bool ut_log_owner_alive(const StationLog& log, int slot) {
    if (slot == log.own_slot) return true;
    return dos::owner_byte_held_elsewhere(log.mapping, owner_byte(slot));
}

bool ut_log_adopt(StationLog& log, int slot) {
    if (slot == log.own_slot) return false;
    return dos::try_lock_owner_byte(log.mapping, recovery_byte(slot));
}

void ut_log_release_adopted(StationLog& log, int slot) {
    if (slot != log.own_slot) dos::unlock_owner_byte(log.mapping, recovery_byte(slot));
}

bool ut_log_redo_wait(StationLog& log, int slot) {
    if (slot == log.own_slot) return false;
    return dos::lock_owner_byte_wait(log.mapping, redo_byte(slot));
}

void ut_log_redo_done(StationLog& log, int slot) {
    if (slot != log.own_slot) dos::unlock_owner_byte(log.mapping, redo_byte(slot));
}

void ut_log_store_state(uint8_t* at, uint8_t value) { __atomic_store_n(at, value, __ATOMIC_RELEASE); }

uint8_t ut_log_load_state(const uint8_t* at) { return __atomic_load_n(at, __ATOMIC_ACQUIRE); }

void ut_log_store_be16(uint8_t* at, uint16_t value) {
    uint8_t stored[2];
    tmar::put_be16(stored, value);
    uint16_t word;
    std::memcpy(&word, stored, 2);
    __atomic_store_n(reinterpret_cast<uint16_t*>(at), word, __ATOMIC_RELEASE);
}

uint16_t ut_log_load_be16(const uint8_t* at) {
    const uint16_t word = __atomic_load_n(reinterpret_cast<const uint16_t*>(at), __ATOMIC_ACQUIRE);
    uint8_t stored[2];
    std::memcpy(stored, &word, 2);
    return tmar::get_be16(stored);
}

void ut_log_reset_for_test() { forget_in_child(); }
