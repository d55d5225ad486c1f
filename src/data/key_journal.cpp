#include "data/key_journal.h"

#include <cstring>

#include "data/field.h"
#include "data/station_log.h"
#include "platform/bytes.h"
#include "sys/service.h"

namespace tmar {
namespace {

enum KeyState : uint8_t { KEY_NONE = 0, KEY_BUILDING = 1, KEY_COMPLETE = 2 };

// The key index part of a slot's area.
constexpr size_t KJ_OPERATION = 0;    // 1: KEY_JOURNAL_ADD or KEY_JOURNAL_REMOVE
constexpr size_t KJ_KEY_LENGTH = 2;   // 2
constexpr size_t KJ_IMAGE_COUNT = 4;  // 2
constexpr size_t KJ_KEY = 8;          // KEY_MAX_LENGTH
constexpr size_t KJ_IMAGES = KJ_KEY + KEY_MAX_LENGTH;
constexpr size_t KJ_AREA_END = SL_STEP_PART;
// Each image: the record number, the length, then the bytes.
constexpr size_t KJ_IMAGE_RECORD = 0;  // 4
constexpr size_t KJ_IMAGE_LENGTH = 4;  // 2
constexpr size_t KJ_IMAGE_BYTES = 6;

int16_t write_through(int16_t handle, int32_t record, const uint8_t* bytes, int16_t length) {
    return ut_service(SVC_WRITE, {.buffer = const_cast<uint8_t*>(bytes), .record = record, .length = length, .handle = handle, .unchecked = true});
}

size_t image_size(const uint8_t* image) { return KJ_IMAGE_BYTES + get_be16(image + KJ_IMAGE_LENGTH); }

// Makes every kept write, in the order made: 0 or the first failure's result.
// Every image is the header (record 0) or a whole node, so its record and length give its place.
int16_t apply_images(const uint8_t* area, int16_t handle) {
    const uint16_t count = get_be16(area + KJ_IMAGE_COUNT);
    const uint8_t* image = area + KJ_IMAGES;
    int16_t first_failure = SR_OK;
    for (uint16_t i = 0; i < count; ++i) {
        const int16_t result = write_through(handle, get_be32s(image + KJ_IMAGE_RECORD), image + KJ_IMAGE_BYTES,
                                             static_cast<int16_t>(get_be16(image + KJ_IMAGE_LENGTH)));
        if (first_failure == SR_OK) first_failure = result;
        image += image_size(image);
    }
    return first_failure;
}

// The operation's kept writes end where the next image goes.
uint8_t* images_end(const KeyWork& work) { return work.journal_area + KJ_IMAGES + work.journal_used; }

}  // namespace

void ki_journal_begin(KeyWork& work, char operation, const uint8_t* key) {
    StationLog* log = ut_log_of(work.handle);
    FileIdentity identity;
    if (log == nullptr || !ut_log_file_identity(work.handle, &identity) || work.key_length() > KEY_MAX_LENGTH) return;
    const int slot = work.journal_slot >= 0 ? work.journal_slot : ut_log_own_slot(*log);
    uint8_t* entry = ut_log_entry(*log, slot);
    uint8_t* area = ut_log_area(*log, slot) + SL_KEY_PART;
    // A redo copies its key out of this very area before it starts again.
    area[KJ_OPERATION] = static_cast<uint8_t>(operation);
    put_be16(area + KJ_KEY_LENGTH, static_cast<uint16_t>(work.key_length()));
    put_be16(area + KJ_IMAGE_COUNT, 0);
    std::memmove(area + KJ_KEY, key, static_cast<size_t>(work.key_length()));
    std::memcpy(entry + SL_ENTRY_KEY_FILE, identity.bytes, FILE_IDENTITY_SIZE);
    ut_log_store_state(entry + SL_ENTRY_KEY_STATE, KEY_BUILDING);
    work.journal_entry = entry;
    work.journal_area = area;
    work.journal_used = 0;
}

int16_t ki_journal_read(KeyWork& work, int32_t record, uint8_t* buffer, int16_t length) {
    if (work.journal_area != nullptr) {
        // The latest image of the record wins: a node may be written twice in one operation.
        const uint8_t* found = nullptr;
        const uint16_t count = get_be16(work.journal_area + KJ_IMAGE_COUNT);
        const uint8_t* image = work.journal_area + KJ_IMAGES;
        for (uint16_t i = 0; i < count; ++i, image += image_size(image))
            if (get_be32s(image + KJ_IMAGE_RECORD) == record && get_be16(image + KJ_IMAGE_LENGTH) >= length) found = image;
        if (found != nullptr) {
            std::memcpy(buffer, found + KJ_IMAGE_BYTES, static_cast<size_t>(length));
            return SR_OK;
        }
    }
    return ut_service(SVC_READ, {.buffer = buffer, .record = record, .length = length, .handle = work.handle, .unchecked = true, .mapped = true});
}

int16_t ki_journal_write(KeyWork& work, int32_t record, const uint8_t* bytes, int16_t length) {
    if (work.journal_area != nullptr && length > 0) {
        uint8_t* image = images_end(work);
        const size_t size = KJ_IMAGE_BYTES + static_cast<size_t>(length);
        if (KJ_IMAGES + work.journal_used + size <= KJ_AREA_END) {
            put_be32s(image + KJ_IMAGE_RECORD, record);
            put_be16(image + KJ_IMAGE_LENGTH, static_cast<uint16_t>(length));
            std::memcpy(image + KJ_IMAGE_BYTES, bytes, static_cast<size_t>(length));
            work.journal_used += size;
            put_be16(work.journal_area + KJ_IMAGE_COUNT, static_cast<uint16_t>(get_be16(work.journal_area + KJ_IMAGE_COUNT) + 1));
            return SR_OK;
        }
        // More than a slot holds (nodes of many kilobytes splitting up a tall tree): what is
        // kept goes to the file now and the rest is written as it comes, unguarded.
        const int16_t flushed = ki_journal_end(work);
        if (flushed != SR_OK) return flushed;
    }
    return write_through(work.handle, record, bytes, length);
}

int16_t ki_journal_end(KeyWork& work) {
    if (work.journal_area == nullptr) return SR_OK;
    ut_log_store_state(work.journal_entry + SL_ENTRY_KEY_STATE, KEY_COMPLETE);
    const int16_t result = apply_images(work.journal_area, work.handle);
    ut_log_store_state(work.journal_entry + SL_ENTRY_KEY_STATE, KEY_NONE);
    work.journal_area = nullptr;
    work.journal_entry = nullptr;
    work.journal_used = 0;
    return result;
}

void ki_journal_recover(int16_t handle, int16_t node_size) {
    StationLog* log = ut_log_of(handle);
    FileIdentity identity;
    if (log == nullptr || !ut_log_file_identity(handle, &identity)) return;
    const int used = ut_log_slots_used(*log);
    for (int slot = 0; slot < used; ++slot) {
        uint8_t* entry = ut_log_entry(*log, slot);
        if (ut_log_load_state(entry + SL_ENTRY_KEY_STATE) == KEY_NONE) continue;
        if (!ut_log_same_file(entry + SL_ENTRY_KEY_FILE, identity)) continue;
        // This station holds the header lock, which the slot's owner held all through its
        // operation: an owner still alive is ending it this very moment. The lock is all that
        // is needed besides: only its holder touches the index, nor the slot's key part, even
        // while another station finishes the dead station's posting step.
        if (ut_log_owner_alive(*log, slot)) continue;
        uint8_t* area = ut_log_area(*log, slot) + SL_KEY_PART;
        const uint8_t state = ut_log_load_state(entry + SL_ENTRY_KEY_STATE);
        if (state == KEY_COMPLETE) {
            apply_images(area, handle);
            ut_log_store_state(entry + SL_ENTRY_KEY_STATE, KEY_NONE);
        } else if (state == KEY_BUILDING) {
            uint8_t key[KEY_MAX_LENGTH];
            const uint16_t key_length = get_be16(area + KJ_KEY_LENGTH);
            std::memcpy(key, area + KJ_KEY, key_length <= KEY_MAX_LENGTH ? key_length : KEY_MAX_LENGTH);
            KeyWork redo;
            redo.handle = handle;
            redo.node_size = node_size;
            redo.journal_slot = slot;  // a kill during the redo leaves it to the next station
            if (ki_read_header_held(redo) == SR_OK) {
                if (area[KJ_OPERATION] == KEY_JOURNAL_REMOVE)
                    ki_remove_held(redo, key);
                else
                    ki_add_held(redo, key);
            }
            // An operation that could not begin again (a damaged index) leaves nothing to do.
            ut_log_store_state(entry + SL_ENTRY_KEY_STATE, KEY_NONE);
        }
    }
}

}  // namespace tmar
