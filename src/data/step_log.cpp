#include "data/step_log.h"

#include <algorithm>
#include <cstring>

#include "data/dictionary.h"
#include "data/record.h"
#include "platform/bytes.h"
#include "platform/dos_lock.h"
#include "sys/service.h"

namespace {

// The posting step's part of a slot's area.
constexpr size_t ST_KIND = 0;           // 1
constexpr size_t ST_INPUT_LENGTH = 2;   // 2
constexpr size_t ST_WRITE_COUNT = 4;    // 2: stored in one store, after the write it counts
constexpr size_t ST_COMPANY = 12;       // 7: FileIdentity of the file the step began on
constexpr size_t ST_INPUTS = 24;        // STEP_INPUTS_SIZE
constexpr size_t ST_WRITES = ST_INPUTS + STEP_INPUTS_SIZE;
constexpr size_t ST_END = SL_AREA_SIZE - SL_STEP_PART;
// One write of the list.
constexpr size_t WR_PART = 0;    // 1
constexpr size_t WR_FLAGS = 1;   // 1: WRITE_ flags
constexpr size_t WR_FILE = 2;    // 7
constexpr size_t WR_RECORD = 10; // 4
constexpr size_t WR_LENGTH = 14; // 2
constexpr size_t WR_BYTES = 16;

constexpr uint8_t WRITE_FINAL = 1;   // the last write of its part
constexpr uint8_t WRITE_LOCKED = 2;  // made while the writer held the record
constexpr uint8_t WRITE_FAILED = 4;  // the write did not happen

constexpr uint8_t STEP_NONE = 0;
constexpr uint8_t STEP_IN_FLIGHT = 1;
constexpr uint8_t STEP_TOO_LONG = 2;  // more writes than the slot holds: left to repair

struct OpenStep {
    StationLog* log = nullptr;
    uint8_t* entry = nullptr;
    uint8_t* area = nullptr;
    uint8_t part = 0;
    bool final_next = false;
    bool doubt = false;  // the latest write (or an add's two) is being made
    int logged_ahead = 0;  // writes to come that are in the log already
    uint8_t* last_write = nullptr;
    size_t used = 0;  // bytes of the write list
};

OpenStep g_step;
bool g_redoing = false;  // a write made again is not one of this station's own
StepFinisher g_finishers[256] = {};
uint32_t g_seen_count[SL_SLOTS] = {};  // each slot's step count when last seen in flight

uint8_t* step_area(StationLog& log, int slot) { return ut_log_area(log, slot) + SL_STEP_PART; }

uint16_t write_count(const uint8_t* area) { return ut_log_load_be16(area + ST_WRITE_COUNT); }

size_t write_size(const uint8_t* write) { return WR_BYTES + tmar::get_be16(write + WR_LENGTH); }

// Appends a write to the open step's list; false when it is not one to keep.
bool append_write(int16_t handle, int32_t record, const uint8_t* bytes, int16_t length) {
    const FileHandleRow* row = ut_dict_row(handle);
    FileIdentity file;
    if (row == nullptr || row->kind != KIND_RECORDS || !ut_log_file_identity(handle, &file)) return false;
    if (ut_log_of(handle) != g_step.log) return false;
    uint8_t* area = g_step.area;
    const size_t used = g_step.used;
    const size_t size = WR_BYTES + static_cast<size_t>(length);
    if (ST_WRITES + used + size > ST_END) {
        ut_log_store_state(g_step.entry + SL_ENTRY_STEP_STATE, STEP_TOO_LONG);
        g_step.log = nullptr;
        return false;
    }
    uint8_t* write = area + ST_WRITES + used;
    const bool locked = ut_svc_lock_held(record, length, handle);
    write[WR_PART] = g_step.part;
    write[WR_FLAGS] = static_cast<uint8_t>((g_step.final_next ? WRITE_FINAL : 0) | (locked ? WRITE_LOCKED : 0));
    std::memcpy(write + WR_FILE, file.bytes, FILE_IDENTITY_SIZE);
    tmar::put_be32s(write + WR_RECORD, record);
    tmar::put_be16(write + WR_LENGTH, static_cast<uint16_t>(length));
    std::memcpy(write + WR_BYTES, bytes, static_cast<size_t>(length));
    // The write is in the list once the count says so: a kill before that leaves it out.
    ut_log_store_be16(area + ST_WRITE_COUNT, static_cast<uint16_t>(write_count(area) + 1));
    g_step.used = used + size;
    g_step.final_next = false;
    g_step.last_write = write;
    if (locked && !g_step.doubt) {
        std::memcpy(g_step.entry + SL_ENTRY_DOUBT_FILE, file.bytes, FILE_IDENTITY_SIZE);
        tmar::put_be32s(g_step.entry + SL_ENTRY_DOUBT_RECORD, record);
        tmar::put_be16(g_step.entry + SL_ENTRY_DOUBT_FROM, static_cast<uint16_t>(write_count(area) - 1));
        ut_log_store_state(g_step.entry + SL_ENTRY_DOUBT, 1);
        g_step.doubt = true;
    }
    return true;
}

void before_write(int16_t handle, int32_t record, const uint8_t* bytes, int16_t length) {
    if (g_step.log == nullptr || g_redoing || length <= 0) return;
    if (g_step.logged_ahead > 0) return;
    append_write(handle, record, bytes, length);
}

void settle_own_doubt() {
    if (g_step.doubt) ut_log_store_state(g_step.entry + SL_ENTRY_DOUBT, 0);
    g_step.doubt = false;
}

void after_write(int16_t, bool written) {
    if (g_step.log == nullptr || g_redoing || g_step.last_write == nullptr) return;
    if (g_step.logged_ahead > 0 && --g_step.logged_ahead > 0) return;
    if (!written) g_step.last_write[WR_FLAGS] |= WRITE_FAILED;
    g_step.last_write = nullptr;
    settle_own_doubt();
}

// Makes the writes of a slot's list from `from` to its end again, through `handle` (their file).
void make_again(uint8_t* area, uint16_t from, int16_t handle) {
    uint8_t* write = area + ST_WRITES;
    g_redoing = true;
    for (uint16_t i = 0; i < write_count(area); ++i, write += write_size(write)) {
        if (i < from) continue;
        ut_service(SVC_WRITE, {.buffer = write + WR_BYTES,
                               .record = tmar::get_be32s(write + WR_RECORD),
                               .length = static_cast<int16_t>(tmar::get_be16(write + WR_LENGTH)),
                               .handle = handle,
                               .unchecked = true});
    }
    g_redoing = false;
}

// This station has just locked the record: a dead station that was writing it when it died
// held it then (and the others of its group), so nobody has changed them since, and its writes
// are made again now.
void after_lock(int16_t handle, int32_t record, int16_t) {
    if (g_redoing) return;
    StationLog* log = ut_log_of(handle);
    FileIdentity file;
    if (log == nullptr || !ut_log_file_identity(handle, &file)) return;
    const int used = ut_log_slots_used(*log);
    for (int slot = 0; slot < used; ++slot) {
        uint8_t* entry = ut_log_entry(*log, slot);
        if (ut_log_load_state(entry + SL_ENTRY_DOUBT) == 0) continue;
        if (tmar::get_be32s(entry + SL_ENTRY_DOUBT_RECORD) != record) continue;
        if (!ut_log_same_file(entry + SL_ENTRY_DOUBT_FILE, file) || ut_log_owner_alive(*log, slot)) continue;
        make_again(step_area(*log, slot), tmar::get_be16(entry + SL_ENTRY_DOUBT_FROM), handle);
        ut_log_store_state(entry + SL_ENTRY_DOUBT, 0);
    }
}

const RecordObserver g_observer = {before_write, after_write, after_lock};

void observe() {
    static const bool installed = (ut_svc_observe_records(&g_observer), true);
    (void)installed;
}

DeadStep read_dead_step(uint8_t* area) {
    DeadStep step;
    step.kind = area[ST_KIND];
    const uint16_t length = std::min<uint16_t>(tmar::get_be16(area + ST_INPUT_LENGTH), STEP_INPUTS_SIZE);
    step.inputs.assign(area + ST_INPUTS, area + ST_INPUTS + length);
    std::memcpy(step.company.bytes, area + ST_COMPANY, FILE_IDENTITY_SIZE);
    const uint8_t* write = area + ST_WRITES;
    for (uint16_t i = 0; i < write_count(area); ++i) {
        if ((write[WR_FLAGS] & WRITE_FAILED) == 0) {
            StepWrite written;
            written.part = write[WR_PART];
            written.final = (write[WR_FLAGS] & WRITE_FINAL) != 0;
            std::memcpy(written.file.bytes, write + WR_FILE, FILE_IDENTITY_SIZE);
            written.record = tmar::get_be32s(write + WR_RECORD);
            step.writes.push_back(written);
        }
        write += write_size(write);
    }
    return step;
}

// The record buffers and saved key copies of every open record file: a finisher reads and
// writes through this station's own buffers, which the station's work still needs.
struct BufferSnapshot {
    std::vector<std::vector<uint8_t>> saved;
    void take() {
        saved.assign(FILE_HANDLE_ROWS, {});
        for (int16_t h = 0; h < FILE_HANDLE_ROWS; ++h) visit(h, [&](uint8_t* at, size_t n) { saved[h].insert(saved[h].end(), at, at + n); });
    }
    void give_back() {
        for (int16_t h = 0; h < FILE_HANDLE_ROWS; ++h) {
            size_t offset = 0;
            visit(h, [&](uint8_t* at, size_t n) {
                std::memcpy(at, saved[h].data() + offset, n);
                offset += n;
            });
        }
    }
    template <typename Visit>
    static void visit(int16_t handle, Visit each) {
        const FileHandleRow* row = ut_dict_row(handle);
        FieldDescriptor* d = ut_dict_descriptors(handle);
        if (row == nullptr || row->kind != KIND_RECORDS || d == nullptr || d[0].place == 0) return;
        each(ut_dict_place(d[0]), row->record_length);
        for (; !(d->section == DESCRIPTOR_END_SECTION && d->data_number == DESCRIPTOR_END_DATA_NUMBER); ++d) {
            each(reinterpret_cast<uint8_t*>(&d->key_mark), 1);
            if (uint8_t* copy = ut_dict_saved_place(*d)) each(copy, d->length);
        }
    }
};

// Whether the slot's step is a dead station's, without asking the kernel about a step seen for
// the first time in flight: a live station's steps come and go between two of this one's.
bool looks_dead(StationLog& log, int slot, bool ask_at_once) {
    const uint32_t count = tmar::get_be32(ut_log_entry(log, slot) + SL_ENTRY_STEP_COUNT);
    if (!ask_at_once && g_seen_count[slot] != count) {
        g_seen_count[slot] = count;
        return false;
    }
    return !ut_log_owner_alive(log, slot);
}

// The write a dead station was making when it died is made again by taking the lock of its
// record (see after_lock); false when this process has not that file open.
bool settle_doubt(StationLog& log, int slot, const DeadStep& step) {
    uint8_t* entry = ut_log_entry(log, slot);
    if (ut_log_load_state(entry + SL_ENTRY_DOUBT) == 0) return true;
    const int16_t handle = step.handle_of(entry[SL_ENTRY_DOUBT_FILE + FILE_IDENTITY_SIZE - 1]);
    if (handle < 0) return false;
    const int32_t record = tmar::get_be32s(entry + SL_ENTRY_DOUBT_RECORD);
    if (ut_rec_lock_wait(record, handle) != SR_OK) return false;
    ut_rec_unlock(record, handle);
    return ut_log_load_state(entry + SL_ENTRY_DOUBT) == 0;
}

int recover_log(StationLog& log, bool ask_at_once) {
    int finished = 0;
    const int used = ut_log_slots_used(log);
    for (int slot = 0; slot < used; ++slot) {
        uint8_t* entry = ut_log_entry(log, slot);
        if (slot == ut_log_own_slot(log) || ut_log_load_state(entry + SL_ENTRY_STEP_STATE) != STEP_IN_FLIGHT) continue;
        if (!looks_dead(log, slot, ask_at_once) || !ut_log_adopt(log, slot)) continue;
        uint8_t* area = step_area(log, slot);
        DeadStep step = read_dead_step(area);
        const StepFinisher finisher = g_finishers[step.kind];
        if (finisher != nullptr && settle_doubt(log, slot, step)) {
            BufferSnapshot buffers;
            buffers.take();
            // The finisher's own writes go into the dead station's list, so that a kill while
            // it works leaves the next finisher a list that says what is done.
            const uint8_t* end = area + ST_WRITES;
            for (uint16_t i = 0; i < write_count(area); ++i) end += write_size(end);
            g_step = {&log, entry, area, 0, false, false, false, nullptr, static_cast<size_t>(end - (area + ST_WRITES))};
            const bool done = finisher(step);
            g_step = {};
            buffers.give_back();
            if (done) {
                ut_log_store_state(entry + SL_ENTRY_STEP_STATE, STEP_NONE);
                ++finished;
            }
        }
        ut_log_release_adopted(log, slot);
    }
    return finished;
}

}  // namespace

