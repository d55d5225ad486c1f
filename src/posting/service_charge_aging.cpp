// Aging a customer for the service-charge run: the customer's open items are netted in the
// station's work file, one 26-byte record an item, in four passes. Payments on invoice take
// their amount off the debits of their reference; what is left of them, of payments on
// account and of debits paid beyond their amount makes a credit pool, which then pays the
// oldest debits first. What stays of each item is reported with its due date.
#include <cstring>

#include "base/number.h"
#include "data/field.h"
#include "data/record.h"
#include "data/work_file.h"
#include "platform/bytes.h"
#include "posting/service_charge.h"
#include "sys/date.h"
#include "sys/service.h"

namespace {

// The aging work record.
constexpr int16_t AGE_RECORD_SIZE = 26;
constexpr int AGE_AMOUNT = 0;      // 8: the item's balance, then what is left of it
constexpr int AGE_DUE_DATE = 8;    // 4: day number
constexpr int AGE_ITEM = 12;       // 4: the item's record number
constexpr int AGE_KIND = 16;       // 1
constexpr int AGE_REFERENCE = 17;  // 9: the reference and its terminator
constexpr int AGE_REFERENCE_SIZE = 9;

struct AgeRecord {
    double amount = 0;
    int32_t due_date = 0;
    int32_t item = 0;
    uint8_t kind = 0;
    char reference[AGE_REFERENCE_SIZE] = "";
};

void to_bytes(const AgeRecord& r, uint8_t* bytes) {
    tmar::put_le_double(bytes + AGE_AMOUNT, r.amount);
    tmar::put_be32s(bytes + AGE_DUE_DATE, r.due_date);
    tmar::put_be32s(bytes + AGE_ITEM, r.item);
    bytes[AGE_KIND] = r.kind;
    std::memcpy(bytes + AGE_REFERENCE, r.reference, AGE_REFERENCE_SIZE);
}

AgeRecord from_bytes(const uint8_t* bytes) {
    AgeRecord r;
    r.amount = tmar::get_le_double(bytes + AGE_AMOUNT);
    r.due_date = tmar::get_be32s(bytes + AGE_DUE_DATE);
    r.item = tmar::get_be32s(bytes + AGE_ITEM);
    r.kind = bytes[AGE_KIND];
    std::memcpy(r.reference, bytes + AGE_REFERENCE, AGE_REFERENCE_SIZE);
    r.reference[AGE_REFERENCE_SIZE - 1] = '\0';
    return r;
}

// The work file of one aging: records 1 to count, record 0 left blank. It is this station's
// own and no station ever locks a part of it, so its transfers leave out the check for other
// stations' locks.
struct WorkFile {
    int16_t handle = -1;
    int32_t count = 0;
    int16_t failure = 0;  // the first failed transfer; the aging reports nothing then

