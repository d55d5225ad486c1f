// ar_post_invoice_line and the record updates of one line, in the order they are made.
//
// Several stations post at once, to the same customers. Every record that more than one
// station may change is locked, read again and only then changed and written: the customer
// (its totals and its chain of items), the open item (its amounts and its transaction chain,
// while a neighbour's links may be changed by a station inserting another item of the same
// customer) and record 0 of the open-item file (its running total). A copy read before the
// lock would write back another station's update as if it had never been made.
#include "base/number.h"
#include "data/field.h"
#include "data/record.h"
#include "receivables/invoice_posting.h"
#include "receivables/invoice_step.h"
#include "sys/message_sink.h"
#include "sys/messages.h"

namespace {

constexpr int32_t HEADER_RECORD = 0;

bool is_service_charge_document(const PostingContext& context) {
    return context.line_type == LINE_SERVICE_CHARGE && context.line_number == 1;
}

bool is_discount(const PostingContext& context) { return context.line_type == LINE_DISCOUNT; }

// The section argument of ar_add_amount: negative when the line's amount is taken off.
int16_t signed_data_section(bool subtract) { return subtract ? -SECTION_DATA : SECTION_DATA; }

// Reads the record under its lock: the read's result, or the lock's, reported.
int16_t read_locked(const RecordLock& lock, int32_t record, int16_t section, int16_t handle) {
    if (lock.result() != 0) return ut_rec_error(lock.result(), handle);
    return ut_rec_access(section, &record, handle, REC_READ_WAIT);
}

int16_t write_record(int32_t record, int16_t section, int16_t handle) {
    return ut_rec_access(section, &record, handle, REC_WRITE);
}

int32_t get_long(uint16_t field, int16_t handle) {
    int32_t value = 0;
    ut_fld_get(SECTION_DATA, field, &value, handle);
    return value;
}

double get_double(uint16_t field, int16_t handle) {
    double value = 0;
    ut_fld_get(SECTION_DATA, field, &value, handle);
    return value;
}

void round_to(double& value, int16_t decimals) { ut_num_round(&value, decimals, NUM_ROUND_NEAREST); }

}  // namespace

int16_t ar_check_space(const PostingContext& context) {
    int32_t used_slots = 0;
    for (bool used : context.slot_used) used_slots += used ? 1 : 0;
    const bool service = is_service_charge_document(context);
    struct Need {
        int16_t handle;
        int32_t records;
    };
    const Need needs[] = {
        {context.files.open_item, service || context.line_number == 1 ? 1 : 0},
        {context.files.transaction, 1},
        {context.files.journal, service ? 1 : 1 + used_slots},
    };
    for (const Need& need : needs) {
        if (need.records == 0) continue;
        // A count only: the add counts again under the lock of record 0.
        int32_t free_records = 0;
        const int16_t counted = ut_rec_free_count(&free_records, need.handle, need.records);
        if (counted != 0) return counted;
        if (free_records < need.records) return ut_msg_show(LOC_CHARGE_SPACE, MSG_NO_ROOM, ut_dict_file_name(need.handle));
    }
    return 0;
}

// The chain's head and tail are the customer's, and another station may be linking an item of
// its own: the customer stays locked throughout. The open-item buffer is left holding another
// record.
int16_t ar_link_open_item(PostingContext& context, int32_t item, int32_t date, bool move) {
    const int16_t customers = context.files.customer;
    RecordLock lock(context.customer, customers);
    int16_t result = read_locked(lock, context.customer, SECTION_DATA, customers);
    if (result != 0) return result;
    ChainList list = ar_items_of(customers, context.files.open_item, item);
    if (move) result = ar_chain_remove(list);
    if (result == 0) {
        list.position = ar_chain_position_by_date(list, OI_DATE, date);
        result = list.position < 0 ? static_cast<int16_t>(-list.position) : ar_chain_insert(list, ChainVariant::LOCK_MEMBERS);
    }
    if (result != 0) return result;
    ut_fld_put(SECTION_DATA, CU_FIRST_ITEM, &list.head, customers);
    ut_fld_put(SECTION_DATA, CU_LAST_ITEM, &list.tail, customers);
    ut_step_final_write();
    return write_record(context.customer, SECTION_DATA, customers);
}

