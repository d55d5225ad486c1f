// Finishing a payment application that a killed station left half posted. The parts it never
// reached are posted as the application would have posted them; a part it began without
// reaching its final write is taken up where the files show it stopped: an item or a
// transaction it added is not added again, a member already in its chain is not linked again,
// a journal record it added is kept, and the keys of a record added are put in afresh (taken
// out first, so that a key already in is not there twice).
#include <cstring>
#include <functional>

#include "data/field.h"
#include "data/record.h"
#include "platform/bytes.h"
#include "posting/reapply_step.h"
#include "posting/receipt_step.h"
#include "posting/record_update.h"
#include "receivables/invoice_step.h"
#include "sys/service.h"

namespace {

// The inputs of the step.
constexpr size_t IN_FILES = 0;               // 4: file numbers of customer, open item, transaction, journal
constexpr size_t IN_AMOUNT_DECIMALS = 4;     // 2
constexpr size_t IN_DEPOSIT_MODE = 6;        // 1
constexpr size_t IN_PAYMENT_TYPE = 7;        // 1
constexpr size_t IN_KIND = 8;                // 1: of the credit item
// Bytes 9 to 11 belong to no input and stay zero, because ar_payment_step_inputs clears the whole
// area before it fills it.
constexpr size_t IN_CUSTOMER = 12;           // 4
constexpr size_t IN_PAYMENT_DATE = 16;       // 4
constexpr size_t IN_CARD_COMPANY = 20;       // 4: 0 for none
// One two-byte class for each credit mode: mode 3 lies at 24 + 2 * 3 = 30 and ends just before the
// applied amount at 32.
constexpr size_t IN_CLASSES = 24;            // 4 x 2, by credit mode
constexpr size_t IN_APPLIED = 32;            // 8
constexpr size_t IN_DISCOUNT = 40;           // 8
constexpr size_t IN_TOTAL = 48;              // 8
constexpr size_t IN_CARD_FEE = 56;           // 8
constexpr size_t IN_REFERENCE = 64;          // 11
constexpr size_t IN_DEPOSIT_REFERENCE = 75;  // 11
constexpr size_t IN_DESCRIPTION = 86;        // 31
constexpr size_t IN_EXTRA = 117;             // 31
constexpr size_t IN_PAYMENT_DETAIL = 148;    // 31
constexpr size_t IN_SIZE = 179;
constexpr int CLASS_COUNT = 4;
// These checks tie the offsets to the context's buffer sizes, for example 75 - 64 = 11 for the
// reference. Resizing a text in ReceiptContext without moving the offsets stops the build instead
// of letting one input run into the next.
static_assert(IN_DEPOSIT_REFERENCE - IN_REFERENCE == REFERENCE_SIZE && IN_DESCRIPTION - IN_DEPOSIT_REFERENCE == REFERENCE_SIZE);
static_assert(IN_EXTRA - IN_DESCRIPTION == DESCRIPTION_SIZE && IN_SIZE - IN_PAYMENT_DETAIL == DETAIL_SIZE);
static_assert(sizeof ReceiptContext::classes / sizeof(int16_t) == CLASS_COUNT && IN_SIZE <= STEP_INPUTS_SIZE);

// An item the application adds (the credit, memo or card item) into *item: added and linked
// unless the dead station did.
int16_t finish_item(const ReceiptContext& context, const DeadStep& step, uint8_t part, int32_t owner, int32_t after,
                    int32_t* item, const std::function<void()>& fill, const std::function<void()>& also = {}) {
    // Three cases are told apart here: the part is done and only the item's number is needed, the
    // item was added but its link is in doubt, or nothing was added and the item is filled, added
    // and linked as usual.
    const int16_t items = context.files.open_item;
    const CustomerChain chain{context.files.customer, items, owner, false};
    ut_step_part(part);
    *item = step.record_written(part, ut_dict_file_number(items));
    // The number stays in *item even when nothing is left to do, since later parts use it, as the
    // memo item does with the credit item's.
    if (*item != 0 && step.part_done(part)) return 0;
    if (*item != 0) {
        // A station can stop between writing a record and putting in its last key, so the keys are
        // redone before the chain is looked at.
        const int16_t keyed = ar_put_keys_afresh(*item, items);
        return keyed != 0 ? keyed : ar_relink_item(chain, *item, context.payment_date, after, also);
    }
    // The item is filled just before the add, which writes what the open-item buffer holds at that
    // moment.
    fill();
    const int16_t added = ut_rec_access(SECTION_DATA, item, items, REC_ADD);
    return added != 0 ? added : ar_link_item(chain, *item, context.payment_date, after, also);
}

// The transaction of `mode` into *transaction: added unless the dead station added it.
int16_t finish_add(ReceiptContext& context, const DeadStep& step, int mode, int32_t* transaction) {
    // For cash, discount and deposit use, the add and the link share one part; only the card
    // transaction has a part for each.
    const uint8_t part = ar_receipt_parts(mode).add;
    *transaction = step.record_written(part, ut_dict_file_number(context.files.transaction));
    if (*transaction == 0) return ar_add_receipt_transaction(context, mode, transaction);
    ut_step_part(part);
    return ar_put_keys_afresh(*transaction, context.files.transaction);
}

// A journal record: added by `add` unless the dead station added it.
int16_t finish_journal(const ReceiptContext& context, const DeadStep& step, uint8_t part, const std::function<int16_t()>& add) {
    // A journal part has no final write to test, so the journal record itself is the evidence: if
    // the log knows of one, only its keys are redone, otherwise `add` writes it.
    ut_step_part(part);
    const int32_t journal = step.record_written(part, ut_dict_file_number(context.files.journal));
    return journal != 0 ? ar_put_keys_afresh(journal, context.files.journal) : add();
}

int16_t finish_credit_transaction(ReceiptContext& context, const DeadStep& step, int mode) {
    // The link and the journal are judged apart, because the station may have stopped after the
    // item's final write and before the journal record. A finished link therefore skips only the
    // first half.
    const ReceiptParts parts = ar_receipt_parts(mode);
    if (!step.part_done(parts.link)) {
        int32_t transaction = 0;
        int16_t result = finish_add(context, step, mode, &transaction);
        // The chain is mended first, so a transaction the dead station already linked does not
        // count a second time in its item's amounts.
        if (result == 0) result = ar_link_receipt_transaction(context, mode, transaction, true);
        if (result != 0) return result;
    }
    return finish_journal(context, step, parts.journal, [&] { return ar_journal_receipt_transaction(context, mode); });
}

int16_t finish_card_charge(ReceiptContext& context, const DeadStep& step) {
    // Without a card company on file there is no receivable to post, and the rest of the
    // application stands without it.
    if (context.card_company == 0) return 0;
    // The owner of this item is the card company, not the paying customer. What the receivable
    // changes in the company's record goes out in the same write as the chain's ends, so the one
    // cannot be kept without the other.
    int16_t result = finish_item(context, step, PAY_PART_CARD_ITEM, context.card_company, 0, &context.card_item,
                                 [&] { ar_fill_card_item(context); }, [&] { ar_charge_card_company(context); });
    int32_t transaction = 0;
    // This runs even when the link is already done, because it also finds the transaction's
    // number, which the journal record needs.
    if (result == 0) result = finish_add(context, step, CREDIT_CARD, &transaction);
    if (result == 0)
        result = finish_journal(context, step, PAY_PART_CARD_JOURNAL, [&] { return ar_journal_card_charge(context, transaction); });
    // The card transaction is journalled before it is linked, the reverse of the other
    // transactions, so the link has its own part to test here.
    if (result == 0 && !step.part_done(PAY_PART_CARD_LINK))
        result = ar_link_receipt_transaction(context, CREDIT_CARD, transaction, true);
    // The total is a running sum: without the test for a finished part the receivable would be
    // added to it twice.
    if (result == 0 && !step.part_done(PAY_PART_CARD_TOTAL)) result = ar_add_card_to_open_item_total(context);
    return result;
}

// Rebuilds the context from the logged bytes, with the offsets and byte orders of
// ar_payment_step_inputs: integers big-endian, doubles little-endian. A change to one of the two
// functions needs the same change in the other. Fields that are not logged, such as the remaining
// amount and the charge item, keep their defaults.
bool context_from(const DeadStep& step, ReceiptContext& context) {
    const uint8_t* in = step.inputs.data();
    // The length is tested before the first read at a fixed offset, so a shorter record is refused
    // rather than read past its end.
    if (step.inputs.size() < IN_SIZE) return false;
    if (!ar_get_step_files(step, in + IN_FILES, &context.files)) return false;
    context.amount_decimals = tmar::get_be16s(in + IN_AMOUNT_DECIMALS);
    context.deposit_mode = in[IN_DEPOSIT_MODE] != 0;
    context.payment_type = in[IN_PAYMENT_TYPE];
    context.kind = in[IN_KIND];
    context.customer = tmar::get_be32s(in + IN_CUSTOMER);
    context.payment_date = tmar::get_be32s(in + IN_PAYMENT_DATE);
    context.card_company = tmar::get_be32s(in + IN_CARD_COMPANY);
    for (int mode = 0; mode < CLASS_COUNT; ++mode) context.classes[mode] = tmar::get_be16s(in + IN_CLASSES + 2 * mode);
    context.applied = tmar::get_le_double(in + IN_APPLIED);
    context.discount = tmar::get_le_double(in + IN_DISCOUNT);
    context.total = tmar::get_le_double(in + IN_TOTAL);
    context.card_fee = tmar::get_le_double(in + IN_CARD_FEE);
    ar_get_step_text(context.reference, in + IN_REFERENCE, REFERENCE_SIZE);
    ar_get_step_text(context.deposit_reference, in + IN_DEPOSIT_REFERENCE, REFERENCE_SIZE);
    ar_get_step_text(context.description, in + IN_DESCRIPTION, DESCRIPTION_SIZE);
    ar_get_step_text(context.extra, in + IN_EXTRA, DETAIL_SIZE);
    ar_get_step_text(context.payment_detail, in + IN_PAYMENT_DETAIL, DETAIL_SIZE);
    return true;
}

}  // namespace