    bool read(int32_t record, AgeRecord& r) {
        uint8_t bytes[AGE_RECORD_SIZE];
        const int16_t result = ut_service(SVC_READ, {.buffer = bytes, .record = record, .length = AGE_RECORD_SIZE, .handle = handle, .unchecked = true});
        if (result != SR_OK) {
            if (failure == 0) failure = result;
            return false;
        }
        r = from_bytes(bytes);
        return true;
    }
    void write(int32_t record, const AgeRecord& r) {
        uint8_t bytes[AGE_RECORD_SIZE];
        to_bytes(r, bytes);
        const int16_t result = ut_service(
            SVC_WRITE, {.buffer = bytes, .record = record, .length = AGE_RECORD_SIZE, .handle = handle, .unchecked = true});
        if (result != SR_OK && failure == 0) failure = result;
    }
};

constexpr bool is_debit(uint8_t kind, uint8_t debit_limit) { return kind < debit_limit || kind == KIND_BUDGET; }

// Pass 1: the customer's items in chain order. Deposits are left out; payments on account
// only feed the credit pool. 0, or the failure of a record read (reported).
int16_t write_items(WorkFile& work, int16_t customers, int16_t items, int32_t customer, uint16_t due_field, double& pool) {
    int32_t record = customer;
    int16_t result = ut_rec_access(SECTION_DATA, &record, customers, REC_READ_WAIT);
    if (result != 0) return ut_rec_error(result, customers);
    int32_t item = 0;
    ut_fld_get(SECTION_DATA, CU_FIRST_ITEM, &item, customers);
    // Record 0 is held while the header is read: a station adding a record holds it too, and
    // a read of a held record would fail rather than wait.
    FileHeader header{};
    {
        RecordLock lock(0, items);
        if (lock.result() != 0) return ut_rec_error(lock.result(), items);
        result = ut_rec_read_header(&header, items);
    }
    if (result != 0) return result;
    // A chain can hold no more members than the file has records: a longer walk is a loop.
    for (int32_t steps = 0; item > 0 && steps < header.capacity && work.failure == 0; ++steps) {
        record = item;
        result = ut_rec_access(SECTION_DATA, &record, items, REC_READ_WAIT);
        if (result != 0) return ut_rec_error(result, items);
        AgeRecord r;
        r.item = item;
        ut_fld_get(SECTION_DATA, OI_KIND, &r.kind, items);
        ut_fld_get(SECTION_DATA, OI_BALANCE, &r.amount, items);
        ut_fld_get(SECTION_DATA, due_field, &r.due_date, items);
        ut_fld_get(SECTION_DATA, OI_REFERENCE, r.reference, items);
        ut_fld_get(SECTION_DATA, CHAIN_NEXT, &item, items);
        if (r.kind == KIND_DEPOSIT_ACCOUNT || r.kind == KIND_DEPOSIT_INVOICE) continue;
        if (r.kind == KIND_PAYMENT_ACCOUNT) {
            pool += r.amount;
            continue;
        }
        work.write(++work.count, r);
    }
    return 0;
}

// Pass 2: payments on invoice, and debits paid beyond their amount, against the debits of
// their reference. What a payment keeps joins the pool; an overpaid invoice keeps its credit.
void net_references(WorkFile& work, uint8_t debit_limit, double& pool) {
    for (int32_t x = 1; x <= work.count; ++x) {
        AgeRecord credit;
        if (!work.read(x, credit)) return;
        const bool overpaid = (credit.kind == KIND_INVOICE || credit.kind == KIND_RETURNED_CHECK) && credit.amount < 0;
        if (credit.kind != KIND_PAYMENT_INVOICE && !overpaid) continue;
        if (overpaid) credit.amount = -credit.amount;
        for (int32_t y = 1; y <= work.count && credit.amount > 0; ++y) {
            AgeRecord debit;
            if (!work.read(y, debit)) return;
            if (debit.amount <= 0 || std::strcmp(debit.reference, credit.reference) != 0 || !is_debit(debit.kind, debit_limit))
                continue;
            const double taken = debit.amount < credit.amount ? debit.amount : credit.amount;
            debit.amount -= taken;
            credit.amount -= taken;
            work.write(y, debit);
        }
        if (credit.amount > 0 && credit.kind != KIND_INVOICE) {
            pool += credit.amount;
            credit.amount = 0;
        }
        if (credit.kind == KIND_INVOICE) credit.amount = -credit.amount;
        work.write(x, credit);
    }
}

// Pass 3: the pool pays the debits in chain order, the oldest first.
void spend_pool(WorkFile& work, double& pool) {
    for (int32_t y = 1; y <= work.count && pool > 0; ++y) {
        AgeRecord debit;
        if (!work.read(y, debit)) return;
        if (!is_debit(debit.kind, KIND_DEPOSIT_ACCOUNT) || debit.amount <= 0) continue;
        const double taken = debit.amount < pool ? debit.amount : pool;
        debit.amount -= taken;
        pool -= taken;
        work.write(y, debit);
    }
}

}  // namespace

int16_t ar_age_customer(int16_t customers, int16_t items, int32_t customer, uint16_t due_field, AgingReport report,
                        void* context) {
    const uint8_t debit_limit = customer < 0 ? KIND_SERVICE_CHARGE : KIND_DEPOSIT_ACCOUNT;
    if (customer < 0) customer = -customer;
    WorkFile work;
    const uint8_t blank[AGE_RECORD_SIZE] = {};
    if (ut_work_create(blank, AGE_RECORD_SIZE, &work.handle) != 0) return -1;
    double pool = 0;
    const int16_t walked = write_items(work, customers, items, customer, due_field, pool);
    if (walked == 0 && work.failure == 0) net_references(work, debit_limit, pool);
    if (walked == 0 && work.failure == 0) spend_pool(work, pool);

    // Pass 4: what is left, each amount with its own due date.
    for (int32_t x = 1; x <= work.count && walked == 0 && work.failure == 0; ++x) {
        AgeRecord r;
        if (!work.read(x, r)) break;
        if (r.kind >= debit_limit && r.kind <= KIND_DEPOSIT_INVOICE) continue;
        const double amount = is_debit(r.kind, KIND_DEPOSIT_ACCOUNT) ? r.amount : -r.amount;
        if (amount != 0) report(context, r.due_date, amount);
    }
    ut_service(SVC_CLOSE, {.handle = work.handle});
    ut_work_delete();
    if (work.failure != 0) ut_work_error(WORK_ERROR_WORK_FILE, work.failure);
    if (walked != 0 || work.failure != 0) return -1;
    report(context, DATE_LAST_DAY, -pool);
    return 0;
}

void ar_add_past_due(void* past_due, int32_t due_date, double amount) {
    auto& p = *static_cast<PastDue*>(past_due);
    if (due_date >= p.cutoff) return;
    p.amount += amount;
    ut_num_round(&p.amount, p.decimals, NUM_ROUND_NEAREST);
}
