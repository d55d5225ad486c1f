// ar_post_reapply: the target item, the moves of the source's transactions and the emptied
// source taken out of the customer's chain. Each move changes the source under its lock
// before the transaction is given to the target, so a kill between the two leaves the
// source's balance equal to what its chain still holds.
#include "posting/reapply_posting.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/number.h"
#include "data/field.h"
#include "data/record.h"
#include "menu/message.h"
#include "posting/reapply_step.h"
#include "posting/receipt_step.h"
#include "posting/record_update.h"
#include "receivables/invoice_step.h"
#include "sys/messages.h"

namespace {

void round_to(double& value, int16_t decimals) { ut_num_round(&value, decimals, NUM_ROUND_NEAREST); }

int16_t read_record(int32_t record, int16_t handle) { return ut_rec_access(SECTION_DATA, &record, handle, REC_READ_WAIT); }

// What a transaction gives of the source's credit: a payment's own amount, the negated amount
// of a source whose balance went below zero. In such a source a charge line takes credit
// back: it moves whole, and the credit left to move grows by it, so that the source reapplied
// whole is left empty with its balance. In a payment a transaction that would take credit
// back stays where it is, since the source's balance is the sum of what it gives; one of 0
// (the cash part of an application that gave only a discount) moves with the others.
double credit_of(const ReapplyContext& context, double amount) { return context.debit_balanced ? -amount : amount; }

void put_double(uint16_t field, int16_t handle, double value) { ut_fld_put(SECTION_DATA, field, &value, handle); }

void add_to(uint16_t field, int16_t handle, double amount, int16_t decimals) {
    double value = ar_get_double(field, handle) + amount;
    round_to(value, decimals);
    put_double(field, handle, value);
}

// What of a dead station's step the files show: nothing outside a finisher.
int32_t written(const DeadStep* dead, uint8_t part, int16_t handle) {
    return dead != nullptr ? dead->record_written(part, ut_dict_file_number(handle)) : 0;
}
bool done(const DeadStep* dead, uint8_t part) { return dead != nullptr && dead->part_done(part); }

// A journal record of a move: added by `add` unless the dead station added it.
int16_t journal_move(const ReapplyContext& context, const DeadStep* dead, uint8_t part, double amount, double secondary) {
    ut_step_part(part);
    const int32_t journal = written(dead, part, context.files.journal);
    if (journal != 0) return ar_put_keys_afresh(journal, context.files.journal);
    return ar_write_journal_move(context.files, context.amount_decimals, amount, secondary, context.customer);
}

// The transaction out of the source: the whole one leaves its chain, the split one keeps the
// rest; the source's balance follows under its lock, and its write ends the part.
int16_t move_out(ReapplyContext& context, const ReapplyMove& move, uint8_t part, const DeadStep* dead) {
    const int16_t items = context.files.open_item;
    const int16_t transactions = context.files.transaction;
    ut_step_part(part);
    if (done(dead, part)) return 0;
    LockedRecord source(context.source, SECTION_DATA, items);
    int16_t result = source.result();
    if (result != 0) return result;
    if (move.whole) {
        ChainList list = ar_transactions_of(items, transactions, move.transaction);
        bool in_chain = true;
        if (dead != nullptr) result = ar_chain_mend(list, ChainVariant::PLAIN, &in_chain);
        if (result == 0 && in_chain) result = ar_chain_remove(list);
        if (result != 0) return result;
        ut_fld_put(SECTION_DATA, OI_FIRST_TRANSACTION, &list.head, items);
        ut_fld_put(SECTION_DATA, OI_LAST_TRANSACTION, &list.tail, items);
    } else if (written(dead, part, transactions) == 0) {
        result = read_record(move.transaction, transactions);
        if (result != 0) return result;
        double rest = ar_get_double(IT_AMOUNT, transactions) - move.moved;
        round_to(rest, context.amount_decimals);
        put_double(IT_AMOUNT, transactions, rest);
        int32_t record = move.transaction;
        result = ut_rec_access(SECTION_DATA, &record, transactions, REC_WRITE);
        if (result != 0) return result;
    }
    add_to(OI_BALANCE, items, -move.moved, context.amount_decimals);
    ut_step_final_write();
    return source.write_and_release();
}

// The moved transaction into the target's chain (unless a dead station linked it), the
// target's amounts changed by it; the target's write ends the part.
int16_t link_into_target(ReapplyContext& context, int32_t given, double moved, bool mend) {
    const int16_t items = context.files.open_item;
    LockedRecord target(context.target, SECTION_DATA, items);
    int16_t result = target.result();
    if (result != 0) return result;
    ChainList list = ar_transactions_of(items, context.files.transaction, given);
    result = ar_chain_append(list, mend);
    if (result != 0) return result;
    ut_fld_put(SECTION_DATA, OI_FIRST_TRANSACTION, &list.head, items);
    ut_fld_put(SECTION_DATA, OI_LAST_TRANSACTION, &list.tail, items);
    add_to(OI_AMOUNT, items, moved, context.amount_decimals);
    add_to(OI_BALANCE, items, moved, context.amount_decimals);
    ut_step_final_write();
    return target.write_and_release();
}

// Gives the move to the target: the same record with its owner and empty links, or a new half
// with the other fields of the split one; *given receives its number.
int16_t move_in(ReapplyContext& context, const ReapplyMove& move, uint8_t part, const DeadStep* dead, int32_t* given) {
    const int16_t transactions = context.files.transaction;
    ut_step_part(part);
    *given = written(dead, part, transactions);
    if (done(dead, part)) return 0;
    if (*given != 0) {
        if (!move.whole) {
            const int16_t keyed = ar_put_keys_afresh(*given, transactions);
            if (keyed != 0) return keyed;
        }
        return link_into_target(context, *given, move.moved, true);
    }
    int16_t result = read_record(move.transaction, transactions);
    if (result != 0) return result;
    const int32_t none = 0;
    put_double(IT_AMOUNT, transactions, move.moved);
    ut_fld_put(SECTION_DATA, IT_OPEN_ITEM, &context.target, transactions);
    ut_fld_put(SECTION_DATA, CHAIN_NEXT, &none, transactions);
    ut_fld_put(SECTION_DATA, CHAIN_PREVIOUS, &none, transactions);
    if (context.debit_balanced && ar_get_byte(IT_LINE_TYPE, transactions) == LINE_TAX) put_double(IT_SECONDARY_AMOUNT, transactions, 0);
    *given = move.whole ? move.transaction : 0;
    result = ut_rec_access(SECTION_DATA, given, transactions, move.whole ? REC_WRITE : REC_ADD);
    return result != 0 ? result : link_into_target(context, *given, move.moved, dead != nullptr);
}

// The item and the transaction a journal record of a move takes its fields from, read.
int16_t read_for_journal(const ReapplyContext& context, int32_t item, int32_t transaction) {
    const int16_t result = read_record(item, context.files.open_item);
    return result != 0 ? result : read_record(transaction, context.files.transaction);
}

// One move with its two journal records, one out of the source and one into the target.
int16_t carry_out_move(ReapplyContext& context, const ReapplyMove& move, int index, const DeadStep* dead) {
    const int16_t transactions = context.files.transaction;
    const double taken = credit_of(context, move.moved);
    int16_t result = move_out(context, move, ar_reapply_move_part(index, REAPPLY_MOVE_OUT), dead);
    if (result == 0) result = read_for_journal(context, context.source, move.transaction);
    if (result != 0) return result;
    const double secondary = ar_get_double(IT_SECONDARY_AMOUNT, transactions);
    result = journal_move(context, dead, ar_reapply_move_part(index, REAPPLY_MOVE_OUT_JOURNAL), -taken,
                          context.debit_balanced ? -secondary : 0);
    int32_t given = 0;
    if (result == 0) result = move_in(context, move, ar_reapply_move_part(index, REAPPLY_MOVE_IN), dead, &given);
    if (result == 0) result = read_for_journal(context, context.target, given);
    if (result != 0) return result;
    return journal_move(context, dead, ar_reapply_move_part(index, REAPPLY_MOVE_IN_JOURNAL), taken,
                        context.debit_balanced ? ar_get_double(IT_SECONDARY_AMOUNT, transactions) : 0);
}

int16_t carry_out_moves(ReapplyContext& context, const std::vector<ReapplyMove>& moves, const DeadStep* dead) {
    for (size_t index = 0; index < moves.size(); ++index) {
        const int16_t result = carry_out_move(context, moves[index], static_cast<int>(index), dead);
        if (result != 0) return result;
    }
    return 0;
}

// The target item, dated as the source, added and linked unless the dead station did.
int16_t take_up_target(ReapplyContext& context, const DeadStep* dead) {
    const int16_t items = context.files.open_item;
    int16_t result = read_record(context.source, items);
    if (result != 0) return result;
    int32_t dates[3] = {};
    const uint16_t date_fields[3] = {OI_DATE, OI_DISCOUNT_DATE, OI_DUE_DATE};
    for (int d = 0; d < 3; ++d) dates[d] = ar_get_long(date_fields[d], items);
    const CustomerChain chain{context.files.customer, items, context.customer, context.customer_held};
    ut_step_part(REAPPLY_PART_TARGET);
    context.target = written(dead, REAPPLY_PART_TARGET, items);
    if (context.target != 0) {
        if (done(dead, REAPPLY_PART_TARGET)) return 0;
        result = ar_put_keys_afresh(context.target, items);
        return result != 0 ? result : ar_relink_item(chain, context.target, dates[0], 0, {});
    }
    const uint8_t kind = context.debit_balanced                                ? uint8_t{KIND_INVOICE}
                         : ar_credit_kind(false, context.target_reference) == KIND_PAYMENT_ACCOUNT ? uint8_t{KIND_PAYMENT_ACCOUNT}
                                                                                                 : uint8_t{KIND_PAYMENT_INVOICE};
    ut_fld_clear_section(SECTION_DATA, items);
    ut_fld_put(SECTION_DATA, OI_CUSTOMER, &context.customer, items);
    ut_fld_put(SECTION_DATA, OI_REFERENCE, context.target_reference, items);
    for (int d = 0; d < 3; ++d) ut_fld_put(SECTION_DATA, date_fields[d], &dates[d], items);
    ut_fld_put(SECTION_DATA, OI_KIND, &kind, items);
    ut_fld_put(SECTION_DATA, OI_DESCRIPTION, context.description, items);
    result = ut_rec_access(SECTION_DATA, &context.target, items, REC_ADD);
    return result != 0 ? result : ar_link_item(chain, context.target, dates[0]);
}

// A source left without transactions has given all its credit: it leaves the customer's
// chain, and so the lists, but stays in the file.
int16_t take_out_emptied_source(ReapplyContext& context, const DeadStep* dead) {
    const int16_t items = context.files.open_item;
    int16_t result = read_record(context.source, items);
    if (result != 0 || ar_get_long(OI_FIRST_TRANSACTION, items) != 0) return result;
    ut_step_part(REAPPLY_PART_SOURCE_OUT);
    if (done(dead, REAPPLY_PART_SOURCE_OUT)) return 0;
    const CustomerChain chain{context.files.customer, items, context.customer, context.customer_held};
    if (dead != nullptr) {
        // The unlinking may have been cut after a neighbour's write: the chain is mended first,
        // and a source no longer in it needs only the customer's head and tail.
        LockedRecord customer(context.customer, SECTION_DATA, context.files.customer);
        if (customer.result() != 0) return customer.result();
        ChainList list = ar_items_of(context.files.customer, items, context.source);
        bool in_chain = false;
        result = ar_chain_mend(list, ChainVariant::LOCK_MEMBERS, &in_chain);
        if (result != 0) return result;
        if (!in_chain) {
            ut_fld_put(SECTION_DATA, CU_FIRST_ITEM, &list.head, context.files.customer);
            ut_fld_put(SECTION_DATA, CU_LAST_ITEM, &list.tail, context.files.customer);
            ut_step_final_write();
            return customer.write_and_release();
        }
    }
    return ar_unlink_item(chain, context.source);
}

// The reapplication's step, begun by the guard's constructor and ended with its scope; a
// reapplication of more moves than a step names is posted outside the log.
class ReapplyStep : StepScope {
public:
    ReapplyStep(const ReapplyContext& context, const std::vector<ReapplyMove>& moves) {
        if (moves.size() > static_cast<size_t>(REAPPLY_MOVES_MOST)) return;
        ar_register_payment_finishers();
        uint8_t inputs[STEP_INPUTS_SIZE];
        const uint16_t length = ar_reapply_step_inputs(context, moves, inputs);
        ut_step_begin(context.files.customer, STEP_REAPPLY_MOVE, inputs, length);
    }
};

}  // namespace

