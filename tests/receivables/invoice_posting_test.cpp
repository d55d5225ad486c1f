// Lines of invoice entry posted straight through the posting functions, then read back from
// the files: open items and their chains, transactions, journal records, customer totals and
// the open-item file's total.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "data/field.h"
#include "posting/posting_support.h"
#include "sys/date.h"
#include "sys/messages.h"

namespace {

using posting_test::PostingCompany;
using posting_test::Station;

// Customers are addressed by record number: the same value goes to start_document and picks the
// record read back from CUSTOMER_FILE. The tests lean on how the standard customers are set up:
// ABBOTT has credit limit 0, BARLOW has 500, and CORBIN has discount percent 2 and carrier 3.
constexpr int32_t ABBOTT = 1;
constexpr int32_t BARLOW = 2;
constexpr int32_t CORBIN = 3;

// The secondary amount is independent of the line amount: it is kept on the transaction and in a
// customer total of its own, and does not enter the balance.
InvoiceLine merchandise(double amount, uint8_t type = LINE_TAXABLE_MERCHANDISE, double secondary = 0) {
    InvoiceLine line;
    line.type = type;
    line.amount = amount;
    line.secondary = secondary;
    line.salesperson = 1;
    return line;
}

// Code and class together decide which waiting sum a tax line joins, so a test must choose both on
// purpose. The amount is given outright; nothing is computed from a rate.
InvoiceLine tax(double amount, uint8_t code, int16_t class_number) {
    InvoiceLine line;
    line.type = LINE_TAX;
    line.amount = amount;
    line.tax_code = code;
    line.class_number = class_number;
    return line;
}

// The amount is passed as a positive number and posting turns the sign: discount(10) is stored as
// -10 in the transaction and the journal.
InvoiceLine discount(double amount) {
    InvoiceLine line;
    line.type = LINE_DISCOUNT;
    line.amount = amount;
    line.class_number = 5;
    return line;
}

// For lines that need nothing beyond type and amount. A caller sets further fields on the returned
// copy, as the service charge test does with year_choice.
InvoiceLine typed(uint8_t type, double amount) {
    InvoiceLine line;
    line.type = type;
    line.amount = amount;
    return line;
}

// The station lives in an inner block so that it is destroyed before company.check() goes over the
// files. The tests below that end with a check are built the same way.
TEST(InvoicePosting, FirstLineCreatesTheOpenItemAndEveryLineItsRecords) {
    PostingCompany company;
    {
        Station station(company.folder());
        station.start_document(CORBIN, "A1001", "03.10.26");
        ASSERT_EQ(station.post(merchandise(100, LINE_TAXABLE_MERCHANDISE, 60)), 0);
        ASSERT_EQ(station.post(typed(LINE_TAXABLE_FREIGHT, 12.5)), 0);
        // The line number starts at 1 and moves on after each line that posts, so two lines leave
        // it at 3. A failed line leaves it where it was.
        EXPECT_EQ(station.context.line_number, 3);

        ASSERT_EQ(station.records(OPEN_ITEM_FILE).size(), 1u);
        // The open item's number is known only once the first line has been posted, because that
        // line creates the record.
        const int32_t item = station.context.open_item;
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, item, OI_CUSTOMER), CORBIN);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, item, OI_KIND), KIND_INVOICE);
        EXPECT_EQ(station.text(OPEN_ITEM_FILE, item, OI_REFERENCE), "A1001");
        // 100 merchandise + 12.5 freight; the secondary 60 is not part of it. With no payment
        // against the item, amount and balance are equal.
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, item, OI_AMOUNT), 112.5);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, item, OI_BALANCE), 112.5);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, item, OI_DISCOUNT_PERCENT), 2);  // from the customer
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, item, OI_CARRIER), 3);
        EXPECT_EQ(station.context.document_total, 112.5);

        auto transactions = station.records(ITEM_TRANSACTION_FILE);
        ASSERT_EQ(transactions.size(), 2u);
        // The chain is held from both sides: the open item points to its first and last
        // transaction, and the transactions point to each other. Adding a line therefore touches
        // the new record, the one before it and the open item.
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, item, OI_FIRST_TRANSACTION), transactions[0]);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, item, OI_LAST_TRANSACTION), transactions[1]);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transactions[0], CHAIN_NEXT), transactions[1]);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transactions[1], CHAIN_PREVIOUS), transactions[0]);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transactions[0], IT_SECONDARY_AMOUNT), 60);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transactions[1], IT_LINE_TYPE), LINE_TAXABLE_FREIGHT);

        auto journal = station.records(POSTING_JOURNAL_FILE);
        ASSERT_EQ(journal.size(), 2u);
        EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, journal[0], JR_AMOUNT), 100);
        EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, journal[0], JR_CODE), 3);  // the carrier
        EXPECT_EQ(station.text(POSTING_JOURNAL_FILE, journal[1], JR_REFERENCE), "A1001");
        EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, journal[1], JR_DATE), ut_date_to_days("03.10.26"));

        EXPECT_EQ(station.number(CUSTOMER_FILE, CORBIN, CU_BALANCE), 112.5);
        EXPECT_EQ(station.number(CUSTOMER_FILE, CORBIN, CU_MERCHANDISE), 100);
        // Merchandise is totalled in a pair of fields, the second lying CU_PAIR_OFFSET after the
        // first. An invoice line adds the same amount to both.
        EXPECT_EQ(station.number(CUSTOMER_FILE, CORBIN, CU_MERCHANDISE + CU_PAIR_OFFSET), 100);
        // Freight goes to the other charges and leaves the merchandise total at 100, while the
        // balance takes both lines.
        EXPECT_EQ(station.number(CUSTOMER_FILE, CORBIN, CU_OTHER_CHARGES), 12.5);
        EXPECT_EQ(station.number(CUSTOMER_FILE, CORBIN, CU_SECONDARY_TOTAL), 60);
        EXPECT_EQ(station.number(CUSTOMER_FILE, CORBIN, CU_LAST_ACTIVITY), ut_date_to_days("03.10.26"));
        EXPECT_EQ(station.number(CUSTOMER_FILE, CORBIN, CU_FIRST_ITEM), item);
        // Record 0 of the open-item file is its header, not an item. It carries the running total
        // over the file, which must move with every line posted.
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL), 112.5);
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

