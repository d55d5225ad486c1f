// Finishing a reapplication that a killed station left half posted: the moves it named in its
// inputs are taken up where the files show it stopped (ar_carry_out_reapply with the dead
// step), so that the target is added once, each transaction moves once and each journal
// record of a move is on file once.
#include <cstring>

#include "data/dictionary.h"
#include "platform/bytes.h"
#include "posting/reapply_step.h"
#include "posting/receipt_step.h"
#include "receivables/invoice_step.h"
#include "sys/service.h"

namespace {

// The inputs of the step.
constexpr size_t IN_FILES = 0;              // 4: file numbers of customer, open item, transaction, journal
// Writer and reader share these offsets, so both follow a change here, but inputs already logged
// under the old layout would then be misread. Integers are stored big-endian, doubles
// little-endian.
constexpr size_t IN_AMOUNT_DECIMALS = 4;    // 2
constexpr size_t IN_DEBIT_BALANCED = 6;     // 1
constexpr size_t IN_MOVE_COUNT = 7;         // 1
constexpr size_t IN_CUSTOMER = 8;           // 4
constexpr size_t IN_SOURCE = 12;            // 4
constexpr size_t IN_AMOUNT = 16;            // 8
constexpr size_t IN_TARGET_REFERENCE = 24;  // 11
constexpr size_t IN_DESCRIPTION = 35;       // 31
// Three moves take 66 + 3 * 13 = 105 bytes; the last starts at 92, with its amount at 96 and its
// whole flag at 104.
constexpr size_t IN_MOVES = 66;             // MOVE_SIZE each
constexpr size_t MOVE_TRANSACTION = 0;      // 4
constexpr size_t MOVE_MOVED = 4;            // 8
constexpr size_t MOVE_WHOLE = 12;           // 1
constexpr size_t MOVE_SIZE = 13;
static_assert(IN_DESCRIPTION - IN_TARGET_REFERENCE == REFERENCE_SIZE && IN_MOVES - IN_DESCRIPTION == DESCRIPTION_SIZE);
// The second condition keeps the number of moves within the single byte at IN_MOVE_COUNT.
static_assert(IN_MOVES + REAPPLY_MOVES_MOST * MOVE_SIZE <= STEP_INPUTS_SIZE && REAPPLY_MOVES_MOST <= 255);

// Leaves customer_held false and target 0; ar_carry_out_reapply finds the target from the dead
// step itself.
bool context_from(const DeadStep& step, ReapplyContext& context, std::vector<ReapplyMove>& moves) {
    const uint8_t* in = step.inputs.data();
    // The fixed part is checked first, because the count read in the second test lies inside it. A
    // count of 2 asks for 92 bytes.
    if (step.inputs.size() < IN_MOVES || step.inputs.size() < IN_MOVES + in[IN_MOVE_COUNT] * MOVE_SIZE) return false;
    if (!ar_get_step_files(step, in + IN_FILES, &context.files)) return false;
    context.amount_decimals = tmar::get_be16s(in + IN_AMOUNT_DECIMALS);
    context.debit_balanced = in[IN_DEBIT_BALANCED] != 0;
    context.customer = tmar::get_be32s(in + IN_CUSTOMER);
    context.source = tmar::get_be32s(in + IN_SOURCE);
    context.amount = tmar::get_le_double(in + IN_AMOUNT);
    ar_get_step_text(context.target_reference, in + IN_TARGET_REFERENCE, REFERENCE_SIZE);
    ar_get_step_text(context.description, in + IN_DESCRIPTION, DESCRIPTION_SIZE);
    for (int m = 0; m < in[IN_MOVE_COUNT]; ++m) {
        const uint8_t* at = in + IN_MOVES + static_cast<size_t>(m) * MOVE_SIZE;
        // The order must be kept: a move's index determines its part numbers, by which the
        // finished parts are recognised.
        moves.push_back({tmar::get_be32s(at + MOVE_TRANSACTION), tmar::get_le_double(at + MOVE_MOVED), at[MOVE_WHOLE] != 0});
    }
    return true;
}

}  // namespace

// The caller provides the room and limits the moves to REAPPLY_MOVES_MOST, as ReapplyStep does
// before it calls; nothing is checked here.
uint16_t ar_reapply_step_inputs(const ReapplyContext& context, const std::vector<ReapplyMove>& moves, uint8_t* bytes) {
    const size_t length = IN_MOVES + moves.size() * MOVE_SIZE;
    std::memset(bytes, 0, length);
    ar_put_step_files(bytes + IN_FILES, context.files);
    tmar::put_be16s(bytes + IN_AMOUNT_DECIMALS, context.amount_decimals);
    bytes[IN_DEBIT_BALANCED] = context.debit_balanced ? 1 : 0;
    bytes[IN_MOVE_COUNT] = static_cast<uint8_t>(moves.size());
    tmar::put_be32s(bytes + IN_CUSTOMER, context.customer);
    tmar::put_be32s(bytes + IN_SOURCE, context.source);
    tmar::put_le_double(bytes + IN_AMOUNT, context.amount);
    ar_put_step_text(bytes + IN_TARGET_REFERENCE, context.target_reference, REFERENCE_SIZE);
    ar_put_step_text(bytes + IN_DESCRIPTION, context.description, DESCRIPTION_SIZE);
    for (size_t m = 0; m < moves.size(); ++m) {
        uint8_t* at = bytes + IN_MOVES + m * MOVE_SIZE;
        tmar::put_be32s(at + MOVE_TRANSACTION, moves[m].transaction);
        // Signed as the transaction is: 50 of credit from a source with a balance below zero is
        // stored as -50.
        tmar::put_le_double(at + MOVE_MOVED, moves[m].moved);
        at[MOVE_WHOLE] = moves[m].whole ? 1 : 0;
    }
    return static_cast<uint16_t>(length);
}

// Works from the logged moves and does not plan again, since a half posted reapplication has
// already changed the source's chain and a new plan would differ. False means that the inputs were
// too short, the files were not obtained or an operation failed.
bool ar_finish_reapply_move(const DeadStep& step) {
    ReapplyContext context;
    std::vector<ReapplyMove> moves;
    if (!context_from(step, context, moves)) return false;
    return ar_carry_out_reapply(context, moves, &step) == 0;
}
