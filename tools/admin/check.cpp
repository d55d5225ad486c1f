/*
 * Checks the files of each company whose dictionary lies in a directory and collects the findings
 * as lines of text, with problems kept apart from what could not be checked. The stages for one
 * company feed each other: a pass over each data file by path yields the record numbers in use,
 * the record layer then reads those records, and indexes, chains and balances are compared with
 * them. A file held exclusively ends a company's check after the first pass, since the later
 * stages need open handles. Chains and balances are checked for the application TMAR alone.
 */
#include "admin/check.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

#include "admin/company_files.h"
#include "admin/record_file.h"
#include "admin/session.h"
#include "admin/verify_data.h"
#include "admin/verify_index.h"
#include "data/auth.h"
#include "data/field.h"
#include "data/record.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "receivables/receivables.h"
#include "sys/service.h"

namespace admin {

namespace fs = std::filesystem;

// A company is known by its dictionary file (suffix FR) alone; its other files may be missing.
// Names are parsed in upper case, so a file stored in lower case is found too, and the sort makes
// the order of companies independent of the directory's.
std::vector<std::pair<std::string, std::string>> companies_in(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> companies;
    for (const auto& entry : fs::directory_iterator(folder)) {
        CompanyFileName parsed = parse_company_file_name(upper_case(entry.path().filename().string()));
        if (parsed.valid && parsed.suffix == "FR") companies.push_back({parsed.application, parsed.code});
    }
    std::sort(companies.begin(), companies.end());
    return companies;
}

namespace {

// The records in use of one open data file, read once, with their field values by data number.
struct Records {
    std::string file_name;
    int16_t handle = -1;
    std::vector<int32_t> numbers;
    // Keyed by record number, then by the field's data number. All numeric types are kept as
    // double, which holds a 32-bit record number exactly, so links can be cast back without loss.
    std::map<int32_t, std::map<uint16_t, double>> numeric;  // every numeric field of section 2
};

// Takes the field from the record last read on `handle`, so read_records must have accessed that
// record just before. A field that cannot be fetched, or one of a type not listed, counts as 0.
double numeric_value(const FieldSource& field, int16_t handle) {
    uint8_t value[16] = {};
    if (ut_fld_get(2, field.data_number, value, handle) != 0) return 0;
    switch (field.type) {
        case 'D':
        // Copied rather than cast, because a byte buffer need not be aligned for a double and may
        // not be read through a pointer to one.
        case 'F': { double d; std::memcpy(&d, value, sizeof d); return d; }
        case 'I': { int16_t i; std::memcpy(&i, value, sizeof i); return i; }
        case 'J':
        case 'L': { int32_t l; std::memcpy(&l, value, sizeof l); return l; }
        case 'Y': return value[0];
        default: return 0;
    }
}

Records read_records(const FileSource& file, int16_t handle, const std::vector<int32_t>& in_use, const std::string& name) {
    Records records{name, handle, in_use, {}};
    const SectionSource* section = file.section(2);
    for (int32_t r : in_use) {
        // ut_rec_access takes the number through a pointer, so it gets a copy and `r` stays good
        // as the key below.
        int32_t number = r;
        if (!section || ut_rec_access(2, &number, handle, REC_READ_WAIT) != 0) continue;
        for (const FieldSource& field : section->fields)
            if (std::string("DFIJLY").find(field.type) != std::string::npos)
                records.numeric[r][field.data_number] = numeric_value(field, handle);
    }
    return records;
}

// Sums of doubles drift in the last digits, so amounts are equal when they differ by less than
// half a hundredth: 10.00 and 10.004 match, 10.00 and 10.01 do not.
bool same_amount(double a, double b) { return std::fabs(a - b) < 0.005; }

// Every key each index should hold, from the records in use, against the keys it holds.
void check_index(const FileSource& index, const FileSource& data, const CompanyFiles& files, const std::vector<int32_t>& in_use,
                 const std::string& index_name, CompanyCheck& found) {
    std::vector<std::string>& problems = found.problems;
    int16_t index_handle = files.handle(index.number);
    int16_t data_handle = files.handle(data.number);
    // Keys are compared as whole byte strings, record number included, so two records with equal
    // key fields still give two different entries.
    std::set<std::vector<uint8_t>> held;
    IndexCheck check = ut_verify_index(index_handle, static_cast<int16_t>(index.record_length), [&](const uint8_t* key) {
        // An index key is its section 1 fields followed by four bytes of record number, hence the
        // + 4.
        held.insert(std::vector<uint8_t>(key, key + index.section(1)->length() + 4));
    });
    // This must return before the comparison: the keys were not gathered, and each record in use
    // would be reported as missing from the index.
    if (check.header_held) {
        found.not_checked.push_back(index_name + ": a station held its header for longer than " +
                                    std::to_string(LOCK_WAIT_LIMIT_MS / 1000) + " s; its keys were not checked");
        return;
    }
    for (const std::string& p : check.problems) problems.push_back(index_name + ": " + p);
    std::set<std::vector<uint8_t>> expected;
    for (int32_t r : in_use) {
        int32_t number = r;
        if (ut_rec_access(2, &number, data_handle, REC_READ_WAIT) != 0) continue;
        uint8_t key[KEY_MAX_LENGTH];
        int16_t length = 0;
        // The key is packed from the record just read on `data_handle`, so the access above has to
        // come first for each record.
        if (ut_fld_pack_key(key, r, data_handle, index_handle, &length) != 0) continue;
        expected.insert(std::vector<uint8_t>(key, key + length));
        if (!held.count(std::vector<uint8_t>(key, key + length)))
            problems.push_back(index_name + ": the key of record " + std::to_string(r) + " of file " + std::to_string(data.number) + " is missing");
    }
    // The loop above finds records without a key; this one finds the opposite, keys left behind by
    // records that were deleted or changed.
    for (const auto& key : held)
        if (!expected.count(key)) {
            // The record number is stored high byte first: a key ending in 00 00 01 2C belongs to
            // record 300. Each byte is widened to unsigned before the larger shifts, so that a
            // high byte of 128 or more does not overflow a signed int.
            uint32_t record = (uint32_t{key[key.size() - 4]} << 24) | (uint32_t{key[key.size() - 3]} << 16) |
                              (uint32_t{key[key.size() - 2]} << 8) | key[key.size() - 1];
            problems.push_back(index_name + ": holds a key of record " + std::to_string(record) + " that no record in use has");
        }
}

// A chain owned by each record of `owners` through (head, tail) over `members` through
// CHAIN_NEXT / CHAIN_PREVIOUS (tail 0: a chain linked forward only). Every member must be
// reached from its owner once; `owner_field` of a member, when not 0, must name its owner;
// `date_field`, when not 0, must not decrease along the chain. A member outside every chain is
// sound when `may_be_left_out` says so.
void check_chain(const Records& owners, uint16_t head, uint16_t tail, const Records& members, uint16_t owner_field,
                 uint16_t date_field, std::vector<std::string>& problems,
                 bool (*may_be_left_out)(const std::map<uint16_t, double>&) = nullptr) {
    // Member record to the owner whose chain reached it. It is shared by all owners, so it catches
    // two chains that run into each other as well as one that loops back on itself.
    std::map<int32_t, int32_t> reached_by;
    for (int32_t owner : owners.numbers) {
        const auto& o = owners.numeric.at(owner);
        // A head of 0 is an empty chain: the loop is skipped, `previous` stays 0, and the tail
        // link must then be 0 too. For a head of 3 with links 3 to 7 to 0, `previous` runs 0, 3,
        // 7, so record 7 must point back to 3 and the tail must be 7.
        int32_t previous = 0, current = static_cast<int32_t>(o.at(head)), steps = 0;
        double last_date = 0;
        std::string where = owners.file_name + " record " + std::to_string(owner);
        while (current != 0) {
            auto m = members.numeric.find(current);
            if (m == members.numeric.end()) {
                problems.push_back(where + ": its chain reaches " + members.file_name + " record " + std::to_string(current) + ", which is not in use");
                break;
            }
            // Tested before the member is entered in the map, so a loop ends at the first record
            // met twice.
            if (reached_by.count(current)) {
                problems.push_back(where + ": its chain reaches " + members.file_name + " record " + std::to_string(current) +
                                   ", already reached from record " + std::to_string(reached_by[current]));
                break;
            }
            reached_by[current] = owner;
            const auto& f = m->second;
            if (tail && static_cast<int32_t>(f.at(CHAIN_PREVIOUS)) != previous)
                problems.push_back(members.file_name + " record " + std::to_string(current) + ": its previous link is " +
                                   std::to_string(static_cast<int32_t>(f.at(CHAIN_PREVIOUS))) + ", not " + std::to_string(previous));
            if (owner_field && static_cast<int32_t>(f.at(owner_field)) != owner)
                problems.push_back(members.file_name + " record " + std::to_string(current) + ": names record " +
                                   std::to_string(static_cast<int32_t>(f.at(owner_field))) + " as its owner, but is in the chain of " + where);
            // Equal dates are accepted; only a step backwards is reported. `last_date` starts
            // again at 0 for each owner.
            if (date_field) {
                if (f.at(date_field) < last_date)
                    problems.push_back(members.file_name + " record " + std::to_string(current) + ": dated before the item before it in the chain of " + where);
                last_date = f.at(date_field);
            }
            previous = current;
            current = static_cast<int32_t>(f.at(CHAIN_NEXT));
            if (++steps > static_cast<int32_t>(members.numbers.size())) break;
        }
        // After a break `previous` is the last sound member, so one broken link can bring a second
        // line here about the tail.
        if (tail && static_cast<int32_t>(o.at(tail)) != previous)
            problems.push_back(where + ": its chain ends at record " + std::to_string(previous) + ", but its tail link is " +
                               std::to_string(static_cast<int32_t>(o.at(tail))));
    }
    // An `owner_field` of 0 also turns this test off: without an owner named in the member,
    // nothing says that it belongs in a chain.
    for (int32_t member : members.numbers)
        if (!reached_by.count(member) && owner_field && !(may_be_left_out && may_be_left_out(members.numeric.at(member))))
            problems.push_back(members.file_name + " record " + std::to_string(member) + ": not in the chain of any record of " + owners.file_name);
}

// An item whose credit was all reapplied to another leaves its customer's chain but stays in
// the file, with no transactions and nothing left.
bool is_emptied_item(const std::map<uint16_t, double>& item) {
    // The links must be exactly 0, but the balance is compared with same_amount because rounding
    // may leave a tiny remainder.
    return item.at(OI_FIRST_TRANSACTION) == 0 && item.at(OI_LAST_TRANSACTION) == 0 && same_amount(item.at(OI_BALANCE), 0);
}

// Works upwards in three steps: transactions against their item, items against their customer,
// customers against the file's total. An item with transactions of 100 and -40 must show 60; if it
// is of a debit kind and the customer also has a payment item of 25, the customer's balance must
// be 35.
void check_books(const Records& customers, const Records& items, const Records& transactions, double open_item_total,
                 std::vector<std::string>& problems) {
    std::map<int32_t, double> item_sums;
    // Transactions are grouped by the item they name, not by following the chains, so a broken
    // chain does not distort the sums.
    for (int32_t t : transactions.numbers) item_sums[static_cast<int32_t>(transactions.numeric.at(t).at(IT_OPEN_ITEM))] += transactions.numeric.at(t).at(IT_AMOUNT);
    std::map<int32_t, double> customer_sums;
    for (int32_t i : items.numbers) {
        const auto& f = items.numeric.at(i);
        // An item without transactions gets a sum of 0 from the map, so its balance must be 0 as
        // well.
        if (!same_amount(f.at(OI_BALANCE), item_sums[i]))
            problems.push_back(items.file_name + " record " + std::to_string(i) + ": balance " + std::to_string(f.at(OI_BALANCE)) +
                               " differs from the sum of its transactions, " + std::to_string(item_sums[i]));
        uint8_t kind = static_cast<uint8_t>(f.at(OI_KIND));
        int32_t customer = static_cast<int32_t>(f.at(OI_CUSTOMER));
        // Balances are added for debit kinds and subtracted for payment kinds; an item of neither
        // kind leaves its customer's sum as it was.
        if (is_debit_kind(kind)) customer_sums[customer] += f.at(OI_BALANCE);
        if (is_payment_kind(kind)) customer_sums[customer] -= f.at(OI_BALANCE);
    }
    double total = 0;
    for (int32_t c : customers.numbers) {
        double balance = customers.numeric.at(c).at(CU_BALANCE);
        // The total is built from the balances stored in the customer records, not from the sums
        // computed above, so a wrong customer balance shows up in both comparisons.
        total += balance;
        if (!same_amount(balance, customer_sums[c]))
            problems.push_back(customers.file_name + " record " + std::to_string(c) + ": balance " + std::to_string(balance) +
                               " differs from its items, " + std::to_string(customer_sums[c]));
    }
    if (!same_amount(total, open_item_total))
        problems.push_back(items.file_name + " record 0: the open-item total " + std::to_string(open_item_total) +
                           " differs from the customers' balances, " + std::to_string(total));
}

void check_receivables(const DictionarySource& dictionary, const CompanyFiles& files, const std::map<uint8_t, Records>& records,
                       std::vector<std::string>& problems) {
    // `records` has an entry only for a data file that the dictionary lists and that was found on
    // disk. `of` may therefore be called only after `has` has said yes.
    auto has = [&](int16_t number) { return records.count(static_cast<uint8_t>(number)) > 0; };
    auto of = [&](int16_t number) -> const Records& { return records.at(static_cast<uint8_t>(number)); };
    // Both files of a pair are needed; one that the dictionary lists but the folder lacks has been
    // reported by check_one_company, so the pair is passed over quietly.
    if (has(CUSTOMER_FILE) && has(OPEN_ITEM_FILE))
        check_chain(of(CUSTOMER_FILE), CU_FIRST_ITEM, CU_LAST_ITEM, of(OPEN_ITEM_FILE), OI_CUSTOMER, OI_DATE, problems, is_emptied_item);
    if (has(OPEN_ITEM_FILE) && has(ITEM_TRANSACTION_FILE))
        check_chain(of(OPEN_ITEM_FILE), OI_FIRST_TRANSACTION, OI_LAST_TRANSACTION, of(ITEM_TRANSACTION_FILE), IT_OPEN_ITEM, 0, problems);
    if (has(CUSTOMER_FILE) && has(BUDGET_FILE))
        check_chain(of(CUSTOMER_FILE), CU_FIRST_BUDGET, CU_LAST_BUDGET, of(BUDGET_FILE), BU_CUSTOMER, 0, problems);
    // Detail codes are linked forward only and are checked without an owner field, so the zeros
    // leave out the tests of previous links, tail, owner and unreached members.
    if (has(SALESPERSON_FILE) && has(DETAIL_CODE_FILE))
        check_chain(of(SALESPERSON_FILE), SP_FIRST_DETAIL_CODE, 0, of(DETAIL_CODE_FILE), 0, 0, problems);
    // The order matters: the open-item file must be known to be present before its dictionary
    // entry is followed. Dictionaries without the total field skip the books altogether.
    if (has(CUSTOMER_FILE) && has(OPEN_ITEM_FILE) && has(ITEM_TRANSACTION_FILE) && dictionary.file(OPEN_ITEM_FILE)->field(1, OH_OPEN_ITEM_TOTAL)) {
        int16_t handle = files.handle(OPEN_ITEM_FILE);
        int32_t control = 0;
        double total = 0;
        // The total lies in section 1 of record 0, which has to be read before the field can be
        // taken from it.
        if (ut_rec_access(1, &control, handle, REC_READ_WAIT) == 0) ut_fld_get(1, OH_OPEN_ITEM_TOTAL, &total, handle);
        check_books(of(CUSTOMER_FILE), of(OPEN_ITEM_FILE), of(ITEM_TRANSACTION_FILE), total, problems);
    }
}

// Every program of the company loads its company record at the start and refuses to run
// without it: the file must hold its three records whole.
void check_company_record(const fs::path& root, const std::string& application, const std::string& code,
                          std::vector<std::string>& problems) {
    const std::string name = company_file_name(application, code, "DS");
    if (!fs::exists(root / name)) {
        problems.push_back(name + ": missing");
        return;
    }
    // COMPANY_CODES_RECORD counts from 0, so that number plus one records must be there; a size
    // equal to it is already one too few.
    if (read_record_file((root / name).string(), COMPANY_RECORD_SIZE).size() <= COMPANY_CODES_RECORD)
        problems.push_back(name + ": holds fewer than its " + std::to_string(COMPANY_CODES_RECORD + 1) +
                           " records of " + std::to_string(COMPANY_RECORD_SIZE) + " bytes");
}

// A run of program 20 or 22 holds the company's customer files exclusively: no other handle
// opens them, so they cannot be checked until it ends. The first such file; "" when none is.
std::string held_exclusively(const fs::path& root, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        // Opening for shared use is the probe: it fails with a sharing violation exactly when
        // another handle shuts others out. Any other failure is passed over here, and a successful
        // open is closed again at once.
        const int16_t handle = dos::open_file((root / name).string().c_str(), dos::Share::SHARED);
        if (handle >= 0) {
            dos::close_handle(handle);
        } else if (dos::g_doserrno == dos::DE_SHARING_VIOLATION) {
            return name;
        }
    }
    return "";
}

void check_one_company(const std::string& folder, const std::string& application, const std::string& code,
                       CompanyCheck& found) {
    std::vector<std::string>& problems = found.problems;
    fs::path root(folder);
    check_company_record(root, application, code, problems);
    DictionarySource dictionary = read_dictionary((root / company_file_name(application, code, "FR")).string());
    // Filled for data files found on disk only. The second loop uses a missing entry to tell that
    // a file was absent, so no records are asked of it.
    std::map<uint8_t, std::vector<int32_t>> in_use;
    std::vector<uint8_t> numbers;
    for (const FileSource& file : dictionary.files) {
        std::string name = company_file_name(application, code, file.number);
        if (!fs::exists(root / name)) {
            problems.push_back(name + ": missing");
            continue;
        }
        numbers.push_back(file.number);
        if (file.is_index()) continue;
        // This check works from the path, not from an open handle, and so can run before
        // CompanyFiles is set up.
        data_files::DataFileCheck check = data_files::verify_data_file((root / name).string(), file.record_length);
        for (const std::string& p : check.problems) problems.push_back(name + ": " + p);
        if (!check.readable) problems.push_back(name + ": cannot be read");
        in_use[file.number] = check.in_use;
    }
    std::vector<std::string> names;
    for (uint8_t number : numbers) names.push_back(company_file_name(application, code, number));
    if (const std::string held = held_exclusively(root, names); !held.empty()) {
        found.not_checked.push_back(held + ": a station holds it for itself (a run of program 20 or 22); the company's " +
                                    "records, chains and indexes are not checked");
        // Problems found so far stay in `found`; only the stages that need open handles are given
        // up.
        return;
    }
    // Opened with 0 where build_company passes 1 for exclusive use. `numbers` holds only the files
    // that exist, index files among them.
    CompanyFiles files(folder, application, code, numbers, 0);
    std::map<uint8_t, Records> records;
    for (const FileSource& file : dictionary.files) {
        if (file.is_index() || !in_use.count(file.number)) continue;
        std::string name = company_file_name(application, code, file.number);
        records[file.number] = read_records(file, files.handle(file.number), in_use[file.number], name);
        for (const IndexLinkSource& link : file.indexes) {
            const FileSource* index = dictionary.file(link.file_number);
            // A linked index may be absent from the dictionary or from the disk, and then has no
            // keys to compare. check_index reads the records again, since a key is packed from the
            // loaded record and not from the values kept in `records`.
            if (index && files.handle(index->number) >= 0)
                check_index(*index, file, files, in_use[file.number], company_file_name(application, code, index->number), found);
        }
    }
    if (application != "TMAR") return;
    try {
        check_receivables(dictionary, files, records, problems);
    } catch (const std::out_of_range&) {
        // A record's values are looked up by the data numbers the books are kept in: one the
        // dictionary does not give (a damaged dictionary) leaves nothing to check them by.
        problems.push_back(company_file_name(application, code, "FR") +
                           ": a field the chains and balances are kept in is not in the dictionary; they are not checked");
    }
}

}  // namespace

// All companies add to one result, so the lines rely on the file names in them to tell the
// companies apart.
CompanyCheck check_installation(const std::string& folder) {
    CompanyCheck found;
    auto companies = companies_in(folder);
    // An empty directory counts as not checked, so that clean() does not call it sound.
    if (companies.empty()) found.not_checked.push_back(folder + ": no company dictionary (????nnFR.DAT) found");
    for (const auto& [application, code] : companies) check_one_company(folder, application, code, found);
    return found;
}

// The lines about unchecked parts follow the problems, and nothing in the list marks where they
// begin; a caller that must tell them apart needs check_installation.
std::vector<std::string> check_company(const std::string& folder) {
    CompanyCheck found = check_installation(folder);
    found.problems.insert(found.problems.end(), found.not_checked.begin(), found.not_checked.end());
    return found.problems;
}

}  // namespace admin
