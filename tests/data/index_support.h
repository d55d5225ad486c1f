// A key index file in a fresh scratch directory, open on a handle whose FileHandleTable row
// gives its node size, and the helpers the key index tests share: keys made from numbers, the
// tree written out as text, raw access to records for damaging a file on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "admin/verify_index.h"
#include "data/key_index_create.h"
#include "support/scratch.h"

namespace keytest {

using Key = std::vector<uint8_t>;

// A key of `key_length` bytes: `value` most significant byte first in the bytes before the
// record number, then the record number. Key order is therefore the order of (value, record).
Key make_key(uint32_t value, int32_t record, int key_length);
// The value a key was made from (its first 4 bytes; keys are at least 8 bytes here).
uint32_t key_value(const uint8_t* key);

class TempIndex {
public:
    TempIndex(int16_t node_size, int16_t key_length, int16_t max_keys, int32_t capacity,
              int16_t max_height = 10);
    ~TempIndex();
    TempIndex(const TempIndex&) = delete;
    TempIndex& operator=(const TempIndex&) = delete;

    int16_t handle() const { return handle_; }
    const std::string& path() const { return path_; }
    const KeyIndexShape& shape() const { return shape_; }

    // Key of this index's length.
    Key key(uint32_t value) const { return make_key(value, static_cast<int32_t>(value), shape_.key_length); }
    int16_t add(uint32_t value) const;
    int16_t remove(uint32_t value) const;

    // The tree as text: a leaf "(10 20)", an inner node "[(10 20) 30 (40 50)]"; "" when empty.
    std::string shape_text() const;
    IndexCheck verify() const { return ut_verify_index(handle_, shape_.node_size); }
    // Every key value in the tree, in order, as the verifier walks it.
    std::vector<uint32_t> values() const;

    // Header field access and raw records, for tests that damage the file.
    std::vector<uint8_t> read_record(int32_t record) const;
    void write_record(int32_t record, const std::vector<uint8_t>& bytes) const;
    std::vector<uint8_t> header() const;
    void put_header16(int offset, int16_t value) const;
    void put_header32(int offset, int32_t value) const;
    // Cuts the file to `bytes` while it is closed, then opens it again on the index's handle:
    // an index file is cut only while no handle has it open (a handle's mapping of the file
    // keeps the length the file had).
    void truncate_to(int64_t bytes) const;

    // Opens the file again on a new handle with its own row (for another process).
    int16_t open_again() const;

private:
    tmar_test::ScratchDirectory directory_;
    std::string path_;
    KeyIndexShape shape_;
    mutable int16_t handle_ = -1;  // opened again when the file is cut
};

// Records every message shown while it lives.
class MessageLog {
public:
    MessageLog();
    ~MessageLog();
    struct Entry {
        int16_t location;
        int16_t number;
    };
    std::vector<Entry> entries;
};

}  // namespace keytest
