// A reapplication of credit as a step of the recovery log (data/step_log.h): its parts, the
// moves it makes, the inputs that let another station finish it, and the finisher.
#pragma once

#include <cstdint>
#include <vector>

#include "data/step_log.h"
#include "posting/reapply_posting.h"

// The parts of the step, in the order a reapplication posts them; each move of a transaction
// has four parts of its own, from REAPPLY_PART_FIRST_MOVE on.
constexpr uint8_t REAPPLY_PART_TARGET = 1;      // the target item added and linked (final: the customer)
constexpr uint8_t REAPPLY_PART_SOURCE_OUT = 2;  // the emptied source out of the chain (final: the customer)
constexpr uint8_t REAPPLY_PART_FIRST_MOVE = 3;
constexpr uint8_t REAPPLY_MOVE_OUT = 0;          // out of the source (final: the source)
constexpr uint8_t REAPPLY_MOVE_OUT_JOURNAL = 1;
constexpr uint8_t REAPPLY_MOVE_IN = 2;           // given to the target (final: the target)
constexpr uint8_t REAPPLY_MOVE_IN_JOURNAL = 3;
constexpr int REAPPLY_PARTS_PER_MOVE = 4;
// The moves one step can name: a reapplication of more is posted outside the log.
constexpr int REAPPLY_MOVES_MOST = (255 - REAPPLY_PART_FIRST_MOVE + 1) / REAPPLY_PARTS_PER_MOVE;

constexpr uint8_t ar_reapply_move_part(int move, uint8_t which) {
    return static_cast<uint8_t>(REAPPLY_PART_FIRST_MOVE + REAPPLY_PARTS_PER_MOVE * move + which);
}

// One transaction of the source and what of it moves, in its own sign; a move not whole
// leaves the rest with the source and gives the target a new half.
struct ReapplyMove {
    int32_t transaction = 0;
    double moved = 0;
    bool whole = false;
};
// The moves of the context's amount out of its source, walked without changing anything.
std::vector<ReapplyMove> ar_plan_reapply(const ReapplyContext& context);

// Posts the target item, the moves and the emptied source's unlinking. With `dead`, a dead
// station's step is taken up: what its parts show done is not done again.
int16_t ar_carry_out_reapply(ReapplyContext& context, const std::vector<ReapplyMove>& moves, const DeadStep* dead);

// The inputs of the step into `bytes` (STEP_INPUTS_SIZE); their length.
uint16_t ar_reapply_step_inputs(const ReapplyContext& context, const std::vector<ReapplyMove>& moves, uint8_t* bytes);

// Finishes a dead station's reapplication with this process's open files.
bool ar_finish_reapply_move(const DeadStep& step);
