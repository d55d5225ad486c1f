/*
 * Creates, formats and reopens key index files through the service calls, and reads or patches
 * their records directly, past the index code under test. Each handle gets its table row before
 * the index operations use it. The text form of the tree starts from the root and height stored in
 * the header and follows child pointers from there, so it shows what is in the file. Failures to
 * set up or to reach a record throw, while the results of adding and removing keys go back to the
 * test.
 */
#include "data/index_support.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "data/dictionary.h"
#include "data/key_index.h"
#include "data/key_index_format.h"
#include "data/key_index_node.h"
#include "data/station_log.h"
#include "menu/message.h"
#include "platform/bytes.h"
#include "sys/service.h"

namespace keytest {

// With 12-byte keys, value 10 and record 10 give 00 00 00 0A, four zero bytes, then 00 00 00 0A.
// Below 8 bytes the record number would overwrite part of the value.
Key make_key(uint32_t value, int32_t record, int key_length) {
    Key key(static_cast<size_t>(key_length), 0);
    tmar::put_be32(key.data(), value);
    tmar::put_be32s(key.data() + key_length - tmar::KEY_RECORD_NUMBER_SIZE, record);
    return key;
}

uint32_t key_value(const uint8_t* key) { return tmar::get_be32(key); }

namespace {

// The row names a file of its own, so that the index's operations keep their writes in the
// scratch directory's recovery log as a company's index files do.
void set_row(int16_t handle, int16_t node_size) {
    // The whole row is reset first, so nothing from a file that used this handle number before is
    // left in it.
    FileHandleRow& row = g_file_handle_table[handle];
    row = {};
    row.record_length = static_cast<uint16_t>(node_size);
    std::memcpy(row.application, "TEST", 4);
    std::memcpy(row.company, "01", 2);
    row.file_number = 2;
    ut_log_forget_handle(handle);
}

}  // namespace

// The shape takes max_height before capacity, the reverse of the parameters. The row is set before
// formatting because it gives the handle its node size.
TempIndex::TempIndex(int16_t node_size, int16_t key_length, int16_t max_keys, int32_t capacity, int16_t max_height)
    : shape_{node_size, key_length, max_keys, max_height, capacity} {
    path_ = directory_.file("INDEX.DAT");
    std::string name = path_;
    if (ut_service(SVC_CREATE, {.name = name.data(), .mode = 0, .handle_out = &handle_}) != SR_OK)
        throw std::runtime_error("cannot create " + path_);
    set_row(handle_, node_size);
    if (ut_key_format(handle_, shape_) != SR_OK) throw std::runtime_error("cannot format " + path_);
}

// Runs before the members are destroyed, so the file is closed while its scratch directory still
// exists.
TempIndex::~TempIndex() { ut_service(SVC_CLOSE, {.handle = handle_}); }

// The value serves as the record number too, so removing a value rebuilds the very key that was
// added.
int16_t TempIndex::add(uint32_t value) const { return ut_key_add(key(value).data(), handle_); }
int16_t TempIndex::remove(uint32_t value) const { return ut_key_remove(key(value).data(), handle_); }

// The new handle is only returned; handle_ stays as it is unless the caller replaces it, as
// truncate_to does.
int16_t TempIndex::open_again() const {
    std::string name = path_;
    int16_t handle = -1;
    if (ut_service(SVC_OPEN, {.name = name.data(), .mode = 0, .handle_out = &handle}) != SR_OK)
        throw std::runtime_error("cannot open " + path_);
    set_row(handle, shape_.node_size);
    return handle;
}

std::vector<uint8_t> TempIndex::read_record(int32_t record) const {
    std::vector<uint8_t> bytes(static_cast<size_t>(shape_.node_size));
    int16_t result = ut_service(SVC_READ, {.buffer = bytes.data(), .record = record, .length = shape_.node_size, .handle = handle_});
    if (result != SR_OK) throw std::runtime_error("cannot read record " + std::to_string(record));
    return bytes;
}

void TempIndex::write_record(int32_t record, const std::vector<uint8_t>& bytes) const {
    std::vector<uint8_t> copy = bytes;
    // Writes always cover a full record: shorter input is filled up with zeros and longer input is
    // cut.
    copy.resize(static_cast<size_t>(shape_.node_size));
    int16_t result = ut_service(SVC_WRITE, {.buffer = copy.data(), .record = record, .length = shape_.node_size, .handle = handle_});
    if (result != SR_OK) throw std::runtime_error("cannot write record " + std::to_string(record));
}

std::vector<uint8_t> TempIndex::header() const {
    std::vector<uint8_t> record = read_record(0);
    record.resize(tmar::KI_HEADER_SIZE);
    return record;
}

void TempIndex::put_header16(int offset, int16_t value) const {
    // The whole of record 0 is read, patched and written back, so the other header fields keep
    // their values.
    std::vector<uint8_t> record = read_record(0);
    tmar::put_be16s(record.data() + offset, value);
    write_record(0, record);
}

void TempIndex::put_header32(int offset, int32_t value) const {
    std::vector<uint8_t> record = read_record(0);
    tmar::put_be32s(record.data() + offset, value);
    write_record(0, record);
}

void TempIndex::truncate_to(int64_t bytes) const {
    ut_service(SVC_CLOSE, {.handle = handle_});
    std::filesystem::resize_file(path_, static_cast<uintmax_t>(bytes));
    // The number may differ from the old one, so a test must call handle() again after a cut.
    handle_ = open_again();
}

namespace {

void describe(const TempIndex& index, int32_t record, int depth, int height, std::string& out) {
    std::vector<uint8_t> bytes = index.read_record(record);
    tmar::KeyNode node{bytes.data(), index.shape().key_length};
    bool leaf = depth == height - 1;
    out += leaf ? "(" : "[";
    // A node with n keys has n + 1 children, so the last round writes a child but no key. For [(10
    // 20) 30 (40 50)], round 0 writes the left leaf and 30, and round 1 the right leaf.
    for (int p = 0; p <= node.count(); ++p) {
        if (!leaf) {
            if (p > 0) out += " ";
            describe(index, node.pointer(p), depth + 1, height, out);
        }
        if (p < node.count()) {
            if (p > 0 || !leaf) out += " ";
            out += std::to_string(key_value(node.key(p)));
        }
    }
    out += leaf ? ")" : "]";
}

}  // namespace

std::string TempIndex::shape_text() const {
    std::vector<uint8_t> stored = header();
    int32_t root = tmar::get_be32s(stored.data() + tmar::KI_ROOT);
    int height = tmar::get_be16s(stored.data() + tmar::KI_HEIGHT);
    std::string out;
    // Height 0 means an empty tree, whose root is not followed; at height 1 the root is itself a
    // leaf.
    if (height > 0) describe(*this, root, 0, height, out);
    return out;
}

std::vector<uint32_t> TempIndex::values() const {
    std::vector<uint32_t> found;
    // The verifier's verdict is dropped here, so a test that needs a sound tree must also call
    // verify().
    ut_verify_index(handle_, shape_.node_size, [&](const uint8_t* key) { found.push_back(key_value(key)); });
    return found;
}

MessageLog::MessageLog() {
    // The observer keeps a pointer to this object, so the destructor has to take it out again, or
    // a later message would write into a dead log.
    ut_msg_set_observer([this](const ShownMessage& shown) { entries.push_back({shown.location, shown.number}); });
}

MessageLog::~MessageLog() { ut_msg_set_observer({}); }

}  // namespace keytest
