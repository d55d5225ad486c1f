#include "data/step_log.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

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
constexpr size_t ST_HELD_COUNT = 19;    // 1: the records this station held while it made the
constexpr size_t ST_HELD = 20;          //    write in doubt: HELD_MOST of (FileIdentity, record 4)
constexpr int HELD_MOST = 8;
constexpr size_t HELD_SIZE = FILE_IDENTITY_SIZE + 4;
constexpr size_t ST_INPUTS = ST_HELD + HELD_MOST * HELD_SIZE;  // STEP_INPUTS_SIZE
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
// Each slot's step count when first seen in flight, and since when.
struct SeenInFlight {
    uint32_t count = 0;
    std::chrono::steady_clock::time_point since;
};
SeenInFlight g_seen[SL_SLOTS];
// A live station's step ends within moments unless it waits for a lock; one seen in flight
// this long is asked about. The write a dead station was making is made again at once by the
// next station to lock what it held: only the parts it never reached wait this long.
constexpr std::chrono::steady_clock::duration STUCK_AFTER = std::chrono::milliseconds(10);
constexpr std::chrono::steady_clock::duration STUCK_AFTER_WHEN_MANY = std::chrono::milliseconds(1);

uint8_t* step_area(StationLog& log, int slot) { return ut_log_area(log, slot) + SL_STEP_PART; }

uint16_t write_count(const uint8_t* area) { return ut_log_load_be16(area + ST_WRITE_COUNT); }

size_t write_size(const uint8_t* write) { return WR_BYTES + tmar::get_be16(write + WR_LENGTH); }

// The records this station holds (every lock of its record files and index headers) into the
// area's held list; their count. While the station lives nobody else can lock any of them, so
// whoever next locks one of them after its death is the first to come after the write in doubt.
int note_held(uint8_t* area) {
    int count = 0;
    const uint32_t holding = dos::handles_holding_regions();
    for (int16_t handle = 0; handle < FILE_HANDLE_ROWS && count < HELD_MOST; ++handle) {
        if ((holding >> handle & 1) == 0) continue;
        int64_t offsets[HELD_MOST];
        uint16_t lengths[HELD_MOST];
        const int held = dos::held_regions(handle, offsets, lengths, HELD_MOST);
        const FileHandleRow* row = ut_dict_row(handle);
        FileIdentity file;
        if (row == nullptr || row->record_length == 0 || !ut_log_file_identity(handle, &file)) continue;
        for (int i = 0; i < held && count < HELD_MOST; ++i) {
            uint8_t* at = area + ST_HELD + static_cast<size_t>(count) * HELD_SIZE;
            std::memcpy(at, file.bytes, FILE_IDENTITY_SIZE);
            tmar::put_be32s(at + FILE_IDENTITY_SIZE, static_cast<int32_t>(offsets[i] / row->record_length));
            ++count;
        }
    }
    area[ST_HELD_COUNT] = static_cast<uint8_t>(count);
    return count;
}

bool held_by_doubt(const uint8_t* area, const FileIdentity& file, int32_t record) {
    const int count = std::min<int>(area[ST_HELD_COUNT], HELD_MOST);
    for (int i = 0; i < count; ++i) {
        const uint8_t* at = area + ST_HELD + static_cast<size_t>(i) * HELD_SIZE;
        if (ut_log_same_file(at, file) && tmar::get_be32s(at + FILE_IDENTITY_SIZE) == record) return true;
    }
    return false;
}

