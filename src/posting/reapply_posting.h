// Reapplying credit already on file: the credit of a source item of a customer (a payment,
// or an item whose balance went below zero) moves to a new target item of the same customer
// by moving the source's item transactions - whole ones first, the last one split - with two
// journal records for every move, one out of the source and one into the target.
//
// Works from a ReapplyContext and the record buffers, with no screen, as the receipt posting.
#pragma once

#include <cstdint>

#include "posting/receipt_posting.h"

struct ReapplyContext {
    PostingFiles files;
    int16_t amount_decimals = 2;
    int32_t customer = 0;
    bool customer_held = false;
    int32_t source = 0;
    bool debit_balanced = false;     // the source's balance is below zero
    char target_reference[REFERENCE_SIZE] = "";
    char description[DESCRIPTION_SIZE] = "";
    double amount = 0;               // to move, not above the source balance's absolute value
    int32_t target = 0;              // the item the posting creates
};

// The source read into the OpenItemFile buffer: whether it may give credit (a payment, or a
// balance below zero), and the context's flag and description from it.
bool ar_take_reapply_source(ReapplyContext& context, int32_t source);

// Posts the reapplication: room first, the target item, the moves, the emptied source taken
// out of the customer's chain. 0, MSG_NO_ROOM (nothing written) or the first failing
// operation's error.
int16_t ar_post_reapply(ReapplyContext& context);

int16_t ar_check_space_reapply(ReapplyContext& context);
int16_t ar_move_credit(ReapplyContext& context);
int16_t ar_move_debit(ReapplyContext& context);