int16_t DeadStep::handle_of(uint8_t file_number) const {
    char application[5] = {};
    char company_code[3] = {};
    std::memcpy(application, company.bytes, 4);
    std::memcpy(company_code, company.bytes + 4, 2);
    return ut_dict_find_handle(application, company_code, file_number);
}

bool DeadStep::part_done(uint8_t part) const {
    for (const StepWrite& write : writes)
        if (write.part == part && write.final) return true;
    return false;
}

int32_t DeadStep::record_written(uint8_t part, uint8_t file_number) const {
    for (const StepWrite& write : writes)
        if (write.part == part && write.file.bytes[6] == file_number && write.record != 0) return write.record;
    return 0;
}

void ut_step_register(uint8_t kind, StepFinisher finisher) { g_finishers[kind] = finisher; }

void ut_step_begin(int16_t handle, uint8_t kind, const uint8_t* inputs, uint16_t length) {
    observe();
    g_step = {};
    StationLog* log = ut_log_of(handle);
    FileIdentity company;
    if (log == nullptr || !ut_log_file_identity(handle, &company) || length > STEP_INPUTS_SIZE) return;
    if (!dos::holds_any_region()) recover_log(*log, false);
    const int slot = ut_log_own_slot(*log);
    uint8_t* entry = ut_log_entry(*log, slot);
    uint8_t* area = step_area(*log, slot);
    area[ST_KIND] = kind;
    tmar::put_be16(area + ST_INPUT_LENGTH, length);
    ut_log_store_be16(area + ST_WRITE_COUNT, 0);
    std::memcpy(area + ST_COMPANY, company.bytes, FILE_IDENTITY_SIZE);
    std::memcpy(area + ST_INPUTS, inputs, length);
    entry[SL_ENTRY_STEP_KIND] = kind;
    tmar::put_be32(entry + SL_ENTRY_STEP_COUNT, tmar::get_be32(entry + SL_ENTRY_STEP_COUNT) + 1);
    ut_log_store_state(entry + SL_ENTRY_STEP_STATE, STEP_IN_FLIGHT);
    g_step = {log, entry, area, 0, false, false, false, nullptr, 0};
}