int16_t ar_create_open_item(PostingContext& context, uint8_t kind) {
    ut_step_part(PART_OPEN_ITEM);
    const int16_t items = context.files.open_item;
    const int32_t zero = 0;
    const double none = 0;
    ut_fld_put(SECTION_DATA, OI_CUSTOMER, &context.customer, items);
    ut_fld_put(SECTION_DATA, OI_AMOUNT, &none, items);
    ut_fld_put(SECTION_DATA, OI_BALANCE, &none, items);
    ut_fld_put(SECTION_DATA, OI_FIRST_TRANSACTION, &zero, items);
    ut_fld_put(SECTION_DATA, OI_LAST_TRANSACTION, &zero, items);
    ut_fld_put(SECTION_DATA, CHAIN_NEXT, &zero, items);
    ut_fld_put(SECTION_DATA, CHAIN_PREVIOUS, &zero, items);
    ut_fld_put(SECTION_DATA, OI_KIND, &kind, items);
    const int32_t date = get_long(OI_DATE, items);
    int32_t item = 0;
    const int16_t added = ut_rec_access(SECTION_DATA, &item, items, REC_ADD);
    if (added != 0) return added;
    context.open_item = item;
    const int16_t linked = ar_link_open_item(context, item, date, false);
    const int16_t reread = ut_rec_access(SECTION_DATA, &item, items, REC_READ_WAIT);
    return linked != 0 ? linked : reread;
}

int16_t ar_move_open_item(PostingContext& context, int32_t date) {
    const int16_t items = context.files.open_item;
    int32_t item = context.open_item;
    int16_t result = ut_rec_access(SECTION_DATA, &item, items, REC_READ_WAIT);
    if (result != 0) return result;
    if (get_long(OI_DATE, items) == date) return 0;
    return ar_link_open_item(context, item, date, true);
}

int16_t ar_add_item_transaction(PostingContext& context) {
    ut_step_part(PART_TRANSACTION);
    const int16_t transactions = context.files.transaction;
    const int16_t items = context.files.open_item;
    const bool service = context.line_type == LINE_SERVICE_CHARGE;
    const double amount = is_discount(context) ? -context.line.amount : context.line.amount;
    const uint8_t stored_type = service ? uint8_t{LINE_MERCHANDISE} : context.line_type;
    ut_fld_clear_section(SECTION_DATA, transactions);
    ut_fld_put(SECTION_DATA, IT_OPEN_ITEM, &context.open_item, transactions);
    ut_fld_put(SECTION_DATA, IT_CLASS, &context.class_number, transactions);
    ut_fld_put(SECTION_DATA, IT_SALESPERSON, &context.salesperson, transactions);
    ut_fld_put(SECTION_DATA, IT_DETAIL_CODE, &context.detail_code, transactions);
    ut_fld_put(SECTION_DATA, IT_SECONDARY_AMOUNT, &context.line.secondary, transactions);
    ut_fld_put(SECTION_DATA, IT_AMOUNT, &amount, transactions);
    ut_fld_put(SECTION_DATA, IT_LINE_TYPE, &stored_type, transactions);
    ut_fld_put(SECTION_DATA, IT_CODE, &context.tax_code, transactions);
    // The transaction goes in at the end of the item's chain as the item in the buffer (read at
    // the end of the line before, or just added) names it: the add writes its links too, and
    // they are checked against the item read again under its lock.
    const ChainList expected = ar_transactions_of(items, transactions, 0);
    ar_chain_put_end_links(expected);
    int32_t transaction = 0;
    int16_t result = ut_rec_access(SECTION_DATA, &transaction, transactions, REC_ADD);
    if (result != 0) return result;

    // The item's chain and amounts change together under the item's lock.
    RecordLock lock(context.open_item, items);
    result = read_locked(lock, context.open_item, SECTION_DATA, items);
    if (result != 0) return result;
    ChainList list = ar_transactions_of(items, transactions, transaction);
    result = ar_chain_append_added(list, expected.tail);
    if (result != 0) return result;
    ut_fld_put(SECTION_DATA, OI_FIRST_TRANSACTION, &list.head, items);
    ut_fld_put(SECTION_DATA, OI_LAST_TRANSACTION, &list.tail, items);
    const int16_t section = signed_data_section(is_discount(context));
    ar_add_amount(section, OI_AMOUNT, items, ADD_AMOUNT, context.line);
    ar_add_amount(section, OI_BALANCE, items, ADD_AMOUNT, context.line);
    ut_step_final_write();
    return write_record(context.open_item, SECTION_DATA, items);
}

