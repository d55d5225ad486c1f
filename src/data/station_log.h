// The stations' recovery log: one file, TMARSTEP.LOG, beside the data files of a directory,
// with a slot for each station at work there. A station writes into its slot what it is about
// to change before it changes it, so that when it is killed between two writes the next
// station to take the lock of what it was changing can finish the change first. Recovery must
// come before anything else: the dead station's locks are gone the moment it dies.
//
// The file is mapped into every station's memory (platform/shared_map.h): an entry costs a
// store, not a system call. A slot belongs to a process while that process holds the slot's
// owner byte; a slot whose owner byte is free and which still records work in flight is a
// dead station's, and is left for recovery: no new station takes it before then.
//
// Layout (every integer most significant byte first):
//   0           the table: SL_TABLE_HEADER bytes, then SL_SLOTS entries of SL_ENTRY_SIZE
//   SL_AREAS    the slots' areas, SL_AREA_SIZE bytes each, in slot order
//   SL_WAITS    the stations' wait entries for region locks (platform/region_waits.h), added
//               after the areas so that a log made before them keeps its places
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/region_waits.h"

constexpr char SL_FILE_NAME[] = "TMARSTEP.LOG";
constexpr int SL_SLOTS = 64;

constexpr size_t SL_TABLE_HEADER = 64;
constexpr size_t SL_ENTRY_SIZE = 64;
constexpr size_t SL_AREAS = 8192;
constexpr size_t SL_AREA_SIZE = 65536;
constexpr size_t SL_WAITS = SL_AREAS + SL_SLOTS * SL_AREA_SIZE;
constexpr size_t SL_WAIT_ENTRIES = 4096;  // few enough regions of one machine share an entry
constexpr size_t SL_FILE_SIZE = SL_WAITS + SL_WAIT_ENTRIES * dos::REGION_WAIT_ENTRY_SIZE;
static_assert(SL_TABLE_HEADER + SL_SLOTS * SL_ENTRY_SIZE <= SL_AREAS);
static_assert(SL_SLOTS <= dos::REGION_WAIT_SLOTS && SL_WAITS % dos::REGION_WAIT_ENTRY_SIZE == 0);

// Table entry of a slot.
constexpr size_t SL_ENTRY_PROCESS = 0;    // 4: the process that owns or last owned the slot
constexpr size_t SL_ENTRY_KEY_STATE = 4;  // 1: KeyState of the slot's key index operation
constexpr size_t SL_ENTRY_KEY_FILE = 5;   // 7: FileIdentity of that operation's index file
constexpr size_t SL_ENTRY_STEP_STATE = 12;   // 1: 1 while a posting step is in flight
constexpr size_t SL_ENTRY_DOUBT = 13;        // 1: 1 while the step's latest write is being made
                                             //    (what it held then: the step's part of the area)
constexpr size_t SL_ENTRY_STEP_KIND = 14;    // 1
constexpr size_t SL_ENTRY_STEP_COUNT = 28;   // 4: steps begun in the slot, for telling a stuck one
constexpr size_t SL_ENTRY_DOUBT_FROM = 32;   // 2: the first write in doubt (an add's header and record)

// A slot's area: the key index operation's part, then the posting step's.
constexpr size_t SL_KEY_PART = 0;
constexpr size_t SL_STEP_PART = 32768;

// A file of the company: the application, company and file number of its FileHandleTable row.
constexpr size_t FILE_IDENTITY_SIZE = 7;
struct FileIdentity {
    uint8_t bytes[FILE_IDENTITY_SIZE] = {};
};
// The identity of the file open on the handle; false for a handle without a row.
bool ut_log_file_identity(int16_t handle, FileIdentity* identity);
bool ut_log_same_file(const uint8_t* stored, const FileIdentity& identity);

struct StationLog;

// The log of the directory of the file open on the handle, with a slot of this process in it;
// nullptr when it cannot be had (the directory is not writable, the slots are all taken): the
// station then works as it did without one.
StationLog* ut_log_of(int16_t handle);
// The administrator's tool works with the logs that stations made and makes none itself: an
// installation it builds, dumps or copies holds no log of the tool's.
void ut_log_use_existing_only();
// The handle is closed or opened to another file: the next ut_log_of looks again.
void ut_log_forget_handle(int16_t handle);

// This process's slot, and the table entry and area of any slot.
int ut_log_own_slot(const StationLog& log);
uint8_t* ut_log_entry(StationLog& log, int slot);
uint8_t* ut_log_area(StationLog& log, int slot);
// Slots that have ever been owned: entries past it were never written.
int ut_log_slots_used(const StationLog& log);

// True when a live process owns the slot.
bool ut_log_owner_alive(const StationLog& log, int slot);
// Takes a dead station's slot for the time of its recovery (a byte of its own beside the owner
// byte), so that no two stations recover it at once; false when another station recovers it.
bool ut_log_adopt(StationLog& log, int slot);
void ut_log_release_adopted(StationLog& log, int slot);
// Held for the moment a station makes a dead station's write in doubt again, so that no two
// make it at once (waiting while another does). A byte of its own, not the slot's recovery:
// the station that recovers a slot waits for records that the one making the write holds.
bool ut_log_redo_wait(StationLog& log, int slot);
void ut_log_redo_done(StationLog& log, int slot);

// Single bytes of the mapping written and read as one store and one load, ordered with the
// entries they describe: a state byte is stored after what it announces is in place, and read
// before it.
void ut_log_store_state(uint8_t* at, uint8_t value);
uint8_t ut_log_load_state(const uint8_t* at);
// The same for a count of two bytes, most significant first, at an even place.
void ut_log_store_be16(uint8_t* at, uint16_t value);
uint16_t ut_log_load_be16(const uint8_t* at);

// Drops every log this process has mapped (for tests that start again in one process).
void ut_log_reset_for_test();
