// Record access: whole records of the files opened by the dictionary are read, written, added
// and deleted here, one operation letter per call, keeping each file's header counts and its
// key index files in step with the data. Several stations work on the same files: adds and
// deletes serialise on the lock of record 0, and a reader waits while a writer holds its record.
#pragma once

#include <cstdint>
#include <vector>

#include "data/dictionary.h"

// Operation letters of ut_rec_access.
constexpr char REC_READ_WAIT = 'G';    // read; wait while another station holds the record
constexpr char REC_READ = 'g';         // read; 6 at once when another station holds it
constexpr char REC_WRITE = 'P';        // write; re-key the indexes whose key fields changed
constexpr char REC_WRITE_KEYS = 'p';   // write; add the record's keys to every linked index
constexpr char REC_ADD = 'A';          // add in a free place; the number is returned in *record
constexpr char REC_DELETE = 'D';       // delete

// Directions of ut_rec_update_indexes.
constexpr int16_t KEYS_REMOVE_OLD = -1;  // the key as last read (from the saved copies)
constexpr int16_t KEYS_REMOVE = 0;       // the current key
constexpr int16_t KEYS_ADD = 1;          // the current key
constexpr int16_t ALL_LINKS = -1;

// A file's IndexLinks end at file number 0 (or 0xFF, a row that was closed); only the links
// whose mode letter is P or S are kept in step when records are added and deleted.
inline bool ut_rec_link_ends_list(const IndexLink& link) { return link.file_number == 0 || link.file_number == 0xFF; }
inline bool ut_rec_link_is_kept(const IndexLink& link) { return link.mode == 'P' || link.mode == 'S'; }

// 0 or an error number; any other letter does nothing and returns 0.
int16_t ut_rec_access(int16_t section, int32_t* record, int16_t handle, char letter);
// The SVC_LOCK result: 0, or 6 when another station holds the record.
int16_t ut_rec_lock(int32_t record, int16_t handle);
// Locks, waiting for as long as another station holds the record; 0 or another result.
int16_t ut_rec_lock_wait(int32_t record, int16_t handle);
// Returns once no other station holds the record (the wait of a reader; nothing is locked).
void ut_rec_wait_while_held(int32_t record, int16_t handle);
// 0 (the unlock's own result is not passed on).
int16_t ut_rec_unlock(int32_t record, int16_t handle);

// A record lock held for a scope: taken when the guard is made (waiting for as long as another
// station holds the record) and given back when the scope is left, by whichever return, so
// that no error path leaves the record held against the other stations. release() gives it
// back earlier, before a message that waits for the operator.
class RecordLock {
public:
    RecordLock(int32_t record, int16_t handle)
        : record_(record), handle_(handle), result_(ut_rec_lock_wait(record, handle)) {}
    ~RecordLock() { release(); }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

    // 0 while the lock is held; else the lock's result, not yet reported.
    int16_t result() const { return result_; }
    void release() {
        if (result_ == 0 && !released_) ut_rec_unlock(record_, handle_);
        released_ = true;
    }

private:
    int32_t record_;
    int16_t handle_;
    int16_t result_;
    bool released_ = false;
};

// The record in a file's buffer, copied when this is made. put_back() puts it into the buffer
// again once another record has passed through it (record 0, whose control section shares the
// buffer): the record is then as this station last read or wrote it, and is not asked of the
// file again.
class KeptRecord {
public:
    explicit KeptRecord(int16_t handle);
    void put_back() const;

private:
    int16_t handle_;
    std::vector<uint8_t> bytes_;
};

// Writes the header to the start of record 0, then unlocks record 0 (also after a failure).
int16_t ut_rec_write_header(const FileHeader* header, int16_t handle);
// The same, record 0 staying held.
int16_t ut_rec_write_header_held(const FileHeader* header, int16_t handle);
// A free record number, locked for the caller, or minus an error number.
int32_t ut_rec_find_free(const FileHeader* header, int16_t handle);
// The header's next free record once the record ut_rec_find_free just returned is counted in
// `header` (its in_use and highest_used already raised).
int32_t ut_rec_next_free_after(const FileHeader& header, int32_t added, int16_t handle);
// This station freed the record (under the lock of record 0): a later add may take it.
void ut_rec_note_freed(int32_t record, int16_t handle);
// A file was opened on the handle: the records freed through it before were another file's.
void ut_rec_forget_freed(int16_t handle);
// Adds or removes the record's keys in its key index files: link k only, or ALL_LINKS (those
// whose mode letter is P or S). 0 or an error number.
int16_t ut_rec_update_indexes(int32_t record, int16_t handle, int16_t link, int16_t direction);
// The header and the deleted marker as read while this station holds record 0: no other
// station can then hold or change them, so the check for other stations' locks is left out.
int16_t ut_rec_read_header_held(FileHeader* header, int16_t handle);
bool ut_rec_has_deleted_marker_unchecked(int32_t record, int16_t handle);
// Reports the error at location 58 with the file's name; returns it.
int16_t ut_rec_error(int16_t error, int16_t handle);
// capacity - in_use into *count; 0 or the result of the header read. The header is read
// without taking record 0 (the add counts again under its lock), and read once more under
// that lock when it shows fewer than `wanted` free, so that a header read while another
// station writes it refuses nothing.
int16_t ut_rec_free_count(int32_t* count, int16_t handle, int32_t wanted = 0);
