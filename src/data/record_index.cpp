// Keeping a data file's key index files in step with its records.
#include "data/field.h"
#include "data/key_index.h"
#include "data/record.h"
#include "sys/messages.h"

// Stops at the first link that fails, leaving earlier links changed; add_keys therefore passes one
// link at a time, so it knows which keys to take out again.
int16_t ut_rec_update_indexes(int32_t record, int16_t handle, int16_t link, int16_t direction) {
    const FileHandleRow* row = ut_dict_row(handle);
    if (row == nullptr) return MSG_INDEX_NOT_OPEN;
    const int16_t first = link >= 0 ? link : 0;
    const int16_t last = link >= 0 ? link : INDEX_LINK_COUNT - 1;
    for (int16_t k = first; k <= last && k < INDEX_LINK_COUNT; ++k) {
        const IndexLink& index_link = row->links[k];
        if (ut_rec_link_ends_list(index_link)) break;
        // The mode letter counts only under ALL_LINKS: a link named by the caller is updated
        // whatever its mode.
        if (link < 0 && !ut_rec_link_is_kept(index_link)) continue;
        const int16_t index = ut_dict_find_handle(row->application, row->company, index_link.file_number);
        if (index < 0) return ut_rec_error(MSG_INDEX_NOT_OPEN, handle);
        uint8_t key[KEY_MAX_LENGTH];
        int16_t key_length = 0;
        // The sign picks the key's source: for record 7, KEYS_REMOVE_OLD passes -7 (saved copies),
        // KEYS_REMOVE and KEYS_ADD pass 7 (current values).
        const int16_t built =
            ut_fld_pack_key(key, direction < 0 ? -record : record, handle, index, &key_length);
        if (built != 0) return built;
        const int16_t result = direction > 0 ? ut_key_add(key, index) : ut_key_remove(key, index);
        if (result != 0) return result;
    }
    return 0;
}