TEST(InvoicePosting, DocumentsGoIntoTheCustomersChainByDate) {
    PostingCompany company;
    {
        Station station(company.folder());
        // Posts a one-line document and returns its open item. The number is read after post,
        // since start_document alone adds no record.
        auto document = [&](const char* reference, const char* date) {
            station.start_document(ABBOTT, reference, date);
            EXPECT_EQ(station.post(merchandise(10)), 0);
            return station.context.open_item;
        };
        // The order of entry differs from the order of dates on purpose. The chain grows as MAR;
        // JAN, MAR; JAN, MAR, MAR2; and FEB then goes into the middle, so head, tail and inner
        // insertions are all exercised.
        const int32_t march = document("MAR", "03.10.26");
        const int32_t january = document("JAN", "01.05.26");  // earlier than all: the head
        const int32_t march_again = document("MAR2", "03.10.26");  // dated alike: after the other
        const int32_t february = document("FEB", "02.01.26");
        std::vector<int32_t> chain;
        // Walks forward from the customer's first item. Link 0 ends the chain, which works because
        // record 0 is the file's header and can never be an item.
        for (int32_t item = static_cast<int32_t>(station.number(CUSTOMER_FILE, ABBOTT, CU_FIRST_ITEM)); item != 0;
             item = static_cast<int32_t>(station.number(OPEN_ITEM_FILE, item, CHAIN_NEXT)))
            chain.push_back(item);
        EXPECT_EQ(chain, (std::vector<int32_t>{january, february, march, march_again}));
        EXPECT_EQ(station.number(CUSTOMER_FILE, ABBOTT, CU_LAST_ITEM), march_again);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL), 40);
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