bool ar_take_reapply_source(ReapplyContext& context, int32_t source) {
    const int16_t items = context.files.open_item;
    if (read_record(source, items) != 0) return false;
    const double balance = ar_get_double(OI_BALANCE, items);
    if (!is_payment_kind(ar_get_byte(OI_KIND, items)) && balance >= 0) return false;
    context.source = source;
    context.debit_balanced = balance < 0;
    char description[64] = "";
    ut_fld_get(SECTION_DATA, OI_DESCRIPTION, description, items);
    ar_copy_text(context.description, sizeof context.description, description);
    context.amount = std::fabs(balance);
    return true;
}

std::vector<ReapplyMove> ar_plan_reapply(const ReapplyContext& context) {
    std::vector<ReapplyMove> moves;
    const int16_t transactions = context.files.transaction;
    if (read_record(context.source, context.files.open_item) != 0) return moves;
    ChainWalk walk;
    double left = context.amount;
    int32_t member = ar_get_long(OI_FIRST_TRANSACTION, context.files.open_item);
    while (member > 0 && left > 0 && walk.goes_on(member)) {
        if (read_record(member, transactions) != 0) break;
        const double amount = ar_get_double(IT_AMOUNT, transactions);
        const double credit = credit_of(context, amount);
        if (credit >= 0 || context.debit_balanced) {
            ReapplyMove move{member, amount, credit <= left};
            if (move.whole) {
                left -= credit;
                round_to(left, context.amount_decimals);
            } else {
                move.moved = credit_of(context, left);
                round_to(move.moved, context.amount_decimals);
                left = 0;
            }
            moves.push_back(move);
        }
        member = ar_get_long(CHAIN_NEXT, transactions);
    }
    return moves;
}