int16_t ar_update_customer_totals(PostingContext& context) {
    ut_step_part(PART_CUSTOMER);
    const int16_t customers = context.files.customer;
    int32_t date = 0;
    ut_fld_get(SECTION_DATA, OI_DATE, &date, context.files.open_item);
    RecordLock lock(context.customer, customers);
    const int16_t result = read_locked(lock, context.customer, SECTION_DATA, customers);
    if (result != 0) return result;
    const uint8_t type = context.line_type;
    auto add_pair = [&](uint16_t field, bool subtract) {
        const int16_t section = signed_data_section(subtract);
        ar_add_amount(section, field, customers, ADD_AMOUNT, context.line);
        ar_add_amount(section, static_cast<uint16_t>(field + CU_PAIR_OFFSET), customers, ADD_AMOUNT, context.line);
    };
    if (context.mode == MODE_POST_INVOICES) {
        ut_fld_put(SECTION_DATA, CU_LAST_ACTIVITY, &date, customers);
        if (is_merchandise_line(type)) add_pair(CU_MERCHANDISE, false);
        if (type >= LINE_TAXABLE_FREIGHT && type <= LINE_TAX) add_pair(CU_OTHER_CHARGES, false);
        if (type == LINE_DISCOUNT) add_pair(CU_DISCOUNTS, false);
        if (type == LINE_SERVICE_CHARGE) {
            add_pair(CU_OTHER_CHARGES, false);
            const uint16_t year = context.year_choice == YEAR_LAST ? CU_SERVICE_LAST_YEAR : CU_SERVICE_THIS_YEAR;
            ar_add_amount(SECTION_DATA, year, customers, ADD_AMOUNT, context.line);
        }
        if (type != LINE_TAX) {
            ar_add_amount(SECTION_DATA, CU_SECONDARY_TOTAL, customers, ADD_SECONDARY, context.line);
            ar_add_amount(SECTION_DATA, CU_SECONDARY_TOTAL_2, customers, ADD_SECONDARY, context.line);
        }
    } else {
        if (type == LINE_TAXABLE_MERCHANDISE || type == LINE_MERCHANDISE) add_pair(CU_RETURNED_1_2, true);
        if (type == LINE_TAXABLE_MERCHANDISE_3 || type == LINE_MERCHANDISE_4) add_pair(CU_RETURNED_3_4, true);
    }
    ar_add_amount(signed_data_section(is_discount(context)), CU_BALANCE, customers, ADD_AMOUNT, context.line);
    context.balance = get_double(CU_BALANCE, customers);
    ut_step_final_write();
    return write_record(context.customer, SECTION_DATA, customers);
}