// A tax line writes its transaction at once but no journal record. Its amount waits in a slot,
// where later lines of the same code and class are added, until a flush turns the slot into one
// journal record.
TEST(InvoicePosting, TaxLinesOfOneCodeAndClassAreJournalledAsOneRecord) {
    PostingCompany company;
    {
        Station station(company.folder());
        station.start_document(ABBOTT, "T1", "03.10.26");
        ASSERT_EQ(station.post(merchandise(100)), 0);
        ASSERT_EQ(station.post(tax(5, 1, 4)), 0);
        ASSERT_EQ(station.post(merchandise(50)), 0);
        ASSERT_EQ(station.post(tax(2.5, 1, 4)), 0);
        EXPECT_EQ(station.records(POSTING_JOURNAL_FILE).size(), 2u);  // the merchandise lines only
        EXPECT_EQ(station.records(ITEM_TRANSACTION_FILE).size(), 4u);
        // 5 + 2.5. The document's tax is summed as the lines are posted, before anything is
        // flushed.
        EXPECT_EQ(station.context.tax_total, 7.5);
        // Posting the last line does not empty the slots. Whoever ends a document has to make this
        // call, or the waiting tax stays out of the journal.
        ASSERT_EQ(ar_flush_tax_slots(station.context), 0);

        auto journal = station.records(POSTING_JOURNAL_FILE);
        ASSERT_EQ(journal.size(), 3u);
        const int32_t tax_record = journal[2];
        EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, tax_record, JR_AMOUNT), 7.5);
        EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, tax_record, JR_LINE_TYPE), LINE_TAX);
        EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, tax_record, JR_CLASS), 4);
        EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, tax_record, JR_CODE), 1);
        // The journal record carries the taxable total of the whole document, 100 + 50, whereas
        // each tax transaction carries only the base gathered since the previous tax line.
        EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, tax_record, JR_SECONDARY_AMOUNT), 150);  // document taxable total
        // The tax transactions carry their base and code; the line after a tax line its code.
        auto transactions = station.records(ITEM_TRANSACTION_FILE);
        // The base starts again after each tax line: the first covers the 100 before it, the
        // second only the 50 posted in between.
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transactions[1], IT_SECONDARY_AMOUNT), 100);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transactions[3], IT_SECONDARY_AMOUNT), 50);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transactions[2], IT_CODE), 1);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transactions[0], IT_CODE), 0);
        // A second flush has nothing left to journal.
        ASSERT_EQ(ar_flush_tax_slots(station.context), 0);
        EXPECT_EQ(station.records(POSTING_JOURNAL_FILE).size(), 3u);
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

// A slot belongs to one code and holds one class. Code 1 waits with 5 for class 4 and code 2 with
// 1. The 3 for code 1, class 9 cannot join the 5, so both slots are journalled before the 3 takes
// the place of the 5.
TEST(InvoicePosting, ATaxLineOfAnotherClassJournalsTheEarlierSumFirst) {
    PostingCompany company;
    Station station(company.folder());
    station.start_document(ABBOTT, "T2", "03.10.26");
    ASSERT_EQ(station.post(merchandise(100)), 0);
    ASSERT_EQ(station.post(tax(5, 1, 4)), 0);
    ASSERT_EQ(station.post(tax(1, 2, 4)), 0);  // another code: a slot of its own
    ASSERT_EQ(station.post(tax(3, 1, 9)), 0);  // code 1 again, another class
    auto journal = station.records(POSTING_JOURNAL_FILE);
    ASSERT_EQ(journal.size(), 3u);  // the merchandise line, then both slots flushed in code order
    EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, journal[1], JR_AMOUNT), 5);
    EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, journal[1], JR_CODE), 1);
    EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, journal[1], JR_CLASS), 4);
    EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, journal[2], JR_AMOUNT), 1);
    EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, journal[2], JR_CODE), 2);
    ASSERT_EQ(ar_flush_tax_slots(station.context), 0);
    journal = station.records(POSTING_JOURNAL_FILE);
    ASSERT_EQ(journal.size(), 4u);
    // The line that forced the flush was itself only put in a slot, so it reaches the journal with
    // this second flush.
    EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, journal[3], JR_AMOUNT), 3);
    EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, journal[3], JR_CLASS), 9);
    // 5 + 1 + 3. Flushing empties the slots but leaves the document's tax total alone.
    EXPECT_EQ(station.context.tax_total, 9);
}

// The type of the second line, the one directly before the discount, and the base the following
// tax line must then record.
struct DiscountCase {
    uint8_t merchandise_type;
    double expected_tax_base;
};

class DiscountBeforeTax : public ::testing::TestWithParam<DiscountCase> {};

