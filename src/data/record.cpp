// ut_rec_access: the six operation letters over one record of a file opened by the dictionary.
#include <algorithm>
#include <climits>
#include <cstring>

#include "data/field.h"
#include "data/record.h"
#include "data/field_lookup.h"
#include "data/step_log.h"
#include "sys/messages.h"
#include "sys/service.h"

namespace {

// The record buffer when the section has fields, else nullptr.
uint8_t* section_buffer(int16_t section, int16_t handle) {
    return ut_dict_find(section, 0, handle) == nullptr ? nullptr : ut_dict_record_buffer(handle);
}

// Locks record 0, waiting while another station holds it, and reads the header under that
// lock. On a failure (reported) nothing stays locked.
int16_t lock_and_read_header(FileHeader* header, int16_t handle) {
    const int16_t result = ut_rec_lock_wait(0, handle);
    if (result != SR_OK) return ut_rec_error(result, handle);
    const int16_t read = ut_rec_read_header_held(header, handle);
    if (read != SR_OK) ut_rec_unlock(0, handle);
    return read;
}

// One record between the buffer and the file. `held`: this station holds the record's lock,
// so no other station can hold any part of it and the check for their locks is left out.
int16_t transfer(int16_t code, uint8_t* buffer, int32_t record, int16_t handle, bool held = false) {
    const FileHandleRow* row = ut_dict_row(handle);
    return ut_service(code, {.buffer = buffer,
                             .record = record,
                             .length = static_cast<int16_t>(row->record_length),
                             .handle = handle,
                             .unchecked = held});
}

// The saved copies describe the record as last read, written or added.
void refresh_saved_copy(FieldDescriptor& d, int16_t section) {
    if (d.section != section) return;
    if (d.key_mark != MARK_CHANGED && d.key_mark != MARK_UNCHANGED) return;
    d.key_mark = MARK_UNCHANGED;
    if (uint8_t* saved = ut_dict_saved_place(d)) std::memcpy(saved, ut_dict_place(d), d.length);
}

void refresh_saved_copies(int16_t section, int16_t handle) {
    FieldDescriptor* const* tracked = nullptr;
    size_t count = 0;
    if (ut_dict_tracked_fields(handle, &tracked, &count)) {
        for (size_t i = 0; i < count; ++i) refresh_saved_copy(*tracked[i], section);
        return;
    }
    for (FieldDescriptor* d = ut_dict_find(section, 0, handle); d != nullptr && d->section != DESCRIPTOR_END_SECTION; ++d)
        refresh_saved_copy(*d, section);
}

// Writes the record as free: its first bytes 0xFF. The buffer keeps the record as it was, so
// that its keys can still be built from it.
int16_t write_deleted(uint8_t* buffer, int32_t record, int16_t handle) {
    uint8_t kept[DELETED_MARKER_LENGTH];
    std::memcpy(kept, buffer, sizeof kept);
    std::memset(buffer, 0xFF, sizeof kept);
    const int16_t result = transfer(SVC_WRITE, buffer, record, handle);
    std::memcpy(buffer, kept, sizeof kept);
    return result;
}

int16_t read_record(int16_t section, int32_t record, int16_t handle, bool wait) {
    uint8_t* buffer = section_buffer(section, handle);
    if (buffer == nullptr) return ut_rec_error(MSG_SECTION_WITHOUT_FIELDS, handle);
    int16_t result = transfer(SVC_READ, buffer, record, handle);
    while (result == SR_LOCKED) {
        if (!wait) return SR_LOCKED;
        ut_rec_wait_while_held(record, handle);
        result = transfer(SVC_READ, buffer, record, handle);
    }
    if (result != SR_OK) return ut_rec_error(result, handle);
    refresh_saved_copies(section, handle);
    return 0;
}

// Does any key field of this index differ from the record as read?
int16_t index_key_changed(int16_t index, int16_t handle, bool* changed) {
    *changed = false;
    for (const FieldDescriptor* key = ut_dict_find(SECTION_CONTROL, 0, index);
         key != nullptr && !(key->section == DESCRIPTOR_END_SECTION && key->data_number == DESCRIPTOR_END_DATA_NUMBER);
         ++key) {
        const FieldDescriptor* field = ut_dict_find(SECTION_DATA, key->data_number, handle);
        if (field == nullptr) return ut_rec_error(MSG_FIELD_NOT_IN_DICTIONARY, handle);
        if (field->key_mark == MARK_CHANGED) {
            *changed = true;
            return 0;
        }
    }
    return 0;
}

int16_t write_record(int16_t section, int32_t record, int16_t handle, char letter) {
    uint8_t* buffer = section_buffer(section, handle);
    if (buffer == nullptr) return ut_rec_error(MSG_SECTION_WITHOUT_FIELDS, handle);
    const int16_t result = transfer(SVC_WRITE, buffer, record, handle);
    if (result != SR_OK) return ut_rec_error(result, handle);
    if (section != SECTION_DATA) return 0;
    const FileHandleRow& row = *ut_dict_row(handle);
    for (int16_t k = 0; k < INDEX_LINK_COUNT && row.links[k].file_number != 0; ++k) {
        const int16_t index = ut_dict_find_handle(row.application, row.company, row.links[k].file_number);
        if (index < 0) continue;
        const FieldDescriptor* key_fields = ut_dict_descriptors(index);
        if (key_fields == nullptr || key_fields[0].section == DESCRIPTOR_END_SECTION) continue;
        bool changed = letter == REC_WRITE_KEYS;
        if (!changed) {
            const int16_t missing = index_key_changed(index, handle, &changed);
            if (missing != 0) return missing;
        }
        if (!changed) continue;
        // A failure inside the index update is reported there; the write itself succeeded.
        if (letter == REC_WRITE) ut_rec_update_indexes(record, handle, k, KEYS_REMOVE_OLD);
        ut_rec_update_indexes(record, handle, k, KEYS_ADD);
    }
    refresh_saved_copies(section, handle);
    return 0;
}

// Whether a record of the file has keys to be added to a key index file.
bool keeps_keys(int16_t handle) {
    const FileHandleRow& row = *ut_dict_row(handle);
    for (const IndexLink& link : row.links) {
        if (ut_rec_link_ends_list(link)) break;
        if (ut_rec_link_is_kept(link)) return true;
    }
    return false;
}

// Adds the new record's keys to every kept index. When one index refuses, the keys already
// added are taken out again, so the indexes agree with the records after the add fails.
int16_t add_keys(int32_t record, int16_t handle) {
    const FileHandleRow& row = *ut_dict_row(handle);
    for (int16_t k = 0; k < INDEX_LINK_COUNT; ++k) {
        const IndexLink& link = row.links[k];
        if (ut_rec_link_ends_list(link)) break;
        if (!ut_rec_link_is_kept(link)) continue;
        const int16_t result = ut_rec_update_indexes(record, handle, k, KEYS_ADD);
        if (result == 0) continue;
        for (int16_t added = 0; added < k; ++added)
            if (ut_rec_link_is_kept(row.links[added]))
                ut_rec_update_indexes(record, handle, added, KEYS_REMOVE);
        return result;
    }
    return 0;
}

int16_t delete_record(int16_t section, int32_t record, int16_t handle);

int16_t add_record(int16_t section, int32_t* record, int16_t handle) {
    FileHeader header{};
    int16_t result = lock_and_read_header(&header, handle);
    if (result != SR_OK) return result;
    if (header.in_use >= header.capacity) {
        ut_rec_unlock(0, handle);
        return ut_rec_error(MSG_FILE_FULL, handle);
    }
    const int32_t found = ut_rec_find_free(&header, handle);
    if (found < 0) {
        ut_rec_unlock(0, handle);
        const auto error = static_cast<int16_t>(-found);
        return error == MSG_FILE_FULL ? error : ut_rec_error(error, handle);
    }
    *record = found;
    uint8_t* buffer = section_buffer(section, handle);
    if (buffer == nullptr) {
        ut_rec_unlock(found, handle);
        ut_rec_unlock(0, handle);
        return ut_rec_error(MSG_FIELD_NOT_IN_DICTIONARY, handle);
    }
    // The count goes up before the record can be seen, so that a station killed in between
    // leaves a header that counts one record too many, never one too few.
    FileHeader counted = header;
    counted.highest_used = std::max(header.highest_used, found);
    counted.in_use += 1;
    counted.next_free = ut_rec_next_free_after(counted, found, handle);
    uint8_t counted_bytes[FILE_HEADER_SIZE];
    ut_rec_header_to_bytes(counted, counted_bytes);
    ut_step_log_add(handle, counted_bytes, FILE_HEADER_SIZE, found, buffer, static_cast<int16_t>(ut_dict_row(handle)->record_length));
    result = ut_rec_write_header_held(&counted, handle);
    if (result == SR_OK) {
        result = transfer(SVC_WRITE, buffer, found, handle, true);
        if (result != SR_OK) result = ut_rec_error(result, handle);
    }
    if (result != SR_OK) {
        // The record goes back to free and the header back to what it was.
        write_deleted(buffer, found, handle);
        ut_rec_write_header_held(&header, handle);
        ut_rec_unlock(found, handle);
        ut_rec_unlock(0, handle);
        return result;
    }
    if (!keeps_keys(handle)) {
        // Nothing more to do under either lock: both go in one call where they are all the
        // handle holds.
        ut_svc_unlock_pair(0, found, static_cast<int16_t>(ut_dict_row(handle)->record_length), handle);
        refresh_saved_copies(section, handle);
        return 0;
    }
    // The record is written and counted: other stations add beside it while its keys go in,
    // record 0 being every adder's lock, and the record stays held until its keys are in.
    ut_rec_unlock(0, handle);
    result = add_keys(found, handle);
    if (result != SR_OK) {
        // Taken out again as a delete takes a record out, under record 0 once more: the
        // header has moved on with the other stations' adds since.
        delete_record(section, found, handle);
        return result;
    }
    ut_rec_unlock(found, handle);
    refresh_saved_copies(section, handle);
    return 0;
}

int16_t delete_record(int16_t section, int32_t record, int16_t handle) {
    if (ut_rec_has_deleted_marker_unchecked(record, handle)) return 0;
    FileHeader header{};
    int16_t result = lock_and_read_header(&header, handle);
    if (result != SR_OK) return result;
    uint8_t* buffer = section_buffer(section, handle);
    if (buffer == nullptr) {
        ut_rec_unlock(0, handle);
        return ut_rec_error(MSG_FIELD_NOT_IN_DICTIONARY, handle);
    }
    result = transfer(SVC_READ, buffer, record, handle);
    if (result != SR_OK) {
        ut_rec_unlock(record, handle);
        ut_rec_unlock(0, handle);
        return ut_rec_error(result, handle);
    }
    const FileHandleRow& row = *ut_dict_row(handle);
    if (ut_rec_has_deleted_marker(buffer, static_cast<int16_t>(row.record_length))) {
        // Another station deleted it between the first test and the header lock: counting it
        // again would take one record too many off the header.
        ut_rec_unlock(record, handle);
        ut_rec_unlock(0, handle);
        return 0;
    }
    result = write_deleted(buffer, record, handle);
    if (result != SR_OK) {
        ut_rec_unlock(0, handle);
        return ut_rec_error(result, handle);
    }
    ut_rec_unlock(record, handle);
    ut_rec_note_freed(record, handle);
    if (record == header.highest_used) {
        while (header.highest_used > 0 && ut_rec_is_deleted(header.highest_used, handle) == SR_OK)
            --header.highest_used;
    }
    if (record < header.next_free) header.next_free = record;
    // A damaged header's count at its lowest stays there rather than wrapping round.
    if (header.in_use > INT32_MIN) header.in_use -= 1;
    // The keys go while record 0 is still held, so that no station can add into this record
    // before its old keys are out of the indexes.
    const int16_t keys = ut_rec_update_indexes(record, handle, ALL_LINKS, KEYS_REMOVE);
    result = ut_rec_write_header(&header, handle);
    if (result != SR_OK) return result;
    return keys;
}

}  // namespace