int16_t ar_relink_item(const CustomerChain& chain, int32_t item, int32_t date, int32_t after, const std::function<void()>& also) {
    bool linked = false;
    {
        // The inner block ends this LockedRecord's life before ar_link_item is called below, when
        // the item proves not to be in the chain.
        LockedRecord customer(chain.customer, SECTION_DATA, chain.customers);
        if (customer.result() != 0) return customer.result();
        ChainList list = ar_items_of(chain.customers, chain.items, item);
        const int16_t result = ar_chain_mend(list, ChainVariant::LOCK_MEMBERS, &linked);
        if (result != 0) return result;
        if (linked) {
            // `also` runs once on either path: here on the customer's buffer just before its
            // write, or handed on to ar_link_item.
            if (also) also();
            // Mending may have changed the ends of the chain, so both go back into the owner's
            // record.
            ut_fld_put(SECTION_DATA, CU_FIRST_ITEM, &list.head, chain.customers);
            ut_fld_put(SECTION_DATA, CU_LAST_ITEM, &list.tail, chain.customers);
            // Announced directly before the owner's write, because that write is what makes the
            // part count as done.
            ut_step_final_write();
            return customer.write_and_release();
        }
    }
    return ar_link_item(chain, item, date, after, also);
}

void ar_put_step_text(uint8_t* at, const char* text, size_t size) {
    // At most size - 1 bytes are taken: " PAYMENT" in a field of 11 gives 8 characters and 2
    // zeros. The field's last byte is not written here.
    const size_t length = strnlen(text, size - 1);
    std::memcpy(at, text, length);
    std::memset(at + length, 0, size - 1 - length);
}

