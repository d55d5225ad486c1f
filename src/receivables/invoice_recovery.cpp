// Finishing an invoice line that a killed station left half posted. The parts it never reached
// are posted as the line would have posted them; a part it began without reaching its final
// write is taken up where the files show it stopped: a record it added is not added again, a
// member already in its chain is not linked again, and the keys of a record added are put in
// afresh (taken out first, so that a key already in is not there twice).
#include <cstring>

#include "data/field.h"
#include "data/record.h"
#include "platform/bytes.h"
#include "receivables/invoice_step.h"
#include "sys/service.h"

namespace {

// The inputs of the step.
constexpr size_t IN_MODE = 0;                // 1
constexpr size_t IN_LINE_TYPE = 1;           // 1
constexpr size_t IN_TAX_CODE = 2;            // 1
constexpr size_t IN_DETAIL_CODE = 3;         // 1
constexpr size_t IN_YEAR_CHOICE = 4;         // 1
constexpr size_t IN_CLASS = 6;               // 2
constexpr size_t IN_SALESPERSON = 8;         // 2
// The number of the line being posted, not of the next one: 1 is what tells ar_finish_invoice_line
// that the step had an open item to create.
constexpr size_t IN_LINE_NUMBER = 10;        // 2
constexpr size_t IN_AMOUNT_DECIMALS = 12;    // 2
constexpr size_t IN_SECONDARY_DECIMALS = 14; // 2
constexpr size_t IN_CUSTOMER = 16;           // 4
constexpr size_t IN_OPEN_ITEM = 20;          // 4: 0 on a document's first line
constexpr size_t IN_AMOUNT = 24;             // 8
constexpr size_t IN_SECONDARY = 32;          // 8
// File numbers stand here in place of handles; DeadStep::handle_of turns them back into handles
// when the step is finished.
constexpr size_t IN_FILES = 40;              // 4: file numbers of customer, open item, transaction, journal
constexpr size_t IN_REFERENCE = 44;          // 9
constexpr size_t IN_ITEM_LENGTH = 54;        // 2
constexpr size_t IN_ITEM = 56;               // the open-item buffer: the document's item as it is added
// The room left for the item once the 56 bytes of fixed fields are taken; ar_invoice_step_inputs
// copies no more than this.
constexpr size_t IN_ITEM_MAX = STEP_INPUTS_SIZE - IN_ITEM;

// Holds only while the context carries the number of the line being posted. Posting increases that
// number, so asking after a successful first line would give the wrong answer.
bool starts_document(const PostingContext& context) { return context.line_number == 1; }

// Decides two things in ar_finish_invoice_line: the kind of the item created, and whether the
// journal comes before or after the totals. A service-charge line with number 2 or higher is
// handled like an ordinary line.
bool service_document(const PostingContext& context) {
    return context.line_type == LINE_SERVICE_CHARGE && context.line_number == 1;
}

int16_t read(int32_t record, int16_t handle) { return ut_rec_access(SECTION_DATA, &record, handle, REC_READ_WAIT); }

// Takes the field from the record now in the handle's buffer, so the wanted record must have been
// read last on that handle.
int32_t get_long(uint16_t field, int16_t handle) {
    int32_t value = 0;
    ut_fld_get(SECTION_DATA, field, &value, handle);
    return value;
}

}  // namespace

// The order customer, open item, transaction, journal is shared with ar_get_step_files, which
// reads the bytes back by position; change both together.
void ar_put_step_files(uint8_t* at, const PostingFiles& files) {
    const int16_t handles[STEP_FILES_SIZE] = {files.customer, files.open_item, files.transaction, files.journal};
    for (size_t i = 0; i < STEP_FILES_SIZE; ++i) at[i] = ut_dict_file_number(handles[i]);
}

// False when one of the four files has no handle here. The handles found are stored even then, so
// the caller must not use them after a false result.
bool ar_get_step_files(const DeadStep& step, const uint8_t* at, PostingFiles* files) {
    files->customer = step.handle_of(at[0]);
    files->open_item = step.handle_of(at[1]);
    files->transaction = step.handle_of(at[2]);
    files->journal = step.handle_of(at[3]);
    return files->customer >= 0 && files->open_item >= 0 && files->transaction >= 0 && files->journal >= 0;
}