// Both cases post the same four amounts and differ only in the type of the 40 line. A discount
// belongs to the line before it: after a taxable line it lowers the base, after an untaxed one the
// base keeps the 100 of the first line.
TEST_P(DiscountBeforeTax, LowersTheNextTaxBaseOnlyAfterATaxableLine) {
    PostingCompany company;
    Station station(company.folder());
    station.start_document(ABBOTT, "D1", "03.10.26");
    ASSERT_EQ(station.post(merchandise(100)), 0);
    ASSERT_EQ(station.post(merchandise(40, GetParam().merchandise_type)), 0);
    ASSERT_EQ(station.post(discount(10)), 0);
    ASSERT_EQ(station.post(tax(7, 1, 4)), 0);
    auto transactions = station.records(ITEM_TRANSACTION_FILE);
    ASSERT_EQ(transactions.size(), 4u);
    EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transactions[2], IT_AMOUNT), -10);
    EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transactions[3], IT_SECONDARY_AMOUNT), GetParam().expected_tax_base);
    // 100 + 40 - 10 + 7. Whether the 40 is taxable changes the tax base only, never the amounts
    // posted to item, customer or file total.
    EXPECT_EQ(station.number(OPEN_ITEM_FILE, station.context.open_item, OI_AMOUNT), 137);
    EXPECT_EQ(station.number(CUSTOMER_FILE, ABBOTT, CU_BALANCE), 137);
    // The customer's discount total grows by a positive 10, although the transaction and the
    // journal hold -10.
    EXPECT_EQ(station.number(CUSTOMER_FILE, ABBOTT, CU_DISCOUNTS), 10);
    EXPECT_EQ(station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL), 137);
    // Index 2 is the discount because two merchandise records come before it; the tax line is
    // still waiting in its slot.
    auto journal = station.records(POSTING_JOURNAL_FILE);
    EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, journal[2], JR_AMOUNT), -10);
}

INSTANTIATE_TEST_SUITE_P(InvoicePosting, DiscountBeforeTax,
                         ::testing::Values(DiscountCase{LINE_TAXABLE_MERCHANDISE_3, 130},  // 100 + 40 - 10
                                           DiscountCase{LINE_MERCHANDISE, 100}));          // 100; the discount is off line 2

struct CreditCase {
    int32_t customer;
    double amount;
    bool warned;
};

class CreditLimit : public ::testing::TestWithParam<CreditCase> {};

// The limit is compared with the balance after posting. It must be strictly passed: 500 against a
// limit of 500 is silent, 500.01 warns.
TEST_P(CreditLimit, WarnsOnlyWhenTheLimitIsAboveZeroAndPassed) {
    PostingCompany company;
    Station station(company.folder());
    station.start_document(GetParam().customer, "C1", "03.10.26");
    ASSERT_EQ(station.post(merchandise(GetParam().amount)), 0);
    // The warning does not show in the result of post, which is 0 in either case, so it has to be
    // looked for among the messages the station collected.
    const bool warned = std::find(station.messages.begin(), station.messages.end(), MSG_ABOVE_CREDIT_LIMIT) != station.messages.end();
    EXPECT_EQ(warned, GetParam().warned);
    // The line stays posted either way.
    EXPECT_EQ(station.number(CUSTOMER_FILE, GetParam().customer, CU_BALANCE), GetParam().amount);
}

INSTANTIATE_TEST_SUITE_P(InvoicePosting, CreditLimit,
                         ::testing::Values(CreditCase{ABBOTT, 5000, false},  // limit 0: never
                                           CreditCase{BARLOW, 500, false},   // equal to the limit
                                           CreditCase{BARLOW, 500.01, true},
                                           CreditCase{CORBIN, 600, false}));

