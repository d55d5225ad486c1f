// The walk over the journal's kind index that both the report and Clear make, and Clear
// itself: the journal records marked done in a date range are deleted.
#include <cstring>

#include "customer/charge_summary.h"
#include "data/dictionary.h"
#include "data/field.h"
#include "data/key_index.h"
#include "data/record.h"
#include "receivables/receivables.h"

int16_t ar_charge_walk_kind(ChargeRun& run, uint8_t kind, ChargeVisit visit) {
    uint8_t key[KEY_MAX_LENGTH] = {};
    int16_t key_length = 0;
    const int16_t packed = ut_fld_pack_key(key, 0, run.files.journal, run.files.journal_index, &key_length);
    if (packed != 0) return packed;
    std::memset(key, 0, sizeof key);
    key[0] = kind;
    // The search from the key found last finds the next one even when the visit has deleted
    // the record (and its key) in between.
    for (int32_t record = ut_key_find(key, 1, KEY_EXACT, run.files.journal_index); record != KEY_FIND_NONE;
         record = ut_key_find(key, key_length, KEY_NEXT, run.files.journal_index)) {
        if (record < 0) return static_cast<int16_t>(-record);
        if (key[0] != kind) return 0;
        const int16_t result = visit(run, record);
        if (result != 0) return result;
    }
    return 0;
}

namespace {

int16_t clear_if_done(ChargeRun& run, int32_t journal) {
    const int16_t handle = run.files.journal;
    int16_t result = ut_rec_access(SECTION_DATA, &journal, handle, REC_READ_WAIT);
    if (result != 0) return result;
    char done[2] = "";
    int32_t date = 0;
    ut_fld_get(SECTION_DATA, JR_DONE, done, handle);
    ut_fld_get(SECTION_DATA, JR_DATE, &date, handle);
    if (done[0] != 'Y' || date < run.from_date || date > run.to_date) return 0;
    return ut_rec_access(SECTION_DATA, &journal, handle, REC_DELETE);
}

}  // namespace

int16_t ar_charge_clear(ChargeRun& run) {
    // Both kinds of each pair are walked even when they are the same: the second walk finds
    // nothing left to delete.
    for (const auto& kinds : CHARGE_PASS_KINDS)
        for (const uint8_t kind : kinds) {
            const int16_t result = ar_charge_walk_kind(run, kind, clear_if_done);
            if (result != 0) return result;
        }
    return 0;
}