// Reads the record first because its keys are made from the buffer. Running it again on a record
// whose keys are complete leaves the same keys, so callers need not know how far the dead station
// came.
int16_t ar_put_keys_afresh(int32_t record, int16_t handle) {
    int16_t result = read(record, handle);
    if (result != 0) return result;
    const FileHandleRow& row = *ut_dict_row(handle);
    for (int16_t k = 0; k < INDEX_LINK_COUNT && !ut_rec_link_ends_list(row.links[k]); ++k) {
        // A link that is not kept is passed over, but k still counts it, since k is the link's
        // position in the row.
        if (!ut_rec_link_is_kept(row.links[k])) continue;
        // The result is ignored on purpose: a key the station never put in cannot be taken out. If
        // it stopped after two of three keys, two are removed and added again and the third is
        // just added.
        ut_rec_update_indexes(record, handle, k, KEYS_REMOVE);
        result = ut_rec_update_indexes(record, handle, k, KEYS_ADD);
        if (result != 0) return result;
    }
    return 0;
}

int16_t ar_finish_item_link(PostingContext& context, int32_t item) {
    int16_t result = ar_put_keys_afresh(item, context.files.open_item);
    if (result != 0) return result;
    // Taken while the item is still in the buffer, since the chain work below may read other items
    // into it.
    const int32_t date = get_long(OI_DATE, context.files.open_item);
    const int16_t customers = context.files.customer;
    bool linked = false;
    {
        // Held from the customer's read to its write, so that no other station changes the chain's
        // ends in between. The inner block ends the lock before ar_link_open_item is called.
        RecordLock lock(context.customer, customers);
        if (lock.result() != 0) return ut_rec_error(lock.result(), customers);
        result = read(context.customer, customers);
        if (result != 0) return result;
        ChainList list = ar_items_of(customers, context.files.open_item, item);
        result = ar_chain_mend(list, ChainVariant::LOCK_MEMBERS, &linked);
        // The item was already in the chain, so only the customer's first and last item may be out
        // of date; they are written from the mended list.
        if (result == 0 && linked) {
            ut_fld_put(SECTION_DATA, CU_FIRST_ITEM, &list.head, customers);
            ut_fld_put(SECTION_DATA, CU_LAST_ITEM, &list.tail, customers);
            ut_step_final_write();
            result = ut_rec_access(SECTION_DATA, &context.customer, customers, REC_WRITE);
        }
    }
    // Only an item found in no chain goes on to the ordinary linking; linking one twice would
    // damage the customer's chain.
    if (result != 0 || linked) return result;
    return ar_link_open_item(context, item, date, false);
}