int16_t ut_rec_access(int16_t section, int32_t* record, int16_t handle, char letter) {
    switch (letter) {
    case REC_READ_WAIT:
    case REC_READ:
    case REC_WRITE:
    case REC_WRITE_KEYS:
    case REC_ADD:
    case REC_DELETE:
        break;
    default:
        return 0;
    }
    if (letter != REC_ADD && *record <= 0 && section != SECTION_CONTROL)
        return ut_rec_error(MSG_BAD_RECORD_NUMBER, handle);
    switch (letter) {
    case REC_READ_WAIT: return read_record(section, *record, handle, true);
    case REC_READ: return read_record(section, *record, handle, false);
    case REC_WRITE:
    case REC_WRITE_KEYS: return write_record(section, *record, handle, letter);
    case REC_ADD: return add_record(section, record, handle);
    default: return delete_record(section, *record, handle);
    }
}

KeptRecord::KeptRecord(int16_t handle) : handle_(handle) {
    const FileHandleRow* row = ut_dict_row(handle);
    const uint8_t* buffer = ut_dict_record_buffer(handle);
    if (row != nullptr && buffer != nullptr) bytes_.assign(buffer, buffer + row->record_length);
}

void KeptRecord::put_back() const {
    if (uint8_t* buffer = ut_dict_record_buffer(handle_)) std::copy(bytes_.begin(), bytes_.end(), buffer);
}
