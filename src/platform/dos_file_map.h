// Reads through a shared read-only mapping of a file, for the rest of this layer. A mapping
// shares the pages other processes of this machine write through their handles, so a read
// from it sees every write that a read call would see, at the cost of no call at all. On a
// network file system other machines' writes reach the mapping late or never: such a file is
// never mapped and is read as before.
//
// A mapping covers the file as long as it was when mapped. A range beyond it maps the file
// again at its present length; a range beyond the end of the file is not served from the
// mapping, so the read call answers it (with its short count). A file must not be made shorter
// while a handle has it mapped: a company's data and index files are not (their capacity
// changes only in a rebuild, a repair or a restore, which need the files to themselves).
#pragma once

#include <cstdint>

namespace dos {

// Copies [position, position + length) of the file open on `handle` (host descriptor
// `descriptor`) into `buffer` from the mapping: true. False when the bytes must be read
// instead: a network file system, a range beyond the end of the file, a mapping that failed.
bool read_mapped(int16_t handle, int descriptor, void* buffer, uint16_t length, int64_t position);

// Whether the open file lies on a file system whose mappings share the pages of this machine's
// own reads and writes (a local disk); a network file system may hold other machines' writes
// that a mapping would not see.
bool local_file_system(int descriptor);

// The handle is closed (or the handle table reset): its mapping goes.
void forget_mapping(int16_t handle);

}  // namespace dos