int16_t ar_carry_out_reapply(ReapplyContext& context, const std::vector<ReapplyMove>& moves, const DeadStep* dead) {
    int16_t result = take_up_target(context, dead);
    if (result == 0) result = carry_out_moves(context, moves, dead);
    if (result == 0) result = take_out_emptied_source(context, dead);
    return result;
}

int16_t ar_check_space_reapply(ReapplyContext& context) {
    const std::vector<ReapplyMove> moves = ar_plan_reapply(context);
    const bool split = !moves.empty() && !moves.back().whole;
    const auto journal_records = static_cast<int32_t>(2 * moves.size());
    struct Need {
        int16_t handle;
        int32_t records;
    };
    const Need needs[] = {
        {context.files.open_item, 1},
        {context.files.transaction, split ? 1 : 0},
        {context.files.journal, journal_records},
    };
    for (const Need& need : needs) {
        if (need.records == 0) continue;
        // A count only: the add counts again under the lock of record 0.
        int32_t free_records = 0;
        const int16_t counted = ut_rec_free_count(&free_records, need.handle, need.records);
        if (counted != 0) return counted;
        if (free_records < need.records) return ut_msg_show(LOC_REAPPLY_SPACE, MSG_NO_ROOM, ut_dict_file_name(need.handle));
    }
    return 0;
}

int16_t ar_move_credit(ReapplyContext& context) {
    context.debit_balanced = false;
    return carry_out_moves(context, ar_plan_reapply(context), nullptr);
}

int16_t ar_move_debit(ReapplyContext& context) {
    context.debit_balanced = true;
    return carry_out_moves(context, ar_plan_reapply(context), nullptr);
}

int16_t ar_post_reapply(ReapplyContext& context) {
    const int16_t result = ar_check_space_reapply(context);
    if (result != 0) return result;
    const std::vector<ReapplyMove> moves = ar_plan_reapply(context);
    const ReapplyStep step(context, moves);
    return ar_carry_out_reapply(context, moves, nullptr);
}
