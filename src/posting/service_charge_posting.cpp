// Posting one service charge: the Svc item, its transaction, its journal record, the
// open-item total and the customer's totals, in that order.
//
// Other stations post to the same customers at the same time. The customer is held while its
// chain of items takes the new one (its head and tail are the customer's, and the neighbours'
// links change under their own locks), and again while its totals change; record 0 of the
// open-item file is held while its running total changes. A copy read before the lock would
// write another station's update back as if it had never been made.
#include <cstring>

#include "base/number.h"
#include "data/field.h"
#include "data/record.h"
#include "menu/message.h"
#include "posting/record_update.h"
#include "platform/bytes.h"
#include "posting/service_charge.h"
#include "receivables/invoice_step.h"
#include "sys/messages.h"

namespace {

constexpr int32_t HEADER_RECORD = 0;

// The parts of one charge as a step of the recovery log, in their order.
constexpr uint8_t CHARGE_ITEM = 1;         // final: the customer, with the chain's head and tail
constexpr uint8_t CHARGE_TRANSACTION = 2;  // final: the item, naming its transaction
constexpr uint8_t CHARGE_JOURNAL = 3;      // no final write: finished idempotently
constexpr uint8_t CHARGE_TOTAL = 4;        // final: record 0 of the open-item file
constexpr uint8_t CHARGE_CUSTOMER = 5;     // final: the customer

// The inputs of the step.
constexpr size_t IN_CUSTOMER = 0;      // 4
constexpr size_t IN_CHARGE = 4;        // 8
constexpr size_t IN_POSTING_DATE = 12; // 4
constexpr size_t IN_CLASS = 16;        // 2
constexpr size_t IN_DECIMALS = 18;     // 2
constexpr size_t IN_FILES = 20;        // 4: file numbers of customer, open item, transaction, journal
constexpr size_t IN_SIZE = 24;

// The charge as the amount ar_add_amount adds to a total, rounded to the amount decimals.
PostingAmounts charge_amount(const ServiceChargeRun& run, double charge) {
    PostingAmounts amounts;
    amounts.amount = charge;
    amounts.amount_decimals = run.amount_decimals;
    return amounts;
}

// The new item, added and linked after the last item not dated after the posting date, under
// the customer's lock; the customer is written with the chain's new head and tail. The item
// is added with its own links already naming its neighbours, so that a station killed before
// the neighbours are written leaves the chain as it was. 0 or the first failure; *item
// receives the new item's number.
int16_t add_item(ServiceChargeRun& run, int32_t customer, double charge, int32_t* item) {
    ut_step_part(CHARGE_ITEM);
    const int16_t customers = run.files.customer;
    const int16_t items = run.files.open_item;
    const auto posting = static_cast<int32_t>(run.selection.posting_date);
    LockedRecord locked(customer, SECTION_DATA, customers);
    int16_t result = locked.result();
    if (result != 0) return result;
    ChainList list;
    list.head = ar_get_long(CU_FIRST_ITEM, customers);
    list.tail = ar_get_long(CU_LAST_ITEM, customers);
    list.handle = items;
    list.position = ar_chain_position_by_date(list, OI_DATE, posting);
    int32_t after = 0;
    if (list.position > 0) after = ar_get_long(CHAIN_NEXT, items);
    if (list.position == 0) after = list.head;
    if (list.position < 0) return static_cast<int16_t>(-list.position);
    const uint8_t kind = KIND_SERVICE_CHARGE;
    const int32_t zero = 0;
    ut_fld_clear_section(SECTION_DATA, items);
    ut_fld_put(SECTION_DATA, OI_CUSTOMER, &customer, items);
    ut_fld_put(SECTION_DATA, CHAIN_PREVIOUS, &list.position, items);
    ut_fld_put(SECTION_DATA, CHAIN_NEXT, &after, items);
    ut_fld_put(SECTION_DATA, OI_FIRST_TRANSACTION, &zero, items);
    ut_fld_put(SECTION_DATA, OI_LAST_TRANSACTION, &zero, items);
    ut_fld_put(SECTION_DATA, OI_REFERENCE, SERVICE_CHARGE_REFERENCE, items);
    ut_fld_put(SECTION_DATA, OI_DATE, &posting, items);
    ut_fld_put(SECTION_DATA, OI_DUE_DATE, &posting, items);
    ut_fld_put(SECTION_DATA, OI_KIND, &kind, items);
    ut_fld_put(SECTION_DATA, OI_AMOUNT, &charge, items);
    ut_fld_put(SECTION_DATA, OI_BALANCE, &charge, items);
    result = ar_chain_insert(list, ChainVariant::ADD_FIRST);
    if (result != 0) return result;
    *item = list.member;
    if (list.head == list.member && list.tail == list.member && (after != 0 || list.position != 0)) {
        // The chain named the new record itself, a link left behind by a record freed since:
        // the item is the only one, and its own links must not name anything.
        int32_t record = list.member;
        result = ut_rec_access(SECTION_DATA, &record, items, REC_READ_WAIT);
        ut_fld_put(SECTION_DATA, CHAIN_NEXT, &zero, items);
        ut_fld_put(SECTION_DATA, CHAIN_PREVIOUS, &zero, items);
        if (result == 0) result = ut_rec_access(SECTION_DATA, &record, items, REC_WRITE);
    }
    if (result != 0) return result;
    ut_fld_put(SECTION_DATA, CU_FIRST_ITEM, &list.head, customers);
    ut_fld_put(SECTION_DATA, CU_LAST_ITEM, &list.tail, customers);
    ut_step_final_write();
    return locked.write_and_release();
}

// The item's chain made of its one transaction, under the item's lock.
int16_t name_transaction(ServiceChargeRun& run, int32_t item, int32_t transaction) {
    LockedRecord locked(item, SECTION_DATA, run.files.open_item);
    if (locked.result() != 0) return locked.result();
    ut_fld_put(SECTION_DATA, OI_FIRST_TRANSACTION, &transaction, run.files.open_item);
    ut_fld_put(SECTION_DATA, OI_LAST_TRANSACTION, &transaction, run.files.open_item);
    ut_step_final_write();
    return locked.write_and_release();
}

// The item's one transaction, added and made the item's chain.
int16_t add_transaction(ServiceChargeRun& run, int32_t item, double charge) {
    ut_step_part(CHARGE_TRANSACTION);
    const int16_t transactions = run.files.transaction;
    const int32_t zero = 0;
    const uint8_t type = LINE_MERCHANDISE;
    ut_fld_clear_section(SECTION_DATA, transactions);
    ut_fld_put(SECTION_DATA, IT_OPEN_ITEM, &item, transactions);
    ut_fld_put(SECTION_DATA, CHAIN_NEXT, &zero, transactions);
    ut_fld_put(SECTION_DATA, CHAIN_PREVIOUS, &zero, transactions);
    ut_fld_put(SECTION_DATA, IT_CLASS, &run.selection.class_number, transactions);
    ut_fld_put(SECTION_DATA, IT_LINE_TYPE, &type, transactions);
    ut_fld_put(SECTION_DATA, IT_AMOUNT, &charge, transactions);
    ut_fld_put(SECTION_DATA, IT_SECONDARY_AMOUNT, &charge, transactions);
    int32_t transaction = 0;
    const int16_t result = ut_rec_access(SECTION_DATA, &transaction, transactions, REC_ADD);
    return result != 0 ? result : name_transaction(run, item, transaction);
}

int16_t add_journal(ServiceChargeRun& run, int32_t customer, double charge) {
    ut_step_part(CHARGE_JOURNAL);
    const int16_t journal = run.files.journal;
    const auto posting = static_cast<int32_t>(run.selection.posting_date);
    const uint8_t kind = KIND_SERVICE_CHARGE;
    const uint8_t type = LINE_MERCHANDISE;
    const uint8_t code = 2;
    ut_fld_clear_section(SECTION_DATA, journal);
    ut_fld_put(SECTION_DATA, JR_CUSTOMER, &customer, journal);
    ut_fld_put(SECTION_DATA, JR_DATE, &posting, journal);
    ut_fld_put(SECTION_DATA, JR_DISCOUNT_DATE, &posting, journal);
    ut_fld_put(SECTION_DATA, JR_DUE_DATE, &posting, journal);
    ut_fld_put(SECTION_DATA, JR_REFERENCE, SERVICE_CHARGE_REFERENCE, journal);
    ut_fld_put(SECTION_DATA, JR_KIND, &kind, journal);
    ut_fld_put(SECTION_DATA, JR_LINE_TYPE, &type, journal);
    ut_fld_put(SECTION_DATA, JR_CODE, &code, journal);
    ut_fld_put(SECTION_DATA, JR_AMOUNT, &charge, journal);
    ut_fld_put(SECTION_DATA, JR_CLASS, &run.selection.class_number, journal);
    int32_t record = 0;
    return ut_rec_access(SECTION_DATA, &record, journal, REC_ADD);
}

int16_t add_to_open_item_total(ServiceChargeRun& run, double charge) {
    ut_step_part(CHARGE_TOTAL);
    const int16_t items = run.files.open_item;
    LockedRecord header(HEADER_RECORD, SECTION_CONTROL, items);
    if (header.result() != 0) return header.result();
    ar_add_amount(SECTION_CONTROL, OH_OPEN_ITEM_TOTAL, items, ADD_AMOUNT, charge_amount(run, charge));
    ut_step_final_write();
    return header.write_and_release();
}

int16_t add_to_customer(ServiceChargeRun& run, int32_t customer, double charge) {
    ut_step_part(CHARGE_CUSTOMER);
    const int16_t customers = run.files.customer;
    LockedRecord locked(customer, SECTION_DATA, customers);
    if (locked.result() != 0) return locked.result();
    for (uint16_t field : {CU_BALANCE, CU_OTHER_CHARGES, static_cast<uint16_t>(CU_OTHER_CHARGES + CU_PAIR_OFFSET), CU_SERVICE_THIS_YEAR})
        ar_add_amount(SECTION_DATA, field, customers, ADD_AMOUNT, charge_amount(run, charge));
    ut_step_final_write();
    return locked.write_and_release();
}

// A charge that a killed station left half posted, finished as the charge would have gone on:
// an item or transaction it added is not added again (the item is linked where the chain
// lacks it, the transaction named by the item), a journal record it added gets its keys.
bool finish_charge(const DeadStep& step) {
    if (step.inputs.size() < IN_SIZE) return false;
    const uint8_t* in = step.inputs.data();
    ServiceChargeRun run;
    run.files.customer = step.handle_of(in[IN_FILES]);
    run.files.open_item = step.handle_of(in[IN_FILES + 1]);
    run.files.transaction = step.handle_of(in[IN_FILES + 2]);
    run.files.journal = step.handle_of(in[IN_FILES + 3]);
    if (run.files.customer < 0 || run.files.open_item < 0 || run.files.transaction < 0 || run.files.journal < 0) return false;
    const int32_t customer = tmar::get_be32s(in + IN_CUSTOMER);
    const double charge = tmar::get_le_double(in + IN_CHARGE);
    run.selection.posting_date = tmar::get_be32s(in + IN_POSTING_DATE);
    run.selection.class_number = tmar::get_be16s(in + IN_CLASS);
    run.amount_decimals = tmar::get_be16s(in + IN_DECIMALS);

    int16_t result = 0;
    int32_t item = step.record_written(CHARGE_ITEM, ut_dict_file_number(run.files.open_item));
    if (item == 0) {
        result = add_item(run, customer, charge, &item);
    } else if (!step.part_done(CHARGE_ITEM)) {
        ut_step_part(CHARGE_ITEM);
        PostingContext context;
        context.files.customer = run.files.customer;
        context.files.open_item = run.files.open_item;
        context.customer = customer;
        result = ar_finish_item_link(context, item);
    }
    if (result == 0 && !step.part_done(CHARGE_TRANSACTION)) {
        const int32_t transaction = step.record_written(CHARGE_TRANSACTION, ut_dict_file_number(run.files.transaction));
        if (transaction == 0) {
            result = add_transaction(run, item, charge);
        } else {
            ut_step_part(CHARGE_TRANSACTION);
            result = ar_put_keys_afresh(transaction, run.files.transaction);
            if (result == 0) result = name_transaction(run, item, transaction);
        }
    }
    if (result == 0) {
        const int32_t journal = step.record_written(CHARGE_JOURNAL, ut_dict_file_number(run.files.journal));
        ut_step_part(CHARGE_JOURNAL);
        result = journal != 0 ? ar_put_keys_afresh(journal, run.files.journal) : add_journal(run, customer, charge);
    }
    if (result == 0 && !step.part_done(CHARGE_TOTAL)) result = add_to_open_item_total(run, charge);
    if (result == 0 && !step.part_done(CHARGE_CUSTOMER)) result = add_to_customer(run, customer, charge);
    return result == 0;
}

// The charge's writes as one step of the recovery log.
class ChargeStep : StepScope {
public:
    ChargeStep(const ServiceChargeRun& run, int32_t customer, double charge) {
        ar_register_service_charge_finisher();
        uint8_t inputs[IN_SIZE] = {};
        tmar::put_be32s(inputs + IN_CUSTOMER, customer);
        tmar::put_le_double(inputs + IN_CHARGE, charge);
        tmar::put_be32s(inputs + IN_POSTING_DATE, static_cast<int32_t>(run.selection.posting_date));
        tmar::put_be16s(inputs + IN_CLASS, run.selection.class_number);
        tmar::put_be16s(inputs + IN_DECIMALS, run.amount_decimals);
        const int16_t files[] = {run.files.customer, run.files.open_item, run.files.transaction, run.files.journal};
        for (size_t i = 0; i < 4; ++i) inputs[IN_FILES + i] = ut_dict_file_number(files[i]);
        ut_step_begin(run.files.customer, STEP_SERVICE_CHARGE, inputs, IN_SIZE);
    }
};

}  // namespace