namespace {

// The transaction was added; its link into the item's chain and the item's amounts may be
// missing (the item's write is the part's last).
int16_t finish_transaction(PostingContext& context, int32_t transaction) {
    ut_step_part(PART_TRANSACTION);
    int16_t result = ar_put_keys_afresh(transaction, context.files.transaction);
    if (result != 0) return result;
    const int16_t items = context.files.open_item;
    RecordLock lock(context.open_item, items);
    if (lock.result() != 0) return ut_rec_error(lock.result(), items);
    result = read(context.open_item, items);
    if (result != 0) return result;
    ChainList list = ar_transactions_of(items, context.files.transaction, transaction);
    result = ar_chain_append(list, true);
    if (result != 0) return result;
    // The chain work may have left another record in the buffer, and the whole buffer is written
    // below, so the item is read again before its fields change.
    result = read(context.open_item, items);
    if (result != 0) return result;
    ut_fld_put(SECTION_DATA, OI_FIRST_TRANSACTION, &list.head, items);
    ut_fld_put(SECTION_DATA, OI_LAST_TRANSACTION, &list.tail, items);
    const int16_t section = context.line_type == LINE_DISCOUNT ? -SECTION_DATA : SECTION_DATA;
    // Adding here cannot count the line twice: the amounts reach the file only with the write
    // below, and the function is called only when that part was not done.
    ar_add_amount(section, OI_AMOUNT, items, ADD_AMOUNT, context.line);
    ar_add_amount(section, OI_BALANCE, items, ADD_AMOUNT, context.line);
    ut_step_final_write();
    return ut_rec_access(SECTION_DATA, &context.open_item, items, REC_WRITE);
}

// The line's journal record: added unless the dead station added it; its keys put in.
int16_t finish_journal(PostingContext& context, const DeadStep& step) {
    ut_step_part(PART_JOURNAL);
    // A record number other than 0 means the journal record exists. There is no part_done test,
    // because renewing the keys of a finished record does no harm.
    const int32_t journal = step.record_written(PART_JOURNAL, ut_dict_file_number(context.files.journal));
    if (journal != 0) return ar_put_keys_afresh(journal, context.files.journal);
    // The journal record takes the document's dates from the item's buffer, which the parts run
    // before this one may have changed.
    const int16_t reread = read(context.open_item, context.files.open_item);
    return reread != 0 ? reread : ar_write_journal(context, 0);
}

// The mirror of ar_invoice_step_inputs: integers big-endian, doubles little-endian. Fields that
// are not among the inputs, such as the tax slots and document totals, keep their defaults, so the
// finishing must not rely on them.
bool context_from(const DeadStep& step, PostingContext& context) {
    const uint8_t* in = step.inputs.data();
    if (step.inputs.size() < IN_ITEM) return false;
    if (!ar_get_step_files(step, in + IN_FILES, &context.files)) return false;
    context.mode = in[IN_MODE];
    context.line_type = in[IN_LINE_TYPE];
    context.tax_code = in[IN_TAX_CODE];
    context.detail_code = in[IN_DETAIL_CODE];
    context.year_choice = static_cast<char>(in[IN_YEAR_CHOICE]);
    context.class_number = tmar::get_be16s(in + IN_CLASS);
    context.salesperson = tmar::get_be16s(in + IN_SALESPERSON);
    context.line_number = tmar::get_be16s(in + IN_LINE_NUMBER);
    context.line.amount_decimals = tmar::get_be16s(in + IN_AMOUNT_DECIMALS);
    context.line.secondary_decimals = tmar::get_be16s(in + IN_SECONDARY_DECIMALS);
    context.customer = tmar::get_be32s(in + IN_CUSTOMER);
    context.open_item = tmar::get_be32s(in + IN_OPEN_ITEM);
    context.line.amount = tmar::get_le_double(in + IN_AMOUNT);
    context.line.secondary = tmar::get_le_double(in + IN_SECONDARY);
    std::memcpy(context.reference, in + IN_REFERENCE, sizeof context.reference);
    // Ends the string even if the stored bytes hold no terminator.
    context.reference[sizeof context.reference - 1] = '\0';
    return true;
}

}  // namespace