TEST(InvoicePosting, AFailedSpaceCheckOnLineOneCreatesNothing) {
    // The second argument limits the room in single files; here the open-item file can take no
    // record at all.
    PostingCompany company(posting_test::standard_customers(), {{OPEN_ITEM_FILE, 0}});
    {
        Station station(company.folder());
        station.start_document(ABBOTT, "S1", "03.10.26");
        EXPECT_EQ(station.post(merchandise(100)), MSG_NO_ROOM);
        // The refusal arrives twice, as the result of post and as one message to the operator,
        // whose text names the file that is full.
        EXPECT_EQ(station.messages, std::vector<int16_t>{MSG_NO_ROOM});
        EXPECT_EQ(station.message_texts, std::vector<std::string>{"TMAR0106.DAT"});
        EXPECT_TRUE(station.records(ITEM_TRANSACTION_FILE).empty());
        EXPECT_TRUE(station.records(POSTING_JOURNAL_FILE).empty());
        EXPECT_EQ(station.number(CUSTOMER_FILE, ABBOTT, CU_BALANCE), 0);
        EXPECT_EQ(station.number(CUSTOMER_FILE, ABBOTT, CU_FIRST_ITEM), 0);
        // The line was not counted, so the next attempt would again be line one and would again
        // have to create the open item.
        EXPECT_EQ(station.context.line_number, 1);
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

TEST(InvoicePosting, TheJournalNeedsRoomForTheWaitingTaxSlots) {
    PostingCompany company(posting_test::standard_customers(), {{POSTING_JOURNAL_FILE, 2}});
    {
        Station station(company.folder());
        station.start_document(ABBOTT, "S2", "03.10.26");
        ASSERT_EQ(station.post(merchandise(100)), 0);  // journal: 1 of 2 used
        ASSERT_EQ(station.post(tax(5, 1, 4)), 0);      // waits in its slot
        // A line needs its own journal record and one for the slot: only 1 is free.
        EXPECT_EQ(station.post(merchandise(20)), MSG_NO_ROOM);
        EXPECT_EQ(station.message_texts, std::vector<std::string>{"TMAR0116.DAT"});
        // The slot was flushed into the last free record; the refused line left nothing.
        auto journal = station.records(POSTING_JOURNAL_FILE);
        ASSERT_EQ(journal.size(), 2u);
        EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, journal[1], JR_LINE_TYPE), LINE_TAX);
        // Merchandise and tax have a transaction and a journal record each, so the two files agree
        // after the refusal. The balance below is 100 + 5, without the refused 20.
        EXPECT_EQ(station.records(ITEM_TRANSACTION_FILE).size(), 2u);
        EXPECT_EQ(station.number(CUSTOMER_FILE, ABBOTT, CU_BALANCE), 105);
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

// Shows the order of the writes: first the open item and its place in the customer's chain, then
// the transaction, and after that the totals and the journal. A failure at the transaction
// therefore leaves an item with amount 0 and every total untouched.
TEST(InvoicePosting, AnAddFailingAfterTheSpaceCheckUpdatesNoTotalForIt) {
    PostingCompany company;
    // The transaction file's header offers room its records do not have: the add fails as
    // on a disk fault, after the space check has passed.
    std::filesystem::resize_file(company.file("TMAR0107.DAT"), 48);
    Station station(company.folder());
    station.start_document(ABBOTT, "F1", "03.10.26");
    const int16_t result = station.post(merchandise(100));
    EXPECT_EQ(result, 31);
    EXPECT_FALSE(station.messages.empty());  // the operator is told
    // The open item was added and chained before the failure and stays, with nothing on it.
    ASSERT_EQ(station.records(OPEN_ITEM_FILE).size(), 1u);
    EXPECT_EQ(station.number(CUSTOMER_FILE, ABBOTT, CU_FIRST_ITEM), station.context.open_item);
    EXPECT_EQ(station.number(OPEN_ITEM_FILE, station.context.open_item, OI_AMOUNT), 0);
    EXPECT_EQ(station.number(OPEN_ITEM_FILE, station.context.open_item, OI_FIRST_TRANSACTION), 0);
    EXPECT_EQ(station.number(CUSTOMER_FILE, ABBOTT, CU_BALANCE), 0);
    EXPECT_EQ(station.number(CUSTOMER_FILE, ABBOTT, CU_MERCHANDISE), 0);
    EXPECT_EQ(station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL), 0);
    EXPECT_TRUE(station.records(POSTING_JOURNAL_FILE).empty());
    EXPECT_EQ(station.context.line_number, 1);
}

TEST(InvoicePosting, ReturnedChecksReduceTheirTotalsAndRaiseTheBalance) {
    PostingCompany company;
    {
        Station station(company.folder());
        // The mode is set before start_document, so that the document and all its lines are
        // handled as a returned check. Here it decides the kind of the item and which customer
        // totals are used.
        station.context.mode = MODE_RETURNED_CHECK;
        station.start_document(BARLOW, "RC1", "03.10.26");
        ASSERT_EQ(station.post(merchandise(40, LINE_TAXABLE_MERCHANDISE, 99)), 0);
        ASSERT_EQ(station.post(merchandise(25, LINE_MERCHANDISE_4, 99)), 0);
        ASSERT_EQ(station.post(typed(LINE_FREIGHT, 5)), 0);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, station.context.open_item, OI_KIND), KIND_RETURNED_CHECK);
        // Returned checks have totals of their own, one pair per group of line types, and these go
        // down: -40 for the first line, -25 for the LINE_MERCHANDISE_4 line. As with merchandise,
        // the second field of the pair follows the first.
        EXPECT_EQ(station.number(CUSTOMER_FILE, BARLOW, CU_RETURNED_1_2), -40);
        EXPECT_EQ(station.number(CUSTOMER_FILE, BARLOW, CU_RETURNED_1_2 + CU_PAIR_OFFSET), -40);
        EXPECT_EQ(station.number(CUSTOMER_FILE, BARLOW, CU_RETURNED_3_4), -25);
        // Unlike on an invoice, freight leaves the other charges alone here; its 5 shows up only
        // in the balance.
        EXPECT_EQ(station.number(CUSTOMER_FILE, BARLOW, CU_OTHER_CHARGES), 0);
        EXPECT_EQ(station.number(CUSTOMER_FILE, BARLOW, CU_SECONDARY_TOTAL), 0);
        // 40 + 25 + 5: the customer owes the money again, so the balance rises while the
        // returned-check totals fall.
        EXPECT_EQ(station.number(CUSTOMER_FILE, BARLOW, CU_BALANCE), 70);
        EXPECT_EQ(station.number(CUSTOMER_FILE, BARLOW, CU_LAST_ACTIVITY), 0);  // invoices only
        // No secondary amount is asked in this mode.
        auto transactions = station.records(ITEM_TRANSACTION_FILE);
        // The 99 given with the line was dropped rather than stored, which is also why the
        // customer's secondary total stays 0.
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transactions[0], IT_SECONDARY_AMOUNT), 0);
        auto journal = station.records(POSTING_JOURNAL_FILE);
        EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, journal[0], JR_KIND), KIND_RETURNED_CHECK);
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