void ar_get_step_text(char* text, const uint8_t* at, size_t size) {
    std::memcpy(text, at, size - 1);
    // A text that fills its whole field carries no terminator in the log, so one is set here.
    text[size - 1] = '\0';
}

uint16_t ar_payment_step_inputs(const ReceiptContext& context, uint8_t* bytes) {
    // Cleared first, so that the gap after the kind and the last byte of each text hold zeros and
    // not leftovers of the caller's buffer.
    std::memset(bytes, 0, IN_SIZE);
    ar_put_step_files(bytes + IN_FILES, context.files);
    tmar::put_be16s(bytes + IN_AMOUNT_DECIMALS, context.amount_decimals);
    bytes[IN_DEPOSIT_MODE] = context.deposit_mode ? 1 : 0;
    bytes[IN_PAYMENT_TYPE] = context.payment_type;
    bytes[IN_KIND] = context.kind;
    tmar::put_be32s(bytes + IN_CUSTOMER, context.customer);
    tmar::put_be32s(bytes + IN_PAYMENT_DATE, context.payment_date);
    tmar::put_be32s(bytes + IN_CARD_COMPANY, context.card_company);
    for (int mode = 0; mode < CLASS_COUNT; ++mode) tmar::put_be16s(bytes + IN_CLASSES + 2 * mode, context.classes[mode]);
    tmar::put_le_double(bytes + IN_APPLIED, context.applied);
    tmar::put_le_double(bytes + IN_DISCOUNT, context.discount);
    tmar::put_le_double(bytes + IN_TOTAL, context.total);
    tmar::put_le_double(bytes + IN_CARD_FEE, context.card_fee);
    ar_put_step_text(bytes + IN_REFERENCE, context.reference, REFERENCE_SIZE);
    ar_put_step_text(bytes + IN_DEPOSIT_REFERENCE, context.deposit_reference, REFERENCE_SIZE);
    ar_put_step_text(bytes + IN_DESCRIPTION, context.description, DESCRIPTION_SIZE);
    ar_put_step_text(bytes + IN_EXTRA, context.extra, DETAIL_SIZE);
    ar_put_step_text(bytes + IN_PAYMENT_DETAIL, context.payment_detail, DETAIL_SIZE);
    return static_cast<uint16_t>(IN_SIZE);
}

