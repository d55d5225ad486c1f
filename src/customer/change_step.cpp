// The write of one changed customer as a step of the recovery log (data/step_log.h). A write
// that changes key fields takes the old keys out of their indexes and puts the new ones in
// after the record; a station killed in between leaves a customer that no index finds. The
// step keeps the record as it was read and as it is written, so that the finisher can make
// the write and put the keys in whatever the kill left.
#include <cstring>
#include <vector>

#include "customer/change_values.h"
#include "data/field.h"
#include "data/record.h"
#include "data/step_log.h"
#include "platform/bytes.h"
#include "receivables/invoice_step.h"

namespace {

// The parts of the step.
constexpr uint8_t CHANGE_WRITE = 1;  // final: the customer
constexpr uint8_t CHANGE_KEYS = 2;   // the old keys out and the new ones in; no final write

// The inputs of the step.
constexpr size_t IN_RECORD = 0;  // 4
constexpr size_t IN_FILE = 4;    // 1: file number of the customer file
constexpr size_t IN_LENGTH = 6;  // 2: the record length
constexpr size_t IN_IMAGES = 8;  // the record as read, then as it is written
constexpr size_t IMAGE_MOST = (STEP_INPUTS_SIZE - IN_IMAGES) / 2;

uint16_t record_length(int16_t handle) {
    const FileHandleRow* row = ut_dict_row(handle);
    return row == nullptr ? 0 : row->record_length;
}

// The fields that the change changed, put into the record in the buffer: another station may
// have changed the others since the kill.
void put_changed_fields(int16_t handle, const uint8_t* before, const uint8_t* after, uint16_t length) {
    uint8_t* buffer = ut_dict_record_buffer(handle);
    for (FieldDescriptor* d = ut_dict_descriptors(handle);
         !(d->section == DESCRIPTOR_END_SECTION && d->data_number == DESCRIPTOR_END_DATA_NUMBER); ++d) {
        if (d->section != SECTION_DATA || d->place == 0) continue;
        const auto offset = static_cast<size_t>(ut_dict_place(*d) - buffer);
        if (offset + d->length > length || std::memcmp(before + offset, after + offset, d->length) == 0) continue;
        std::memcpy(buffer + offset, after + offset, d->length);
    }
}

// The keys of the record as read taken out of every index kept with the file (a key that is
// out already stays out).
void remove_old_keys(int32_t record, int16_t handle, const uint8_t* before, uint16_t length) {
    std::memcpy(ut_dict_record_buffer(handle), before, length);
    const FileHandleRow& row = *ut_dict_row(handle);
    for (int16_t k = 0; k < INDEX_LINK_COUNT && !ut_rec_link_ends_list(row.links[k]); ++k)
        if (ut_rec_link_is_kept(row.links[k])) ut_rec_update_indexes(record, handle, k, KEYS_REMOVE);
}

bool finish_change(const DeadStep& step) {
    if (step.inputs.size() < IN_IMAGES) return false;
    const uint8_t* in = step.inputs.data();
    const int16_t handle = step.handle_of(in[IN_FILE]);
    int32_t record = tmar::get_be32s(in + IN_RECORD);
    const uint16_t length = tmar::get_be16(in + IN_LENGTH);
    if (handle < 0 || length != record_length(handle) || step.inputs.size() < IN_IMAGES + 2u * length) return false;
    const uint8_t* before = in + IN_IMAGES;
    const uint8_t* after = before + length;
    int16_t result = 0;
    if (!step.part_done(CHANGE_WRITE)) {
        ut_step_part(CHANGE_WRITE);
        const RecordLock lock(record, handle);
        result = lock.result() != 0 ? ut_rec_error(lock.result(), handle) : ut_rec_access(SECTION_DATA, &record, handle, REC_READ_WAIT);
        if (result != 0) return false;
        put_changed_fields(handle, before, after, length);
        ut_step_final_write();
        // No field is marked changed: the keys are put in below.
        result = ut_rec_access(SECTION_DATA, &record, handle, REC_WRITE);
        if (result != 0) return false;
    }
    ut_step_part(CHANGE_KEYS);
    remove_old_keys(record, handle, before, length);
    return ar_put_keys_afresh(record, handle) == 0;
}

// The change's write as one step of the recovery log; none when the two records do not fit.
class ChangeStep : StepScope {
public:
    ChangeStep(int16_t handle, int32_t record, const uint8_t* before) {
        ar_register_change_finisher();
        const uint16_t length = record_length(handle);
        const FileHandleRow* row = ut_dict_row(handle);
        if (row == nullptr || length > IMAGE_MOST) return;
        uint8_t inputs[STEP_INPUTS_SIZE] = {};
        tmar::put_be32s(inputs + IN_RECORD, record);
        inputs[IN_FILE] = row->file_number;
        tmar::put_be16(inputs + IN_LENGTH, length);
        std::memcpy(inputs + IN_IMAGES, before, length);
        std::memcpy(inputs + IN_IMAGES + length, ut_dict_record_buffer(handle), length);
        ut_step_begin(handle, STEP_CHANGE_VALUES, inputs, static_cast<uint16_t>(IN_IMAGES + 2u * length));
        ut_step_part(CHANGE_WRITE);
    }
};

}  // namespace

void ar_register_change_finisher() { ut_step_register(STEP_CHANGE_VALUES, finish_change); }

int16_t ar_change_and_write(const ChangeRun& run, int32_t record) {
    const int16_t customers = run.customer_file;
    const uint8_t* buffer = ut_dict_record_buffer(customers);
    const std::vector<uint8_t> before(buffer, buffer + record_length(customers));
    ar_change_customer(run);
    const ChangeStep step(customers, record, before.data());
    // Held while it is written, so that a write a killed station was making is made again
    // before anyone reads the customer (the files are the run's alone: nobody waits for it).
    const RecordLock lock(record, customers);
    if (lock.result() != 0) return ut_rec_error(lock.result(), customers);
    ut_step_final_write();
    return ut_rec_access(SECTION_DATA, &record, customers, REC_WRITE);
}