// Returns the length used: 56 plus the item, so a record of 100 bytes gives 156 if the room
// allows. It must run before the line is posted, while the open-item buffer still holds the item
// as it will be added.
uint16_t ar_invoice_step_inputs(const PostingContext& context, uint8_t* bytes) {
    std::memset(bytes, 0, IN_ITEM);
    bytes[IN_MODE] = context.mode;
    bytes[IN_LINE_TYPE] = context.line_type;
    bytes[IN_TAX_CODE] = context.tax_code;
    bytes[IN_DETAIL_CODE] = context.detail_code;
    bytes[IN_YEAR_CHOICE] = static_cast<uint8_t>(context.year_choice);
    tmar::put_be16s(bytes + IN_CLASS, context.class_number);
    tmar::put_be16s(bytes + IN_SALESPERSON, context.salesperson);
    tmar::put_be16s(bytes + IN_LINE_NUMBER, context.line_number);
    tmar::put_be16s(bytes + IN_AMOUNT_DECIMALS, context.line.amount_decimals);
    tmar::put_be16s(bytes + IN_SECONDARY_DECIMALS, context.line.secondary_decimals);
    tmar::put_be32s(bytes + IN_CUSTOMER, context.customer);
    // On a first line the context's item number is not yet this document's, so 0 is stored and the
    // finisher looks for the item among the records the step wrote.
    tmar::put_be32s(bytes + IN_OPEN_ITEM, starts_document(context) ? 0 : context.open_item);
    tmar::put_le_double(bytes + IN_AMOUNT, context.line.amount);
    tmar::put_le_double(bytes + IN_SECONDARY, context.line.secondary);
    ar_put_step_files(bytes + IN_FILES, context.files);
    std::memcpy(bytes + IN_REFERENCE, context.reference, sizeof context.reference);
    const FileHandleRow* row = ut_dict_row(context.files.open_item);
    const uint8_t* item = ut_dict_record_buffer(context.files.open_item);
    const uint16_t length = row == nullptr || item == nullptr ? 0 : std::min<uint16_t>(row->record_length, IN_ITEM_MAX);
    tmar::put_be16(bytes + IN_ITEM_LENGTH, length);
    if (length > 0) std::memcpy(bytes + IN_ITEM, item, length);
    return static_cast<uint16_t>(IN_ITEM + length);
}

// Goes through the parts in posting order and stops at the first failing operation. True means
// nothing is left to do; false means the inputs could not be used or an operation failed.
bool ar_finish_invoice_line(const DeadStep& step) {
    PostingContext context;
    if (!context_from(step, context)) return false;
    const uint8_t items = ut_dict_file_number(context.files.open_item);
    int16_t result = 0;
    if (starts_document(context)) {
        const int32_t item = step.record_written(PART_OPEN_ITEM, items);
        // Three cases: the part is complete and only the item's number is needed; the item was
        // added but perhaps not linked; or it was never added and is created from the saved
        // buffer.
        if (step.part_done(PART_OPEN_ITEM)) {
            context.open_item = item;
        } else if (item != 0) {
            context.open_item = item;
            ut_step_part(PART_OPEN_ITEM);
            result = ar_finish_item_link(context, item);
        } else {
            const uint16_t length = tmar::get_be16(step.inputs.data() + IN_ITEM_LENGTH);
            if (uint8_t* buffer = ut_dict_record_buffer(context.files.open_item)) std::memcpy(buffer, step.inputs.data() + IN_ITEM, length);
            result = ar_create_open_item(context, service_document(context) ? uint8_t{KIND_SERVICE_CHARGE} : context.mode);
        }
    }
    if (result == 0 && context.open_item == 0) return true;  // nothing of the document was added
    if (result == 0 && !step.part_done(PART_TRANSACTION)) {
        const int32_t transaction = step.record_written(PART_TRANSACTION, ut_dict_file_number(context.files.transaction));
        // A transaction already added is only completed; adding it again would post the line
        // twice.
        result = transaction != 0 ? finish_transaction(context, transaction) : ar_add_item_transaction(context);
    }
    // The customer's last activity and the journal take the document's dates from its item.
    if (result == 0) result = read(context.open_item, context.files.open_item);
    // Tax lines get no journal record of their own: their sums are journalled when the tax slots
    // are flushed.
    const bool journalled = context.line_type != LINE_TAX;
    // For a service-charge document the journal comes before the totals, so a failing journal
    // leaves them untouched. For other documents it comes last.
    if (result == 0 && service_document(context)) result = finish_journal(context, step);
    // A finished part is skipped here and in the next step, since repeating it would add the line
    // to the totals a second time.
    if (result == 0 && !step.part_done(PART_CUSTOMER)) result = ar_update_customer_totals(context);
    if (result == 0 && !step.part_done(PART_TOTAL)) result = ar_update_open_item_total(context);
    if (result == 0 && journalled && !service_document(context)) result = finish_journal(context, step);
    return result == 0;
}

void ar_register_step_finishers() { ut_step_register(STEP_INVOICE_LINE, ar_finish_invoice_line); }
