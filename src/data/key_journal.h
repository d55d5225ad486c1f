// The key index operations' part of the recovery log. An add or remove changes several nodes
// and the header; a station killed between two of those writes would leave a tree that no
// search can trust. So an operation's writes are kept in the station's slot while it works
// (its own reads of a node it changed come from there) and go to the file together at its
// end, once the slot says they are all in place:
//   BUILDING  the operation works; nothing of it is in the file yet
//   COMPLETE  every write is in the slot; they are being made
// The header lock is held from the start of the operation to its end, and no other station
// touches an index without it. So the station that next takes the lock after a kill finds the
// index as the dead station left it and mends it first: the writes of a COMPLETE operation are
// made again (the same bytes, so a write made before the kill is no harm), a BUILDING one is
// done again from its key. Without a log (none could be had) the writes go to the file as
// they are made.
#pragma once

#include <cstdint>

#include "data/key_index_work.h"

namespace tmar {

constexpr char KEY_JOURNAL_ADD = 'A';
constexpr char KEY_JOURNAL_REMOVE = 'R';

// The operation of `work` begins, under the header lock with the header read.
void ki_journal_begin(KeyWork& work, char operation, const uint8_t* key);
// Reads record `record` of the index for the operation: its own latest write of it when it made
// one, else from the file. 0 or the service result.
int16_t ki_journal_read(KeyWork& work, int32_t record, uint8_t* buffer, int16_t length);
// A write of the operation (a node, or the header as record 0): kept for the end, or made now
// when the operation has no log. 0 or the service result.
int16_t ki_journal_write(KeyWork& work, int32_t record, const uint8_t* bytes, int16_t length);
// Makes the kept writes and ends the operation: 0 or the first failed write's result.
int16_t ki_journal_end(KeyWork& work);

// Right after a station takes the header lock of the index on `handle`: a dead station's cut
// operation on this index is finished first, under this lock.
void ki_journal_recover(int16_t handle, int16_t node_size);

}  // namespace tmar