int16_t ar_update_open_item_total(PostingContext& context) {
    ut_step_part(PART_TOTAL);
    const int16_t items = context.files.open_item;
    // The document's item, as the line just wrote it (or as read to finish a killed line), goes
    // back into the buffer that record 0 is read into.
    const KeptRecord item(items);
    int16_t result = 0;
    {
        RecordLock lock(HEADER_RECORD, items);
        result = read_locked(lock, HEADER_RECORD, SECTION_CONTROL, items);
        const int16_t section = is_discount(context) ? -SECTION_CONTROL : SECTION_CONTROL;
        if (result == 0) result = ar_add_amount(section, OH_OPEN_ITEM_TOTAL, items, ADD_AMOUNT, context.line);
        if (result == 0) {
            ut_step_final_write();
            result = write_record(HEADER_RECORD, SECTION_CONTROL, items);
        }
    }
    item.put_back();
    return result;
}

namespace {

// The line's writes as one step of the recovery log, from the first to the last.
class LineStep : StepScope {
public:
    explicit LineStep(const PostingContext& context) {
        ar_register_step_finishers();
        uint8_t inputs[STEP_INPUTS_SIZE];
        const uint16_t length = ar_invoice_step_inputs(context, inputs);
        ut_step_begin(context.files.customer, STEP_INVOICE_LINE, inputs, length);
    }
};

}  // namespace

int16_t ar_post_invoice_line(PostingContext& context) {
    int16_t result = ar_check_space(context);
    if (result != 0) {
        ar_flush_tax_slots(context);
        return result;
    }
    const LineStep step(context);
    const uint8_t type = context.line_type;
    const uint8_t previous_type = context.previous.type;
    // Every line is the line before the next; only a merchandise line gives a discount after
    // it its amount and codes.
    if (is_merchandise_line(type))
        context.previous = {type, context.line.amount, context.salesperson, context.detail_code};
    else
        context.previous.type = type;

    if (is_service_charge_document(context)) {
        result = ar_create_open_item(context, KIND_SERVICE_CHARGE);
        if (result == 0) result = ar_add_item_transaction(context);
        if (result != 0) return result;
        // The journal record is the transaction's copy for the registers: when it cannot be
        // added, the transaction stays, and so must the totals that follow it.
        const int16_t journalled = ar_write_journal(context, 0);
        result = ar_update_customer_totals(context);
        if (result == 0) result = ar_update_open_item_total(context);
        if (result == 0) result = journalled;
    } else {
        if (context.line_number == 1) result = ar_create_open_item(context, context.mode);
        if (result == 0) result = ar_add_item_transaction(context);
        if (result != 0) return result;
        result = ar_update_customer_totals(context);
        if (result == 0) result = ar_update_open_item_total(context);
        if (result != 0) return result;
        if (type == LINE_TAX) {
            const uint8_t code = context.tax_code;
            if (context.slot_used[code] && context.slots[code].class_number != context.class_number) {
                result = ar_flush_tax_slots(context);
                if (result != 0) return result;
            }
            context.taxable_subtotal = 0;
            context.tax_total += context.line.amount;
            context.slots[code].total += context.line.amount;
            round_to(context.slots[code].total, context.line.amount_decimals);
            context.slots[code].class_number = context.class_number;
            context.slot_used[code] = true;
        } else {
            result = ar_write_journal(context, 0);
            if (result != 0) return result;
        }
        if (is_taxable_line(type)) {
            context.document_taxable_total += context.line.amount;
            context.taxable_subtotal += context.line.amount;
        }
        if (type == LINE_DISCOUNT && (previous_type == LINE_TAXABLE_MERCHANDISE || previous_type == LINE_TAXABLE_MERCHANDISE_3)) {
            context.document_taxable_total -= context.line.amount;
            context.taxable_subtotal -= context.line.amount;
        }
    }
    if (result != 0) return result;

    context.document_total = get_double(OI_AMOUNT, context.files.open_item);
    round_to(context.tax_total, context.line.amount_decimals);
    round_to(context.document_taxable_total, context.line.amount_decimals);
    round_to(context.taxable_subtotal, context.line.amount_decimals);
    if (context.credit_limit > 0 && context.balance > context.credit_limit)
        ut_msg_show(LOC_CHARGE_CREDIT, MSG_ABOVE_CREDIT_LIMIT);
    ++context.line_number;
    return 0;
}
