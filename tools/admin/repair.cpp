/*
 * Mends a company's data files from the records themselves: header counts, chains of items and
 * transactions, and the balances and total that follow from them. A repair first collects Change
 * objects, each with a line of text and a function that makes the change, while the files stay as
 * they are. The old records and the lines are then written to a dump and a log, and only after
 * both are on file are the changes made, in the order collected. Stations must be signed off and
 * their unfinished steps recovered before any of this starts.
 */
#include "admin/repair.h"

#include "admin/recover.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "admin/check.h"
#include "admin/repair_chains.h"
#include "admin/company_files.h"
#include "admin/recover.h"
#include "admin/source_reader.h"
#include "admin/verify_data.h"
#include "data/field.h"
#include "data/record.h"
#include "platform/station_sign_on.h"
#include "receivables/receivables.h"
#include "sys/service.h"

namespace admin {

namespace fs = std::filesystem;

namespace {

std::string amount_text(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

bool same_amount(double a, double b) { return std::fabs(a - b) < 0.005; }

// Record 0 selects the control section, any other number a data record. A record that cannot be
// accessed gives 0. The number is passed by value, so the access works on a copy and not on the
// caller's variable.
double read_double(int16_t handle, int32_t record, uint16_t field) {
    const int16_t section = record == 0 ? SECTION_CONTROL : SECTION_DATA;
    double value = 0;
    if (ut_rec_access(section, &record, handle, REC_READ_WAIT) == 0) ut_fld_get(section, field, &value, handle);
    return value;
}

// Reads the data section only, so unlike read_double it is not for record 0.
uint8_t read_byte(int16_t handle, int32_t record, uint16_t field) {
    uint8_t value = 0;
    if (ut_rec_access(SECTION_DATA, &record, handle, REC_READ_WAIT) == 0) ut_fld_get(SECTION_DATA, field, &value, handle);
    return value;
}

// Prepares the change without making it. The line is composed now from the old and new amounts,
// while the function keeps copies of the handle, record, field and new value and runs later; the
// company's files must still be open then.
Change amount_change(const RepairFile& file, int32_t record, uint16_t field, const char* what, double old_value,
                     double new_value) {
    const std::string line = file.name + " record " + std::to_string(record) + ": " + what + " " +
                             amount_text(old_value) + " -> " + amount_text(new_value);
    const int16_t handle = file.handle;
    return {line, file.number, record, [=] {
                const int16_t section = record == 0 ? SECTION_CONTROL : SECTION_DATA;
                int32_t number = record;
                // The record is read again just before the write, so that earlier changes to other
                // fields of it, such as a chain link mended before the balance, are kept.
                if (ut_rec_access(section, &number, handle, REC_READ_WAIT) != 0) return false;
                return ut_fld_put(section, field, &new_value, handle) == 0 &&
                       ut_rec_access(section, &number, handle, REC_WRITE) == 0;
            }};
}

// Compares the two counts in the header with a fresh count of the file and adds one change when
// either differs. A file or header that cannot be read adds none.
void header_changes(const std::string& file, uint8_t number, const std::string& path, int16_t handle,
                    int32_t record_length, std::vector<Change>& changes) {
    const data_files::DataFileCheck found = data_files::verify_data_file(path, record_length);
    FileHeader header{};
    if (!found.readable || ut_rec_read_header(&header, handle) != 0) return;
    if (header.in_use == found.records_in_use && header.highest_used == found.highest_in_use) return;
    const std::string line = file + " record 0: records in use " + std::to_string(header.in_use) + " -> " +
                             std::to_string(found.records_in_use) + ", highest in use " +
                             std::to_string(header.highest_used) + " -> " + std::to_string(found.highest_in_use);
    changes.push_back({line, number, 0, [=] {
                           FileHeader counted{};
                           if (ut_rec_lock_wait(0, handle) != 0) return false;
                           if (ut_rec_read_header_held(&counted, handle) != 0) {
                               ut_rec_unlock(0, handle);
                               return false;
                           }
                           // Only the two counts are replaced in a header read again under its
                           // lock; its other fields go back as they stand.
                           counted.in_use = found.records_in_use;
                           counted.highest_used = found.highest_in_use;
                           return ut_rec_write_header(&counted, handle) == 0;
                       }});
}

// The chains first: the balances follow the items and transactions, not the links.
void book_changes(const std::string& application, const std::string& code, const CompanyFiles& files,
                  const std::map<uint8_t, std::vector<int32_t>>& in_use, std::vector<Change>& changes) {
    // The lookup throws for a file without an entry in in_use, so the caller checks that all three
    // files have one.
    const auto repair_file = [&](uint8_t number) {
        return RepairFile{company_file_name(application, code, number), number, files.handle(number), &in_use.at(number)};
    };
    const RepairFile customer_file = repair_file(CUSTOMER_FILE);
    const RepairFile item_file = repair_file(OPEN_ITEM_FILE);
    const RepairFile transaction_file = repair_file(ITEM_TRANSACTION_FILE);
    const int16_t customers = customer_file.handle;
    const int16_t items = item_file.handle;
    const int16_t transactions = transaction_file.handle;
    if (customers < 0 || items < 0 || transactions < 0) return;
    chain_changes(customer_file, item_file,
                  {CU_FIRST_ITEM, CU_LAST_ITEM, "first item", "last item", OI_CUSTOMER, OI_DATE}, changes);
    chain_changes(item_file, transaction_file,
                  {OI_FIRST_TRANSACTION, OI_LAST_TRANSACTION, "first transaction", "last transaction", IT_OPEN_ITEM, 0},
                  changes);
    // Sums the transactions by the open item they name. An item without transactions gets 0 from
    // the map. Transactions of 100.00 and -40.00 give their item 60.00, and a stored balance of
    // 100.00 is then changed to that.
    std::map<int32_t, double> item_sums;
    for (int32_t t : in_use.at(ITEM_TRANSACTION_FILE))
        item_sums[read_long(transactions, t, IT_OPEN_ITEM)] += read_double(transactions, t, IT_AMOUNT);
    std::map<int32_t, double> customer_sums;
    for (int32_t i : in_use.at(OPEN_ITEM_FILE)) {
        const double balance = read_double(items, i, OI_BALANCE);
        if (!same_amount(balance, item_sums[i]))
            changes.push_back(amount_change(item_file, i, OI_BALANCE, "balance", balance, item_sums[i]));
        const uint8_t kind = read_byte(items, i, OI_KIND);
        const int32_t customer = read_long(items, i, OI_CUSTOMER);
        // The customer's sum takes the recomputed item sum rather than the stored balance, so a
        // wrong item balance is not carried on. A debit item of 60.00 and a payment of 25.00 leave
        // the customer 35.00; an item of neither kind adds nothing.
        if (is_debit_kind(kind)) customer_sums[customer] += item_sums[i];
        if (is_payment_kind(kind)) customer_sums[customer] -= item_sums[i];
    }
    double total = 0;
    for (int32_t c : in_use.at(CUSTOMER_FILE)) {
        const double balance = read_double(customers, c, CU_BALANCE);
        // The total also builds on the recomputed sums, not on the stored customer balances, so
        // all three levels agree after one repair.
        total += customer_sums[c];
        if (!same_amount(balance, customer_sums[c]))
            changes.push_back(amount_change(customer_file, c, CU_BALANCE, "balance", balance, customer_sums[c]));
    }
    const double open_item_total = read_double(items, 0, OH_OPEN_ITEM_TOTAL);
    if (!same_amount(open_item_total, total))
        changes.push_back(amount_change(item_file, 0, OH_OPEN_ITEM_TOTAL, "open-item total", open_item_total, total));
}

void repair_company(const std::string& folder, const std::string& application, const std::string& code,
                    std::vector<std::string>& made) {
    // Taken whole before the company's files are opened: opening them moves the tool into
    // the installation's directory, where a name relative to the one it was given in leads
    // nowhere.
    const fs::path root = fs::absolute(folder);
    const DictionarySource dictionary = read_dictionary((root / company_file_name(application, code, "FR")).string());
    // Files that are not there are left out of both collections. Index files are opened but get no
    // entry in in_use, which therefore tells which data files can be repaired.
    std::vector<uint8_t> numbers;
    std::map<uint8_t, std::vector<int32_t>> in_use;
    for (const FileSource& file : dictionary.files) {
        const std::string name = company_file_name(application, code, file.number);
        if (!fs::exists(root / name)) continue;
        numbers.push_back(file.number);
        if (file.is_index()) continue;
        const data_files::DataFileCheck check = data_files::verify_data_file((root / name).string(), file.record_length);
        // Records in use that the capacity leaves out (a damaged capacity, below 0 or too
        // small) would count as gone: their chains cut and their balances taken out of the
        // totals. What repair cannot see it does not mend.
        if (check.in_use_beyond_capacity > 0)
            throw SourceError(name + ": its header gives a capacity of " + std::to_string(check.header.capacity) +
                              " records, but " + std::to_string(check.in_use_beyond_capacity) +
                              " records beyond it are in use; nothing was repaired");
        in_use[file.number] = check.in_use;
    }
    // Opened only once every data file has passed the capacity check, and kept open to the end of
    // the function because the collected changes hold its handles.
    CompanyFiles files(folder, application, code, numbers, 0);
    std::vector<Change> changes;
    for (const FileSource& file : dictionary.files) {
        if (file.is_index() || !in_use.count(file.number)) continue;
        const std::string name = company_file_name(application, code, file.number);
        header_changes(name, file.number, (root / name).string(), files.handle(file.number), file.record_length,
                       changes);
    }
    if (application == "TMAR" && in_use.count(CUSTOMER_FILE) && in_use.count(OPEN_ITEM_FILE) &&
        in_use.count(ITEM_TRANSACTION_FILE))
        book_changes(application, code, files, in_use, changes);
    if (changes.empty()) return;
    // What is replaced is on file before anything is changed: the changes in the log, the
    // records they change as they stand in the dump, in the form tmar-admin build reads.
    std::map<uint8_t, std::set<int32_t>> changed;
    // The set brings several changes of one record together, so the record is dumped once, in
    // ascending order within its file.
    for (const Change& change : changes) changed[change.file].insert(change.record);
    // Opened for appending, as the log is, so the records of earlier repairs stay on file.
    std::ofstream dump(root / "TMARREPR.DMP", std::ios::app);
    for (const auto& [number, records] : changed) {
        const FileSource* file = dictionary.file(number);
        dump << "# " << company_file_name(application, code, number) << " before the repair\n"
             << dump_records(*file, files.handle(number), records);
    }
    // Closed before the test, so that a failure while the last buffered text is written out also
    // stops the repair.
    dump.close();
    if (!dump) throw SourceError(folder + ": TMARREPR.DMP cannot be written; nothing was changed");
    std::ofstream log(root / "TMARREPR.LOG", std::ios::app);
    for (const Change& change : changes) log << change.line << "\n";
    log.close();
    if (!log) throw SourceError(folder + ": TMARREPR.LOG cannot be written; nothing was changed");
    for (const Change& change : changes) {
        // A change that cannot be made (a record that no longer reads, a field the dictionary
        // does not know) stops the repair rather than be printed as made.
        if (!change.make())
            throw SourceError(folder + ": " + change.line + ": could not be made, and the repair stopped there " +
                              "(TMARREPR.LOG lists its changes in order, TMARREPR.DMP the records as they were)");
        // Reported only after the change has succeeded, whereas the log already lists the whole
        // plan.
        made.push_back(change.line);
    }
}

}  // namespace

std::vector<std::string> repair_installation(const std::string& folder) {
    const fs::path configuration = fs::path(folder) / "UTCONFIG.DAT";
    // The sign-on check comes first, ahead of the recovery, which itself changes files. It applies
    // only where the configuration file exists.
    if (fs::exists(configuration) && !dos::signed_on_stations(configuration.string().c_str()).empty())
        throw SourceError(folder + ": stations are signed on (see tmar-admin stations); repair needs them all signed off");
    // A killed station's step is finished first: totals mended from the records before it would
    // count the step's rest twice once a station finished it.
    const RecoveryDone recovered = recover_installation(folder);
    if (recovered.left > 0)
        throw SourceError(folder + ": " + std::to_string(recovered.left) +
                          " posting step(s) of killed stations cannot be finished here (tmar-admin recover says which); nothing was repaired");
    std::vector<std::string> made;
    // Each company is examined, logged and changed before the next one is opened.
    for (const auto& [application, code] : companies_in(folder)) repair_company(folder, application, code, made);
    return made;
}

}  // namespace admin
