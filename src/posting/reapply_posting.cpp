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
#include "posting/record_update.h"
#include "sys/messages.h"

namespace {

void round_to(double& value, int16_t decimals) { ut_num_round(&value, decimals, NUM_ROUND_NEAREST); }

int16_t read_record(int32_t record, int16_t handle) { return ut_rec_access(SECTION_DATA, &record, handle, REC_READ_WAIT); }

// What a transaction gives of the source's credit: a payment's own amount, the negated amount
// of a source whose balance went below zero. A transaction that gives none (a charge left in a
// debit-balanced source) stays where it is.
double credit_of(const ReapplyContext& context, double amount) { return context.debit_balanced ? -amount : amount; }

// The moves of a reapplication, walked without changing anything: how many transactions move
// whole and whether the last one is split.
struct MovePlan {
    int32_t whole = 0;
    bool split = false;
};

MovePlan plan_moves(const ReapplyContext& context) {
    MovePlan plan;
    const int16_t transactions = context.files.transaction;
    if (read_record(context.source, context.files.open_item) != 0) return plan;
    ChainWalk walk;
    double left = context.amount;
    int32_t member = ar_get_long(OI_FIRST_TRANSACTION, context.files.open_item);
    while (member > 0 && left > 0 && walk.goes_on(member)) {
        if (read_record(member, transactions) != 0) break;
        const double credit = credit_of(context, ar_get_double(IT_AMOUNT, transactions));
        if (credit > 0) {
            if (credit <= left) {
                ++plan.whole;
                left -= credit;
                round_to(left, context.amount_decimals);
            } else {
                plan.split = true;
                left = 0;
            }
        }
        member = ar_get_long(CHAIN_NEXT, transactions);
    }
    return plan;
}

void put_double(uint16_t field, int16_t handle, double value) { ut_fld_put(SECTION_DATA, field, &value, handle); }

void add_to(uint16_t field, int16_t handle, double amount, int16_t decimals) {
    double value = ar_get_double(field, handle) + amount;
    round_to(value, decimals);
    put_double(field, handle, value);
}

// Gives the transaction in the buffer (already out of the source's chain, or a new half) to
// the target: its owner and empty links, added or written, appended to the target's chain
// with the target's amounts changed by it. *transaction is 0 for a new record.
int16_t give_to_target(ReapplyContext& context, int32_t* transaction) {
    const int16_t items = context.files.open_item;
    const int16_t transactions = context.files.transaction;
    const int32_t none = 0;
    ut_fld_put(SECTION_DATA, IT_OPEN_ITEM, &context.target, transactions);
    ut_fld_put(SECTION_DATA, CHAIN_NEXT, &none, transactions);
    ut_fld_put(SECTION_DATA, CHAIN_PREVIOUS, &none, transactions);
    if (context.debit_balanced && ar_get_byte(IT_LINE_TYPE, transactions) == LINE_TAX) put_double(IT_SECONDARY_AMOUNT, transactions, 0);
    const double moved = ar_get_double(IT_AMOUNT, transactions);
    int16_t result = ut_rec_access(SECTION_DATA, transaction, transactions, *transaction == 0 ? REC_ADD : REC_WRITE);
    if (result != 0) return result;
    LockedRecord target(context.target, SECTION_DATA, items);
    result = target.result();
    if (result != 0) return result;
    ChainList list;
    list.head = ar_get_long(OI_FIRST_TRANSACTION, items);
    list.tail = ar_get_long(OI_LAST_TRANSACTION, items);
    list.position = list.tail;
    list.member = *transaction;
    list.handle = transactions;
    result = ar_chain_insert(list);
    if (result != 0) return result;
    ut_fld_put(SECTION_DATA, OI_FIRST_TRANSACTION, &list.head, items);
    ut_fld_put(SECTION_DATA, OI_LAST_TRANSACTION, &list.tail, items);
    add_to(OI_AMOUNT, items, moved, context.amount_decimals);
    add_to(OI_BALANCE, items, moved, context.amount_decimals);
    return target.write_and_release();
}

// Moves the credit of the context from the source to the target, whole transactions first.
int16_t move_credit(ReapplyContext& context) {
    const int16_t items = context.files.open_item;
    const int16_t transactions = context.files.transaction;
    const int16_t decimals = context.amount_decimals;
    int16_t result = read_record(context.source, items);
    if (result != 0) return result;
    ChainWalk walk;
    double left = context.amount;
    int32_t member = ar_get_long(OI_FIRST_TRANSACTION, items);
    while (member > 0 && left > 0 && walk.goes_on(member)) {
        const int32_t transaction = member;
        result = read_record(transaction, transactions);
        if (result != 0) return result;
        member = ar_get_long(CHAIN_NEXT, transactions);
        const double amount = ar_get_double(IT_AMOUNT, transactions);
        const double credit = credit_of(context, amount);
        if (credit <= 0) continue;
        const bool whole = credit <= left;
        const double taken = whole ? credit : left;
        double moved = whole ? amount : credit_of(context, left);  // in the transaction's own sign
        round_to(moved, decimals);

        // Out of the source: the whole transaction leaves its chain, or the split one keeps the
        // rest; the source's balance follows under its lock.
        LockedRecord source(context.source, SECTION_DATA, items);
        result = source.result();
        if (result != 0) return result;
        if (whole) {
            ChainList list;
            list.head = ar_get_long(OI_FIRST_TRANSACTION, items);
            list.tail = ar_get_long(OI_LAST_TRANSACTION, items);
            list.member = transaction;
            list.handle = transactions;
            result = ar_chain_remove(list);
            if (result == 0) {
                ut_fld_put(SECTION_DATA, OI_FIRST_TRANSACTION, &list.head, items);
                ut_fld_put(SECTION_DATA, OI_LAST_TRANSACTION, &list.tail, items);
            }
        } else {
            double rest = amount - moved;
            round_to(rest, decimals);
            put_double(IT_AMOUNT, transactions, rest);
            int32_t record = transaction;
            result = ut_rec_access(SECTION_DATA, &record, transactions, REC_WRITE);
        }
        if (result != 0) return result;
        add_to(OI_BALANCE, items, -moved, decimals);
        result = source.write_and_release();
        if (result == 0) result = read_record(transaction, transactions);
        if (result != 0) return result;
        const double secondary = ar_get_double(IT_SECONDARY_AMOUNT, transactions);
        ar_write_journal_move(context.files, decimals, -taken, context.debit_balanced ? -secondary : 0, context.customer);

        // Into the target: the same record, or a new half with the other fields of the split one.
        read_record(transaction, transactions);
        put_double(IT_AMOUNT, transactions, moved);
        int32_t given = whole ? transaction : 0;
        result = give_to_target(context, &given);
        if (result == 0) result = read_record(context.target, items);
        if (result == 0) result = read_record(given, transactions);
        if (result != 0) return result;
        ar_write_journal_move(context.files, decimals, taken, context.debit_balanced ? ar_get_double(IT_SECONDARY_AMOUNT, transactions) : 0,
                              context.customer);
        left = whole ? left - taken : 0;
        round_to(left, decimals);
        // The source is read again for its next transaction's place.
        result = read_record(context.source, items);
        if (result != 0) return result;
    }
    return 0;
}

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

int16_t ar_check_space_reapply(ReapplyContext& context) {
    const MovePlan plan = plan_moves(context);
    const int32_t journal_records = 2 * plan.whole + (plan.split ? 2 : 0);
    struct Need {
        int16_t handle;
        int32_t records;
    };
    const Need needs[] = {
        {context.files.open_item, 1},
        {context.files.transaction, plan.split ? 1 : 0},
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
    return move_credit(context);
}

int16_t ar_move_debit(ReapplyContext& context) {
    context.debit_balanced = true;
    return move_credit(context);
}

int16_t ar_post_reapply(ReapplyContext& context) {
    int16_t result = ar_check_space_reapply(context);
    if (result != 0) return result;
    const int16_t items = context.files.open_item;
    result = read_record(context.source, items);
    if (result != 0) return result;
    int32_t dates[3] = {};
    const uint16_t date_fields[3] = {OI_DATE, OI_DISCOUNT_DATE, OI_DUE_DATE};
    for (int d = 0; d < 3; ++d) dates[d] = ar_get_long(date_fields[d], items);
    const uint8_t kind = context.debit_balanced                                ? uint8_t{KIND_INVOICE}
                         : ar_credit_kind(false, context.target_reference) == KIND_PAYMENT_ACCOUNT ? uint8_t{KIND_PAYMENT_ACCOUNT}
                                                                                                 : uint8_t{KIND_PAYMENT_INVOICE};
    ut_fld_clear_section(SECTION_DATA, items);
    ut_fld_put(SECTION_DATA, OI_CUSTOMER, &context.customer, items);
    ut_fld_put(SECTION_DATA, OI_REFERENCE, context.target_reference, items);
    for (int d = 0; d < 3; ++d) ut_fld_put(SECTION_DATA, date_fields[d], &dates[d], items);
    ut_fld_put(SECTION_DATA, OI_KIND, &kind, items);
    ut_fld_put(SECTION_DATA, OI_DESCRIPTION, context.description, items);
    context.target = 0;
    result = ut_rec_access(SECTION_DATA, &context.target, items, REC_ADD);
    if (result != 0) return result;
    const CustomerChain chain{context.files.customer, items, context.customer, context.customer_held};
    result = ar_link_item(chain, context.target, dates[0]);
    if (result != 0) return result;

    result = context.debit_balanced ? ar_move_debit(context) : ar_move_credit(context);
    if (result != 0) return result;
    result = read_record(context.source, items);
    if (result != 0) return result;
    // A source left without transactions has given all its credit: it leaves the customer's
    // chain, and so the lists, but stays in the file.
    if (ar_get_long(OI_FIRST_TRANSACTION, items) == 0) result = ar_unlink_item(chain, context.source);
    return result;
}