// Goes through the parts in the order the application posts them and stops at the first error.
// Each part is tested against the log on its own, so parts the dead station completed are passed
// over. True means that every part the payment needs is now in the files.
bool ar_finish_payment_application(const DeadStep& step) {
    ReceiptContext context;
    if (!context_from(step, context)) return false;
    const int32_t customer = context.customer;
    int16_t result = finish_item(context, step, PAY_PART_CREDIT_ITEM, customer, 0, &context.credit_item,
                                 [&] { ar_fill_credit_item(context); });
    if (result == 0) result = finish_credit_transaction(context, step, CREDIT_CASH);
    // Without a discount its two parts were never due, so their absence from the log is not taken
    // for unfinished work.
    if (result == 0 && context.discount != 0) result = finish_credit_transaction(context, step, CREDIT_DISCOUNT);
    // The customer's balance, like the open-item total below, is changed by an amount and not set
    // to one, so a finished part must not be run again.
    if (result == 0 && !step.part_done(PAY_PART_CUSTOMER)) result = ar_update_customer_after_receipt(context);
    if (result == 0 && !context.deposit_mode && !step.part_done(PAY_PART_TOTAL)) result = ar_update_open_item_total(context);
    if (result == 0 && context.payment_type == PAYMENT_FROM_DEPOSIT) {
        // The memo item is linked after the credit item, whose number the first finish_item call
        // put into the context, whether it found the item or added it.
        result = finish_item(context, step, PAY_PART_MEMO_ITEM, customer, context.credit_item, &context.memo_item,
                             [&] { ar_fill_memo_item(context); });
        if (result == 0) result = finish_credit_transaction(context, step, CREDIT_DEPOSIT_USE);
    }
    if (result == 0 && is_card_payment(context.payment_type)) result = finish_card_charge(context, step);
    return result == 0;
}

void ar_register_payment_finishers() {
    // Both kinds of step are registered together, so a process that calls this can finish
    // half-done reapply moves as well as payment applications.
    ut_step_register(STEP_PAYMENT_APPLICATION, ar_finish_payment_application);
    ut_step_register(STEP_REAPPLY_MOVE, ar_finish_reapply_move);
}