void ar_register_service_charge_finisher() { ut_step_register(STEP_SERVICE_CHARGE, finish_charge); }

int16_t ar_service_charge_space(const ServiceChargeRun& run) {
    for (int16_t handle : {run.files.open_item, run.files.transaction, run.files.journal}) {
        // A count only: the add counts again under the lock of record 0.
        int32_t free_records = 0;
        const int16_t counted = ut_rec_free_count(&free_records, handle, 1);
        if (counted != 0) return counted;
        if (free_records < 1) return ut_msg_show(LOC_SERVICE_CHARGE_SPACE, MSG_FILE_FULL, ut_dict_file_name(handle));
    }
    return 0;
}

int16_t ar_post_service_charge(ServiceChargeRun& run, int32_t customer, double charge) {
    const ChargeStep step(run, customer, charge);
    int32_t item = 0;
    int16_t result = add_item(run, customer, charge, &item);
    if (result != 0) return result;
    result = add_transaction(run, item, charge);
    if (result != 0) return result;
    // The journal record is the transaction's copy for the registers: when it cannot be
    // added, the item and its transaction stay, and so must the totals that follow them.
    const int16_t journalled = add_journal(run, customer, charge);
    result = add_to_open_item_total(run, charge);
    const int16_t customer_result = add_to_customer(run, customer, charge);
    if (result == 0) result = customer_result;
    return result != 0 ? result : journalled;
}