// Appends a write to the open step's list; false when it is not one to keep.
// `doubt_from` is the first write the doubt covers, or -1 for this one alone; a write of a
// pair goes in without a doubt of its own (see ut_step_log_add).
bool append_write(int16_t handle, int32_t record, const uint8_t* bytes, int16_t length, int doubt_from = -1,
                  bool first_of_pair = false) {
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
    const bool locked = dos::holds_any_region();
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
    if (locked && !first_of_pair && !g_step.doubt && note_held(area) > 0) {
        const int from = doubt_from >= 0 ? doubt_from : write_count(area) - 1;
        tmar::put_be16(g_step.entry + SL_ENTRY_DOUBT_FROM, static_cast<uint16_t>(from));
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

// The handle of this process on the file numbered `file_number` of the company of `identity`
// (its application and company); -1 for none.
int16_t company_file_handle(const uint8_t* identity, uint8_t file_number) {
    char application[5] = {};
    char company[3] = {};
    std::memcpy(application, identity, 4);
    std::memcpy(company, identity + 4, 2);
    return ut_dict_find_handle(application, company, file_number);
}

// The handle of this process on the file of a write of the list, in the log `log`; -1 for none.
int16_t handle_for(const uint8_t* identity, StationLog& log) {
    const int16_t handle = company_file_handle(identity, identity[FILE_IDENTITY_SIZE - 1]);
    return handle >= 0 && ut_log_of(handle) == &log ? handle : -1;
}

// Makes the writes of a slot's list from `from` to its end again: false, making none, when a
// file of them is not open here.
bool make_again(StationLog& log, uint8_t* area, uint16_t from) {
    std::vector<std::pair<uint8_t*, int16_t>> writes;
    uint8_t* write = area + ST_WRITES;
    for (uint16_t i = 0; i < write_count(area); ++i, write += write_size(write)) {
        if (i < from) continue;
        const int16_t handle = handle_for(write + WR_FILE, log);
        if (handle < 0) return false;
        writes.emplace_back(write, handle);
    }
    g_redoing = true;
    for (const auto& [made, handle] : writes)
        ut_service(SVC_WRITE, {.buffer = made + WR_BYTES,
                               .record = tmar::get_be32s(made + WR_RECORD),
                               .length = static_cast<int16_t>(tmar::get_be16(made + WR_LENGTH)),
                               .handle = handle,
                               .unchecked = true});
    g_redoing = false;
    return true;
}

// This station has just locked the record. A dead station whose write in doubt was made while
// it held this record is the one station that could have changed what the lock guards, and
// nobody has since: its write is made again before this station reads anything. Whoever makes
// it holds the slot's redo byte for that moment, so that no two stations make it.
void after_lock(int16_t handle, int32_t record, int16_t) {
    if (g_redoing) return;
    StationLog* log = ut_log_of(handle);
    FileIdentity file;
    if (log == nullptr || !ut_log_file_identity(handle, &file)) return;
    const int used = ut_log_slots_used(*log);
    for (int slot = 0; slot < used; ++slot) {
        uint8_t* entry = ut_log_entry(*log, slot);
        if (slot == ut_log_own_slot(*log) || ut_log_load_state(entry + SL_ENTRY_DOUBT) == 0) continue;
        uint8_t* area = step_area(*log, slot);
        // A write is in doubt only while its station holds all it held for it, so a doubt on a
        // record this station holds now is a dead station's, even while the slot's owner byte
        // still looks held: a killed process lets its record locks go before its slot.
        if (!held_by_doubt(area, file, record)) continue;
        if (!ut_log_redo_wait(*log, slot)) continue;
        if (ut_log_load_state(entry + SL_ENTRY_DOUBT) != 0 && held_by_doubt(area, file, record) &&
            make_again(*log, area, tmar::get_be16(entry + SL_ENTRY_DOUBT_FROM)))
            ut_log_store_state(entry + SL_ENTRY_DOUBT, 0);
        ut_log_redo_done(*log, slot);
    }
}

const RecordObserver g_observer = {before_write, after_write, after_lock};

// Installed with the program, not at its first step: a record the station locks before it
// (program 18 holds its customer from the look-up on) may be one a dead station was writing,
// and a copy read without that write made again would be written back over it.
[[maybe_unused]] const bool g_observing = (ut_svc_observe_records(&g_observer), true);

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

// Whether the slot's step was in flight, as the same step, when this station last looked.
bool seen_lingering(StationLog& log, int slot) {
    const SeenInFlight& seen = g_seen[slot];
    return seen.since != std::chrono::steady_clock::time_point{} &&
           seen.count == tmar::get_be32(ut_log_entry(log, slot) + SL_ENTRY_STEP_COUNT);
}

// Whether the slot's step is a dead station's. The kernel is asked only about a step seen in
// flight for `patience`: a live station's steps come and go between two of this one's, and
// asking at each would cost a system call a step for each station at work, all of them on
// the one lock list of the log. A step found alive is given the same time again.
bool looks_dead(StationLog& log, int slot, std::chrono::steady_clock::duration patience) {
    const auto now = std::chrono::steady_clock::now();
    SeenInFlight& seen = g_seen[slot];
    if (patience > std::chrono::steady_clock::duration::zero()) {
        if (!seen_lingering(log, slot)) {
            seen = {tmar::get_be32(ut_log_entry(log, slot) + SL_ENTRY_STEP_COUNT), now};
            return false;
        }
        if (now - seen.since < patience) return false;
    }
    if (!ut_log_owner_alive(log, slot)) return true;
    seen.since = now;
    return false;
}

// The write a dead station was making when it died is made again by taking the locks of what
// it held then, in file and record order as stations take them (see after_lock); false when
// this process has not all those files open, or (unless `wait`) another station holds one.
bool settle_doubt(StationLog& log, int slot, bool wait) {
    uint8_t* entry = ut_log_entry(log, slot);
    if (ut_log_load_state(entry + SL_ENTRY_DOUBT) == 0) return true;
    const uint8_t* area = step_area(log, slot);
    std::vector<std::pair<int16_t, int32_t>> held;
    for (int i = 0; i < std::min<int>(area[ST_HELD_COUNT], HELD_MOST); ++i) {
        const uint8_t* at = area + ST_HELD + static_cast<size_t>(i) * HELD_SIZE;
        const int16_t handle = handle_for(at, log);
        if (handle < 0) return false;
        held.emplace_back(handle, tmar::get_be32s(at + FILE_IDENTITY_SIZE));
    }
    std::sort(held.begin(), held.end(), [](const auto& a, const auto& b) {
        const uint8_t file_a = ut_dict_row(a.first)->file_number, file_b = ut_dict_row(b.first)->file_number;
        return file_a != file_b ? file_a < file_b : a.second < b.second;
    });
    size_t locked = 0;
    auto lock = [&](const std::pair<int16_t, int32_t>& r) {
        return (wait ? ut_rec_lock_wait(r.second, r.first) : ut_rec_lock(r.second, r.first)) == SR_OK;
    };
    while (locked < held.size() && lock(held[locked])) ++locked;
    while (locked-- > 0) ut_rec_unlock(held[locked].second, held[locked].first);
    return ut_log_load_state(entry + SL_ENTRY_DOUBT) == 0;
}

int recover_log(StationLog& log, bool ask_at_once) {
    int finished = 0;
    const int used = ut_log_slots_used(log);
    // Slots whose steps stay in flight are slots no new station can take: when many steps
    // linger, stations killed one after another faster than the wait, they are asked about
    // sooner. Counting every step in flight would not do: with thirty stations at work, half of
    // them are always in a step, and each step begun would ask the kernel about all of them.
    int lingering = 0;
    for (int slot = 0; slot < used; ++slot)
        if (ut_log_load_state(ut_log_entry(log, slot) + SL_ENTRY_STEP_STATE) == STEP_IN_FLIGHT && seen_lingering(log, slot))
            ++lingering;
    std::chrono::steady_clock::duration patience = lingering > SL_SLOTS / 4 ? STUCK_AFTER_WHEN_MANY : STUCK_AFTER;
    if (ask_at_once) patience = std::chrono::steady_clock::duration::zero();
    for (int slot = 0; slot < used; ++slot) {
        uint8_t* entry = ut_log_entry(log, slot);
        if (slot == ut_log_own_slot(log) || ut_log_load_state(entry + SL_ENTRY_STEP_STATE) != STEP_IN_FLIGHT) continue;
        if (!looks_dead(log, slot, patience)) continue;
        uint8_t* area = step_area(log, slot);
        const StepFinisher finisher = g_finishers[area[ST_KIND]];
        // The write in doubt first, holding nothing of the slot: the stations that lock what
        // it held make it as well, and wait for the slot only for that moment.
        if (finisher == nullptr || !settle_doubt(log, slot, ask_at_once) || !ut_log_adopt(log, slot)) continue;
        // A station that finished the step before this one, or was killed finishing it with a
        // write of its own in doubt, may have held the slot between the two: the step is left
        // for later unless it is still to finish and nothing of it is in doubt.
        if (ut_log_load_state(entry + SL_ENTRY_STEP_STATE) != STEP_IN_FLIGHT || ut_log_load_state(entry + SL_ENTRY_DOUBT) != 0) {
            ut_log_release_adopted(log, slot);
            continue;
        }
        DeadStep step = read_dead_step(area);
        {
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

int16_t DeadStep::handle_of(uint8_t file_number) const { return company_file_handle(company.bytes, file_number); }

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
    const int first = write_count(g_step.area);
    if (!append_write(handle, 0, header, header_length, -1, true)) return;
    // A kill before the record is in the list leaves the header's write out of any doubt: the
    // count is then not raised again for a record that is not written with it.
    if (!append_write(handle, record, bytes, length, first)) return;
    g_step.logged_ahead = 2;
}

void ut_step_end() {
    if (g_step.log != nullptr) ut_log_store_state(g_step.entry + SL_ENTRY_STEP_STATE, STEP_NONE);
    g_step = {};
}

int ut_step_recover(int16_t handle) {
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
