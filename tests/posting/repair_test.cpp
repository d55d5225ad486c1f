// tmar-admin repair on each kind of damage a station killed in the middle of a posting step
// leaves in the books, made by hand: the repair prints what it changes, writes it to its log
// first, and the check finds nothing afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "admin/repair.h"
#include "admin/source_reader.h"
#include "data/field.h"
#include "data/record.h"
#include "platform/station_sign_on.h"
#include "posting/posting_support.h"
#include "support/scratch.h"

namespace {

using posting_test::PostingCompany;
using posting_test::Station;

// Changes one field directly in the file and leaves everything that depends on it as it was, which
// is how the tests make books that disagree. The whole record is read first because the write puts
// back the whole record, so its other fields survive. Record 0 is reached through the control
// section, and any other number is a data record. A failed ASSERT leaves only this helper, and the
// caller goes on.
void put_double(Station& station, uint8_t file, int32_t record, uint16_t field, double value) {
    const int16_t handle = station.handle(file);
    const int16_t section = record == 0 ? SECTION_CONTROL : SECTION_DATA;
    ASSERT_EQ(ut_rec_access(section, &record, handle, REC_READ_WAIT), 0);
    ASSERT_EQ(ut_fld_put(section, field, &value, handle), 0);
    ASSERT_EQ(ut_rec_access(section, &record, handle, REC_WRITE), 0);
}

// The whole-number counterpart of put_double, for links and first or last record numbers. It
// addresses data records only, so record 0 must not be passed.
void put_long(Station& station, uint8_t file, int32_t record, uint16_t field, int32_t value) {
    const int16_t handle = station.handle(file);
    ASSERT_EQ(ut_rec_access(SECTION_DATA, &record, handle, REC_READ_WAIT), 0);
    ASSERT_EQ(ut_fld_put(SECTION_DATA, field, &value, handle), 0);
    ASSERT_EQ(ut_rec_access(SECTION_DATA, &record, handle, REC_WRITE), 0);
}

// Repairs as an administrator types it, the installation named relative to the directory
// above it: the tool works in the installation's directory, but the name stays as typed.
std::vector<std::string> repair_from_beside(const PostingCompany& company) {
    // On a path that ends in a slash, parent_path takes off only the slash: /tmp/x/ar/ becomes
    // /tmp/x/ar. That leaves a path whose filename is ar, where the slashed form would have an
    // empty one.
    const std::filesystem::path folder = std::filesystem::path(company.folder()).parent_path();
    const std::filesystem::path previous = std::filesystem::current_path();
    // The current directory belongs to the whole process, so it is put back after the repair for
    // the tests that follow.
    std::filesystem::current_path(folder.parent_path());
    std::vector<std::string> repaired = admin::repair_installation(folder.filename().string());
    std::filesystem::current_path(previous);
    return repaired;
}

// One case: make spoils sound books through a station, and repaired is the complete list of lines
// the repair must return, in that order.
struct Damage {
    const char* name;
    std::function<void(Station&)> make;
    std::vector<std::string> repaired;
};

TEST(Repair, EachKindOfDamageIsMendedAndPrinted) {
    // The expected figures come from the two invoices posted below: item 1 of customer 1 for 100
    // and item 2 of customer 2 for 40. Each balance must therefore return to 100.00 or 40.00, and
    // the open-item total to 100 + 40 = 140.00.
    const std::vector<Damage> damages = {
        {"an item balance off its transactions",
         [](Station& s) { put_double(s, OPEN_ITEM_FILE, 1, OI_BALANCE, 90); },
         {"TMAR0106.DAT record 1: balance 90.00 -> 100.00"}},
        {"a customer balance off its items",
         [](Station& s) { put_double(s, CUSTOMER_FILE, 1, CU_BALANCE, 75); },
         {"TMAR0101.DAT record 1: balance 75.00 -> 100.00"}},
        {"the open-item total off the balances",
         [](Station& s) { put_double(s, OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL, 1); },
         {"TMAR0106.DAT record 0: open-item total 1.00 -> 140.00"}},
        {"a header count one low",
         [](Station& s) {
             // The header is changed under the lock on record 0. Each of the two invoices left one
             // transaction, so in_use goes from 2 to 1. The highest record in use is left alone,
             // which is why the expected line shows it as 2 -> 2.
             const int16_t handle = s.handle(ITEM_TRANSACTION_FILE);
             FileHeader header{};
             ASSERT_EQ(ut_rec_lock_wait(0, handle), 0);
             ASSERT_EQ(ut_rec_read_header_held(&header, handle), 0);
             header.in_use -= 1;
             ASSERT_EQ(ut_rec_write_header(&header, handle), 0);
         },
         {"TMAR0107.DAT record 0: records in use 1 -> 2, highest in use 2 -> 2"}},
        {"an item balance and its customer's together (a kill between the two writes)",
         [](Station& s) {
             // With both balances at 0 the customer still agrees with its item, and only the
             // transaction of 40 shows the loss. The item has to be mended first. A customer
             // compared with the unmended item would look right, and the second expected line
             // would be missing.
             put_double(s, OPEN_ITEM_FILE, 2, OI_BALANCE, 0);
             put_double(s, CUSTOMER_FILE, 2, CU_BALANCE, 0);
         },
         {"TMAR0106.DAT record 2: balance 0.00 -> 40.00", "TMAR0101.DAT record 2: balance 0.00 -> 40.00"}},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        PostingCompany company;
        {
            // The station lives in a block of its own so that it is gone before the books are
            // checked.
            Station station(company.folder());
            station.start_document(1, "R1", "03.10.26");
            ASSERT_EQ(station.post(InvoiceLine{LINE_MERCHANDISE, 100}), 0);
            ASSERT_EQ(ar_flush_tax_slots(station.context), 0);
            station.start_document(2, "R2", "03.11.26");
            ASSERT_EQ(station.post(InvoiceLine{LINE_MERCHANDISE, 40}), 0);
            ASSERT_EQ(ar_flush_tax_slots(station.context), 0);
        }
        // The books must be sound before the damage, so that whatever the check reports later
        // comes from the damage alone.
        ASSERT_EQ(company.check(), std::vector<std::string>{});
        {
            Station station(company.folder());
            damage.make(station);
        }
        // The check has to notice the damage too, or its silence after the repair would prove
        // nothing.
        EXPECT_FALSE(company.check().empty());
        const std::vector<std::string> repaired = repair_from_beside(company);
        EXPECT_EQ(repaired, damage.repaired);
        EXPECT_EQ(company.check(), std::vector<std::string>{});
        // The log holds every change, written before it was made.
        std::string log = tmar_test::read_file(company.file("TMARREPR.LOG"));
        // The newline ties the match to the end of a log line, while text in front of the change
        // on the same line is allowed.
        for (const std::string& line : damage.repaired) EXPECT_NE(log.find(line + "\n"), std::string::npos) << line;
        // A second repair finds nothing left.
        EXPECT_EQ(admin::repair_installation(company.folder()), std::vector<std::string>{});
    }
}

// Like Damage, with the dump added. The repaired lines must match exactly and in order, while the
// dumped lines are only searched for, so the dump may hold more.
struct ChainDamage {
    const char* name;
    std::function<void(Station&)> make;
    std::vector<std::string> repaired;
    std::vector<std::string> dumped;  // the dump's lines that must be there
};

TEST(Repair, ChainsAreRelinkedFromTheOwnerFieldsInDateOrder) {
    // Customer 1's items: 1 dated 03.10, 2 dated 03.12, 3 dated 03.11 (posted last, linked
    // between them): the chain is 1, 3, 2; each item has one transaction, of its number.
    const std::vector<ChainDamage> damages = {
        {"an item added but not linked (its neighbours' links not yet written)",
         [](Station& s) {
             // Items 1 and 2 are made to point at each other as if item 3 had never come between
             // them. Item 3 keeps its own links, previous 1 and next 2, so only its two neighbours
             // need mending.
             put_long(s, OPEN_ITEM_FILE, 1, CHAIN_NEXT, 2);
             put_long(s, OPEN_ITEM_FILE, 2, CHAIN_PREVIOUS, 1);
         },
         {"TMAR0106.DAT record 1: next 2 -> 3", "TMAR0106.DAT record 2: previous 1 -> 3"},
         {"# TMAR0106.DAT before the repair", "record 1", "record 2"}},
        {"a chain cut in the middle (a next link to an item whose own links are not written)",
         [](Station& s) {
             // A link of 0 means no neighbour. Item 1 still leads to item 3, but a walk from there
             // ends before item 2.
             put_long(s, OPEN_ITEM_FILE, 3, CHAIN_NEXT, 0);
             put_long(s, OPEN_ITEM_FILE, 3, CHAIN_PREVIOUS, 0);
         },
         {"TMAR0106.DAT record 3: next 0 -> 2", "TMAR0106.DAT record 3: previous 0 -> 1"},
         {"# TMAR0106.DAT before the repair", "record 3"}},
        {"a wrong tail", [](Station& s) { put_long(s, CUSTOMER_FILE, 1, CU_LAST_ITEM, 3); },
         {"TMAR0101.DAT record 1: last item 3 -> 2"},
         {"# TMAR0101.DAT before the repair", "record 1"}},
        {"an item that lost its transaction chain",
         [](Station& s) {
             // Transaction 3 still names item 3 as its owner, and it is the item's only one, so it
             // must come back as both first and last.
             put_long(s, OPEN_ITEM_FILE, 3, OI_FIRST_TRANSACTION, 0);
             put_long(s, OPEN_ITEM_FILE, 3, OI_LAST_TRANSACTION, 0);
         },
         {"TMAR0106.DAT record 3: first transaction 0 -> 3", "TMAR0106.DAT record 3: last transaction 0 -> 3"},
         {"# TMAR0106.DAT before the repair", "record 3"}},
    };
    for (const ChainDamage& damage : damages) {
        SCOPED_TRACE(damage.name);
        PostingCompany company;
        {
            Station station(company.folder());
            for (const auto& [reference, date] : {std::pair{"R1", "03.10.26"}, {"R2", "03.12.26"}, {"R3", "03.11.26"}}) {
                station.start_document(1, reference, date);
                ASSERT_EQ(station.post(InvoiceLine{LINE_MERCHANDISE, 10}), 0);
                ASSERT_EQ(ar_flush_tax_slots(station.context), 0);
            }
        }
        ASSERT_EQ(company.check(), std::vector<std::string>{});
        {
            Station station(company.folder());
            damage.make(station);
        }
        EXPECT_FALSE(company.check().empty());
        EXPECT_EQ(admin::repair_installation(company.folder()), damage.repaired);
        EXPECT_EQ(company.check(), std::vector<std::string>{});
        // The records changed, as they stood before, are in the dump.
        const std::string dump = tmar_test::read_file(company.file("TMARREPR.DMP"));
        for (const std::string& line : damage.dumped) EXPECT_NE(dump.find(line + "\n"), std::string::npos) << line << "\n" << dump;
        EXPECT_EQ(admin::repair_installation(company.folder()), std::vector<std::string>{});
    }
}

// The balance is spoiled first so that the repair has something to do. The last expectation still
// reads 75.00 as the old value, which shows that the refused attempt changed nothing. Customer 1
// has no items here, so its balance goes to 0.00.
TEST(Repair, IsRefusedWhileAStationIsSignedOn) {
    PostingCompany company;
    {
        Station station(company.folder());
        put_double(station, CUSTOMER_FILE, 1, CU_BALANCE, 75);
    }
    dos::StationSignOn holder;
    ASSERT_EQ(dos::sign_on_station(company.file("UTCONFIG.DAT").c_str(), 3, &holder), dos::SignOn::SIGNED_ON);
    EXPECT_THROW(admin::repair_installation(company.folder()), admin::SourceError);
    // Once the sign-on is given up the same call must succeed, so the refusal came from the
    // sign-on and not from the damage.
    dos::sign_off_for_test();
    EXPECT_EQ(admin::repair_installation(company.folder()),
              std::vector<std::string>{"TMAR0101.DAT record 1: balance 75.00 -> 0.00"});
}

}  // namespace