void ut_step_part(uint8_t part) {
    g_step.part = part;
    g_step.final_next = false;
}

void ut_step_final_write() { g_step.final_next = true; }

void ut_step_log_add(int16_t handle, const uint8_t* header, int16_t header_length, int32_t record,
                     const uint8_t* bytes, int16_t length) {
    if (g_step.log == nullptr || g_redoing) return;
    if (!append_write(handle, 0, header, header_length)) return;
    if (!append_write(handle, record, bytes, length)) return;
    g_step.logged_ahead = 2;
}

void ut_step_end() {
    if (g_step.log != nullptr) ut_log_store_state(g_step.entry + SL_ENTRY_STEP_STATE, STEP_NONE);
    g_step = {};
}

int ut_step_recover(int16_t handle) {
    observe();
    StationLog* log = ut_log_of(handle);
    return log == nullptr ? 0 : recover_log(*log, true);
}

int ut_step_unfinished(int16_t handle) {
    StationLog* log = ut_log_of(handle);
    if (log == nullptr) return 0;
    int unfinished = 0;
    for (int slot = 0; slot < ut_log_slots_used(*log); ++slot)
        if (ut_log_load_state(ut_log_entry(*log, slot) + SL_ENTRY_STEP_STATE) != STEP_NONE && !ut_log_owner_alive(*log, slot))
            ++unfinished;
    return unfinished;
}
