// Posting steps in the recovery log. A posting step (an invoice line, a payment application)
// changes several records one after another, each under its own lock; a station killed between
// two of them would leave the books half posted. So a step begins by writing into the station's
// slot what it is about to do (its kind and the inputs that are enough to do it again), and
// every record write of the step is kept there, tagged with the part of the step it belongs to,
// just before it is made. What a dead station's step left undone is then finished:
//   - the write it was making when it died, by the next station that takes that record's lock
//     (the write is made again: the dead station held the record, so nobody has changed it);
//   - the parts it never reached, by the finisher of the step's kind, which any station runs
//     at the start of its own next step while it holds no lock, and `tmar-admin recover`.
// A part is done when its final write is in the log; a finisher makes its parts idempotent
// where a part has no single final write.
#pragma once

#include <cstdint>
#include <vector>

#include "data/station_log.h"

// The kinds of posting step.
constexpr uint8_t STEP_INVOICE_LINE = 1;
constexpr uint8_t STEP_PAYMENT_APPLICATION = 2;
constexpr uint8_t STEP_REAPPLY_MOVE = 3;
constexpr uint8_t STEP_SERVICE_CHARGE = 4;
constexpr uint8_t STEP_BUDGET = 5;
constexpr uint8_t STEP_CHANGE_VALUES = 6;

constexpr uint16_t STEP_INPUTS_SIZE = 1024;

// Opens a step of this station in the log of the directory of the file on `handle`. Before it,
// dead stations' steps are finished where this process has the files open and holds no lock.
void ut_step_begin(int16_t handle, uint8_t kind, const uint8_t* inputs, uint16_t length);
// The writes that follow belong to `part`; ut_step_final_write marks the next one as the part's
// last. Both do nothing outside a step.
void ut_step_part(uint8_t part);
void ut_step_final_write();
void ut_step_end();
// An add's two writes (the header with its count raised, then the record) go into the log
// together before the first of them is made, and are made again together: a count is never
// raised for a record that is not written with it.
void ut_step_log_add(int16_t handle, const uint8_t* header, int16_t header_length, int32_t record,
                     const uint8_t* bytes, int16_t length);

// The base of a step's guard: the step a guard's constructor begins ends when the scope is
// left, by whichever return, so that no error path leaves it open.
class StepScope {
public:
    StepScope() = default;
    ~StepScope() { ut_step_end(); }
    StepScope(const StepScope&) = delete;
    StepScope& operator=(const StepScope&) = delete;
};

// A dead station's step as its finisher sees it.
struct StepWrite {
    uint8_t part = 0;
    bool final = false;
    FileIdentity file;
    int32_t record = 0;
};
struct DeadStep {
    uint8_t kind = 0;
    std::vector<uint8_t> inputs;
    std::vector<StepWrite> writes;
    // The handle of this process on the file numbered `file_number` of the step's company; -1
    // when it has none open.
    int16_t handle_of(uint8_t file_number) const;
    bool part_done(uint8_t part) const;
    // The first record other than the header that the part wrote in the file; 0 for none.
    int32_t record_written(uint8_t part, uint8_t file_number) const;
    FileIdentity company;  // the file of the handle the step began on
};
// Finishes the step with this process's open files: false when it cannot (a file it needs is not
// open here), and the step is left for another station.
using StepFinisher = bool (*)(const DeadStep& step);
void ut_step_register(uint8_t kind, StepFinisher finisher);

// Finishes every dead station's step in the log of the file on `handle` that this process can
// finish; the number finished.
int ut_step_recover(int16_t handle);
// Steps left by dead stations in that log that are still to be finished.
int ut_step_unfinished(int16_t handle);