// The year choice typed with the line and the customer total it must lead to.
struct ServiceCase {
    char year;
    uint16_t total_field;
};

class ServiceChargeDocument : public ::testing::TestWithParam<ServiceCase> {};

// No mode is set here: the service charge line by itself makes the document a service charge. Both
// cases use the same date, so the year total follows from year_choice and not from the date.
TEST_P(ServiceChargeDocument, IsOneLineOfKindSvcStoredAsType2) {
    PostingCompany company;
    {
        Station station(company.folder());
        station.start_document(CORBIN, "SC1", "11.30.25");
        InvoiceLine line = typed(LINE_SERVICE_CHARGE, 14.25);
        line.year_choice = GetParam().year;
        ASSERT_EQ(station.post(line), 0);
        const int32_t item = station.context.open_item;
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, item, OI_KIND), KIND_SERVICE_CHARGE);
        auto transactions = station.records(ITEM_TRANSACTION_FILE);
        ASSERT_EQ(transactions.size(), 1u);
        // The line type entered is not the one stored. Transaction and journal both hold
        // LINE_MERCHANDISE, so only the kind still tells a service charge from an ordinary line of
        // that type.
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transactions[0], IT_LINE_TYPE), LINE_MERCHANDISE);
        auto journal = station.records(POSTING_JOURNAL_FILE);
        ASSERT_EQ(journal.size(), 1u);
        EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, journal[0], JR_KIND), KIND_SERVICE_CHARGE);
        EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, journal[0], JR_LINE_TYPE), LINE_MERCHANDISE);
        // The charge is counted twice on the customer, in the other charges and in the total of
        // the chosen year, but despite its stored type it is treated as a charge.
        EXPECT_EQ(station.number(CUSTOMER_FILE, CORBIN, CU_OTHER_CHARGES), 14.25);
        EXPECT_EQ(station.number(CUSTOMER_FILE, CORBIN, GetParam().total_field), 14.25);
        // Picks the year total that was not chosen, to prove that the charge did not land in both.
        const uint16_t other = GetParam().total_field == CU_SERVICE_THIS_YEAR ? CU_SERVICE_LAST_YEAR : CU_SERVICE_THIS_YEAR;
        EXPECT_EQ(station.number(CUSTOMER_FILE, CORBIN, other), 0);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL), 14.25);
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(InvoicePosting, ServiceChargeDocument,
                         ::testing::Values(ServiceCase{YEAR_THIS, CU_SERVICE_THIS_YEAR}, ServiceCase{YEAR_LAST, CU_SERVICE_LAST_YEAR}));

// Payment and discount terms work alike and independently. With 'N' the days count from the
// document date: 11.15.03 + 30 gives 12.15.03. With 'Y' they count from the last day of its month:
// 12.10.05 with 10 days goes from December 31 to 01.10.06.
struct DueDateCase {
    const char* date;
    int16_t payment_days;
    char payment_first_of_month;
    int16_t discount_days;
    char discount_first_of_month;
    const char* due;
    const char* discount_date;
};

class DueDates : public ::testing::TestWithParam<DueDateCase> {};

// Reads from the open-item record buffer rather than from the file: start_document has already
// filled in the dates, but no record exists until a line is posted.
int32_t day_in_buffer(const Station& station, uint16_t field) {
    int32_t day = 0;
    ut_fld_get(SECTION_DATA, field, &day, station.handle(OPEN_ITEM_FILE));
    return day;
}

TEST_P(DueDates, ComeFromTheCustomersTerms) {
    const DueDateCase& c = GetParam();
    posting_test::Customer customer{"000900", "Terms Test", "(555) 900-0009"};
    customer.payment_days = c.payment_days;
    customer.payment_first_of_month = c.payment_first_of_month;
    customer.discount_days = c.discount_days;
    customer.discount_first_of_month = c.discount_first_of_month;
    // The company has this one customer, so its record number is 1, the number given to
    // start_document below.
    PostingCompany company({customer});
    Station station(company.folder());
    station.start_document(1, "DD", c.date);
    EXPECT_EQ(day_in_buffer(station, OI_DATE), ut_date_to_days(c.date));
    // Comparing the formatted text also checks the century, which a two-digit year shows only by
    // its separator: "/" for the 1900s, "." for the 2000s.
    EXPECT_STREQ(ut_date_from_days(day_in_buffer(station, OI_DUE_DATE)), c.due);
    EXPECT_STREQ(ut_date_from_days(day_in_buffer(station, OI_DISCOUNT_DATE)), c.discount_date);
}

// The cases cover the edges of the calendar. With 'Y' and 0 days the result is the month's last
// day, 02.29.04 in a leap year, and one day more gives 03.01.04. Negative days count back:
// 02.10.00 - 5 is 02.05.00. In the last case December 31 + 10 would pass the end of the calendar,
// so the date stops at 12.31.99.
INSTANTIATE_TEST_SUITE_P(
    InvoicePosting, DueDates,
    ::testing::Values(DueDateCase{"11.15.03", 30, 'N', 10, 'N', "12.15.03", "11.25.03"},
                      DueDateCase{"12.10.05", 10, 'Y', 0, 'N', "01.10.06", "12.10.05"},    // from December 31
                      DueDateCase{"12/10/98", 30, 'Y', 5, 'Y', "01/30/99", "01/05/99"},    // the 1900s keep "/"
                      DueDateCase{"12/15/99", 15, 'Y', 0, 'Y', "01.15.00", "12/31/99"},    // into the 2000s
                      DueDateCase{"02.10.04", 0, 'Y', 1, 'Y', "02.29.04", "03.01.04"},     // a leap year
                      DueDateCase{"02.10.00", 0, 'Y', -5, 'N', "02.28.00", "02.05.00"},    // 2000 has no February 29
                      DueDateCase{"12.20.99", 10, 'Y', 0, 'Y', "12.31.99", "12.31.99"}));  // the last date there is

}  // namespace
