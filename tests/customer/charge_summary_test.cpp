// The charge summary's passes on small journals: what each line type counts under, the labels,
// the summaries and their order, the records marked done, the pages the passes begin, and
// Clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "admin/mark_done.h"
#include "admin/source_reader.h"
#include "customer/charge_support.h"
#include "data/field.h"
#include "data/record.h"
#include "data/work_file.h"
#include "receivables/receivables.h"
#include "sys/date.h"
#include "sys/service.h"

#include <map>

#include <unistd.h>

namespace {

using charge_test::ChargeCompany;
using charge_test::ChargeStation;
using charge_test::Journal;

// OPTION_DONE stays out of this list because it widens the selection of records instead of adding
// a summary.
constexpr ChargeOption ALL_SUMMARIES[] = {OPTION_DETAIL, OPTION_CUSTOMERS, OPTION_DEPARTMENTS, OPTION_SALESPERSONS,
                                          OPTION_BUYERS};

// Returns the options as a vector, since print() takes one; with `done` set, the records already
// marked done are selected too.
std::vector<ChargeOption> every(bool done = false) {
    std::vector<ChargeOption> options(std::begin(ALL_SUMMARIES), std::end(ALL_SUMMARIES));
    if (done) options.push_back(OPTION_DONE);
    return options;
}

// Fields not passed keep the Journal defaults: customer 1, date 03.10.26, kind 0, class 1,
// salesperson 1, buyers 0 and not done. Tests that depend on one of these set it on the returned
// copy.
Journal line(uint8_t type, double amount, double secondary = 0) {
    Journal j;
    j.line_type = type;
    j.amount = amount;
    j.secondary = secondary;
    return j;
}

// Prints ten records of one kind, so a single pass selects them all, then compares three views of
// the same money: the run's report totals, the labels of the detail lines and the totals lines.
// The amounts are chosen so that a line counted under a wrong type changes a sum.
TEST(ChargeSummary, EachLineTypeCountsUnderItsOwnTotal) {
    // The secondary of a tax line is its taxable base, here 150, which must stay out of the
    // secondary sums checked below.
    Journal tax = line(LINE_TAX, 7.5, 150);
    tax.code = 5;
    Journal freight = line(LINE_FREIGHT, 12);
    Journal other = line(0, 3, 1);
    Journal service = line(9, 40, 40);  // no label and no total of its own
    Journal discount = line(LINE_DISCOUNT, -2);
    ChargeCompany company({line(1, 100, 60), line(2, 50, 30), line(3, 10, 5), line(4, 20, 10), line(5, 8), freight, tax,
                           other, service, discount});
    ChargeStation station(company.folder());
    ASSERT_EQ(station.print(every()), 0);
    const ChargeRun& run = station.run;
    const ChargeTypeTotals& t = run.report_totals;
    EXPECT_DOUBLE_EQ(t.types[0].amount, 100);
    EXPECT_DOUBLE_EQ(t.types[0].secondary, 60);
    EXPECT_DOUBLE_EQ(t.types[1].amount, 50);
    EXPECT_DOUBLE_EQ(t.types[3].secondary, 10);
    EXPECT_DOUBLE_EQ(t.types[4].amount, 8);
    // Type 6 is one of the other types, with type 0; never type 5.
    EXPECT_DOUBLE_EQ(t.other.amount, 15);
    // The freight line has no secondary, so the 1 comes from the type 0 line alone.
    EXPECT_DOUBLE_EQ(t.other.secondary, 1);
    EXPECT_DOUBLE_EQ(t.tax, 7.5);
    EXPECT_DOUBLE_EQ(t.discount, -2);
    // The 7.5 was printed on the tax line checked below, yet the table reads 0 once the run is
    // over: it holds one pass's codes and does not carry them into the report totals.
    EXPECT_DOUBLE_EQ(run.tax_codes[5], 0) << "the table belongs to the pass";

    const auto& p = station.printed();
    // One label for each journal record, in journal order: indexes 0 to 4 are types 1 to 5, then
    // freight, tax, type 0, type 9 and discount.
    ASSERT_EQ(p.line_labels.size(), 10u);
    EXPECT_EQ(p.line_labels[6], "T  5/Inv");
    EXPECT_EQ(p.line_labels[5], "NTFr/Inv");
    EXPECT_EQ(p.line_labels[7], "/Inv");
    EXPECT_EQ(p.line_labels[8], "    /Inv");
    ASSERT_EQ(p.tax_lines.size(), 1u);
    EXPECT_EQ(p.tax_lines[0].first, 5);
    EXPECT_DOUBLE_EQ(p.tax_lines[0].second, 7.5);
    // The selected-record totals after the detail lines hold the tax line's amount but not its
    // taxable base; type 9 counts there and nowhere else.
    ASSERT_FALSE(p.totals_lines.empty());
    // The sum is 146. With the tax line's base of 150 included it would be 296.
    EXPECT_DOUBLE_EQ(p.totals_lines.front().secondary, 60 + 30 + 5 + 10 + 1 + 40);
    EXPECT_DOUBLE_EQ(p.totals_lines.front().amount, 100 + 50 + 10 + 20 + 8 + 12 + 7.5 + 3 + 40 - 2);
    // The pass's last line: everything but type 9.
    EXPECT_DOUBLE_EQ(p.totals_lines.back().amount, 100 + 50 + 10 + 20 + 8 + 12 + 7.5 + 3 - 2);
    // Type 9's secondary of 40 is gone as well, which leaves 106 of the 146 above.
    EXPECT_DOUBLE_EQ(p.totals_lines.back().secondary, 60 + 30 + 5 + 10 + 1);
}

// Seven sales and one tax line are spread over customers, departments, salespersons and buyers
// departments, with customer 2 deleted. The sums show which records each summary takes and which
// it leaves out.
TEST(ChargeSummary, SummariesAreInKeyOrderAndADeletedCustomerIsNonAr) {
    std::vector<Journal> journal;
    const int32_t customers[] = {3, 1, 2, 3, 2, 1, 2};
    const int16_t departments[] = {4, 2, 7, 2, 1, 4, 9};
    const int16_t buyers[] = {0, 3, 1, 3, 0, 2, 1};
    // Record i + 1 has amount 10 * (i + 1), so the records behind a sum can be read from it.
    // Salespersons run 0, 1, 2, 0, 1, 2, 0; those with 0 belong to nobody and are missing from
    // that summary.
    for (int i = 0; i < 7; ++i) {
        Journal j = line(1, 10.0 * (i + 1), i + 1);
        j.customer = customers[i];
        j.class_number = departments[i];
        j.salesperson = static_cast<int16_t>(i % 3);
        j.buyers = buyers[i];
        journal.push_back(j);
    }
    // The tax line keeps customer 1 from the defaults, so it adds 1 to the customer and department
    // sections, giving 281 where the seven sales give 280.
    Journal tax = line(LINE_TAX, 1, 99);
    tax.salesperson = 2;  // tax lines are nobody's sales
    journal.push_back(tax);
    ChargeCompany company(journal, {2});
    ChargeStation station(company.folder());
    ASSERT_EQ(station.print(every()), 0);

    const auto& p = station.printed();
    // Customer 2 is deleted: its records sum under six blanks, which sort first.
    ASSERT_EQ(p.customer_lines.size(), 3u);
    EXPECT_EQ(p.customer_lines[0], "      /Non AR Customer");
    EXPECT_EQ(p.customer_lines[1], "000100/Abbott Supply");
    EXPECT_EQ(p.customer_lines[2], "000300/Corbin Brothers");
    std::vector<std::string> titles(p.titles.begin(), p.titles.end());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Buyers Department"), titles.end());
    // Section totals follow each summary: customers, departments, salespersons, buyers.
    // Customers: blank (30+50+70) 150, 000100 (20+60+1) 81, 000300 (10+40) 50 -> 281.
    std::vector<double> sections;
    // Index 0 is the total after the detail lines, so the summaries start at index 1, in the order
    // of ALL_SUMMARIES.
    for (const ChargePair& pair : p.totals_lines) sections.push_back(pair.amount);
    ASSERT_GE(sections.size(), 6u);
    EXPECT_DOUBLE_EQ(sections[1], 281);                // customers
    EXPECT_DOUBLE_EQ(sections[2], 281);                // departments: every record
    // The sum is 160; the tax line carries salesperson 2 and would make it 161.
    EXPECT_DOUBLE_EQ(sections[3], 20 + 30 + 50 + 60);  // salespersons 1 and 2, not the tax line
    // Records 1 and 5 have buyers department 0 and are left out: 280 less 10 and 50 is 220, and
    // the tax line has none either.
    EXPECT_DOUBLE_EQ(sections[4], 20 + 30 + 40 + 60 + 70);  // buyers departments above 0
}

// A customer another station holds (posting a document to it) is no deleted customer: the
// summary waits for it and lists its records under its own number and name.
TEST(ChargeSummary, ACustomerHeldByAnotherStationIsWaitedForAndListedUnderItsName) {
    std::vector<Journal> journal;
    for (int32_t customer : {1, 3}) {
        Journal j = line(1, 10.0 * customer);
        j.customer = customer;
        journal.push_back(j);
    }
    ChargeCompany company(journal);
    // The holder opens a station of its own in a child process, so its lock belongs to another
    // station than the one that prints. A failed lock makes it exit with 1, which the parent's
    // check of the exit code reports.
    tmar_test::ChildProcess holder([&](tmar_test::ChildProcess& self) {
        ChargeStation station(company.folder());
        if (ut_rec_lock(1, station.run.files.customers) != 0) return 1;
        // Told only after the lock is held; if the parent were told earlier, the summary could
        // pass customer 1 before it is locked and the test would prove nothing.
        self.tell_parent();
        ::usleep(400 * 1000);  // while the summary reaches the customer
        ut_rec_unlock(1, station.run.files.customers);
        return 0;
    });
    ChargeStation station(company.folder());
    ASSERT_TRUE(holder.wait_for_child());
    ASSERT_EQ(station.print(every()), 0);
    ASSERT_EQ(holder.wait_for_exit(), 0);
    const auto& p = station.printed();
    // An entry for a non-AR customer here would mean that the locked record had been taken for a
    // deleted one.
    EXPECT_EQ(p.customer_lines, (std::vector<std::string>{"000100/Abbott Supply", "000300/Corbin Brothers"}));
}

// Drives the summary list directly, without a pass, so the test has to create the work file that
// holds the nodes and remove it at the end.
TEST(ChargeSummary, CodeListsKeepKeyOrderAndSumEqualCodes) {
    ChargeCompany company({line(1, 1)});
    ChargeStation station(company.folder());
    ChargeRun& run = station.run;
    uint8_t first[SUMMARY_NODE_SIZE] = {};
    ASSERT_EQ(ut_work_create(first, SUMMARY_NODE_SIZE, &run.work_file), 0);
    // The eleven codes arrive out of order with 5, 3 and 9 given twice, and include 0 and a
    // negative code. They exercise insertion at the front, in the middle and at the end of the
    // list.
    const int16_t codes[] = {5, 3, 9, 3, -1, 12, 5, 7, 0, 9, 1};
    std::map<int16_t, double> expected;
    SummaryList list;
    for (size_t i = 0; i < std::size(codes); ++i) {
        // The amount is the position in the list, counted from 1, so equal codes give distinct
        // sums: code 5 gets 1 + 7 = 8, code 3 gets 2 + 4 = 6 and code 9 gets 3 + 10 = 13.
        ASSERT_EQ(ar_charge_add_code(run, list, codes[i], static_cast<int32_t>(i + 1), {1.0, double(i + 1)}), 0);
        expected[codes[i]] += double(i + 1);
    }
    std::vector<std::pair<int16_t, double>> seen;
    // Node number 0 means no node: it is the `previous` of the first node and the `next` of the
    // last.
    int32_t previous = 0;
    for (int32_t at = ar_charge_first_node(run, list); at != 0;) {
        SummaryNode node;
        ASSERT_EQ(ar_charge_read_node(run, at, node), 0);
        // Checks the backward links during the forward walk; an insertion that mends one direction
        // only would be caught here.
        EXPECT_EQ(node.previous, previous);
        seen.emplace_back(node.code, node.totals.amount);
        previous = at;
        at = node.next;
    }
    // The std::map is ordered by code, so its contents are the list as it should be, with -1 first
    // and 12 last.
    const std::vector<std::pair<int16_t, double>> in_order(expected.begin(), expected.end());
    EXPECT_EQ(seen, in_order);
    // Eight distinct codes take nodes 1 to 8, so the next free one is 9. A node spent on a
    // repeated code would raise it.
    EXPECT_EQ(run.next_node, static_cast<int32_t>(expected.size()) + 1);
    ut_service(SVC_CLOSE, {.handle = run.work_file});
    ut_work_delete();
}

TEST(ChargeSummary, DoneRecordsAreLeftOutUnlessAskedFor) {
    Journal done = line(1, 100);
    done.done = 'Y';
    ChargeCompany company({line(1, 10), done});
    ChargeStation station(company.folder());
    ASSERT_EQ(station.print({OPTION_DETAIL}), 0);
    EXPECT_DOUBLE_EQ(station.run.report_totals.types[0].amount, 10);
    // print() resets the options and the captured output, and the result of 110 rather than 120
    // shows that the report totals start afresh on a second run.
    ASSERT_EQ(station.print({OPTION_DETAIL, OPTION_DONE}), 0);
    EXPECT_DOUBLE_EQ(station.run.report_totals.types[0].amount, 110);
}

TEST(ChargeSummary, TheDateRangeHoldsBothEnds) {
    std::vector<Journal> journal;
    for (const char* date : {"02.28.26", "03.01.26", "03.15.26", "03.31.26", "04.01.26"}) {
        Journal j = line(2, 1);
        j.date = date;
        journal.push_back(j);
    }
    ChargeCompany company(journal);
    ChargeStation station(company.folder());
    // The records just outside, 02.28.26 and 04.01.26, are one day from the ends, so an end moved
    // by a day changes the count of 3.
    ASSERT_EQ(station.print({OPTION_DETAIL}, ut_date_to_days("03.01.26"), ut_date_to_days("03.31.26")), 0);
    EXPECT_DOUBLE_EQ(station.run.report_totals.types[1].amount, 3);
}

// Compares the whole sequence of printed records, where 0 stands for a page end, so that a
// heading, total or page end that is missing, extra or misplaced fails the test.
TEST(ChargeSummary, EachPassBeginsOnANewPageAndTheReportTotalsCloseIt) {
    Journal returned = line(1, 30);
    returned.kind = KIND_RETURNED_CHECK;
    Journal budget = line(2, 70);
    budget.kind = KIND_BUDGET;
    Journal service = line(2, 5);
    service.kind = KIND_SERVICE_CHARGE;
    Journal payment = line(2, 99);
    payment.kind = KIND_PAYMENT_ACCOUNT;  // no pass reads payments
    ChargeCompany company({line(1, 10), returned, budget, service, payment});
    ChargeStation station(company.folder());
    ASSERT_EQ(station.print({OPTION_DETAIL}), 0);
    const auto& r = station.printed().records;
    // Pass 1: header, headings, two detail lines (invoice, then service charge), their total;
    // type totals on a page of their own; then the same for passes 2 and 3, each after a page
    // end; the report totals last.
    const std::vector<int16_t> pass = {1, 12, 2, 3, 0, 1, 4, 9, 11, 3, 0};
    // The first pass differs from `pass` by its second detail line, record 2, because it reads two
    // kinds here.
    std::vector<int16_t> expected = {1, 12, 2, 2, 3, 0, 1, 4, 9, 11, 3, 0};
    expected.insert(expected.end(), pass.begin(), pass.end());
    // The third pass ends its page like the others; the report totals then take a header, a title,
    // record 13 and a totals line, with no page end after them.
    expected.insert(expected.end(), {1, 12, 2, 3, 0, 1, 4, 9, 11, 3, 0, 1, 4, 13, 3});
    EXPECT_EQ(r, expected);
    // Type 1 is 10 + 30 and type 2 is 70 + 5, taken from different passes; the payment's 99 would
    // show in the second sum.
    EXPECT_DOUBLE_EQ(station.run.report_totals.types[0].amount, 40);
    EXPECT_DOUBLE_EQ(station.run.report_totals.types[1].amount, 75);
    EXPECT_EQ(station.printed().titles.back(), "Report Totals");
}

TEST(ChargeSummary, ClearDeletesOnlyTheDoneRecordsInTheRange) {
    std::vector<Journal> journal;
    const char* dates[] = {"01.15.26", "02.15.26", "02.20.26", "03.15.26"};
    // Five kinds, four dates and two done marks make 40 records. Clear should delete eight of
    // them: the done ones of four kinds on the two February dates.
    for (const uint8_t kind : {KIND_INVOICE, KIND_RETURNED_CHECK, KIND_SERVICE_CHARGE, KIND_BUDGET, KIND_PAYMENT_INVOICE})
        for (const char* date : dates)
            for (const char done : {'Y', 'N'}) {
                Journal j = line(1, 1);
                j.kind = kind;
                j.date = date;
                j.done = done;
                journal.push_back(j);
            }
    ChargeCompany company(journal);
    {
        ChargeStation station(company.folder());
        station.run.from_date = ut_date_to_days("02.01.26");
        station.run.to_date = ut_date_to_days("02.28.26");
        ASSERT_EQ(ar_charge_clear(station.run), 0);
        std::vector<int32_t> expected;
        for (int32_t r = 1; r <= static_cast<int32_t>(journal.size()); ++r) {
            const Journal& j = journal[static_cast<size_t>(r - 1)];
            // Comparing the month is enough because the dates are all of one year and the range is
            // the whole of February.
            const bool in_range = std::string(j.date).substr(0, 2) == "02";
            if (!(j.done == 'Y' && in_range && j.kind != KIND_PAYMENT_INVOICE)) expected.push_back(r);
        }
        EXPECT_EQ(station.journal_records(), expected);
        EXPECT_TRUE(station.messages.empty());
    }
    // Checked after the block has ended, when the station has closed its files.
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

}  // namespace

namespace {

TEST(ChargeSummary, MarkingAPeriodDoneClosesItForTheReportAndOpensItToClear) {
    std::vector<Journal> journal;
    for (const char* date : {"01.31.26", "02.28.26", "03.01.26"}) {
        Journal j = line(1, 1);
        j.date = date;
        journal.push_back(j);
    }
    // Record 1 is done beforehand, so that marking through 02/28/2026 counts it as already done
    // and marks record 2 alone; record 3 is dated a day later.
    journal[0].done = 'Y';
    ChargeCompany company(journal);
    const admin::MarkDoneResult marked = admin::mark_journal_done(company.folder(), "01", "02/28/2026");
    EXPECT_EQ(marked.marked, 1);
    EXPECT_EQ(marked.already, 1);
    {
        ChargeStation station(company.folder());
        ASSERT_EQ(station.print({OPTION_DETAIL}), 0);
        // With records 1 and 2 done, only record 3 is left for the report.
        EXPECT_DOUBLE_EQ(station.run.report_totals.types[0].amount, 1);
        // The open range leaves the done mark as the only thing that decides what Clear deletes.
        station.run.from_date = 0;
        station.run.to_date = DATE_LAST_DAY;
        ASSERT_EQ(ar_charge_clear(station.run), 0);
        EXPECT_EQ(station.journal_records(), std::vector<int32_t>{3});
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

TEST(ChargeSummary, MarkDoneRefusesWhatIsNotADay) {
    // Each entry breaks one rule: a one-digit month, a day or month that does not exist, a
    // two-digit year, a year past the accepted range, other separators, and text after the date.
    for (const char* bad : {"2/28/2026", "02/30/2026", "13/01/2026", "02/28/26", "01/01/2100", "02-28-2026", "02/28/2026x"})
        EXPECT_THROW(admin::day_from_full_date(bad), admin::SourceError) << bad;
    EXPECT_EQ(admin::day_from_full_date("02/28/2026"), ut_date_to_days("02.28.26"));
    // A two-digit 99 is read as 1999, while 26 in the line above is read as 2026.
    EXPECT_EQ(admin::day_from_full_date("12/31/1999"), ut_date_to_days("12/31/99"));
}

}  // namespace

namespace {

TEST(ChargeSummary, AWorkFileThatCannotBeCreatedStopsTheReportWithItsError) {
    ChargeCompany company({line(1, 10)});
    ChargeStation station(company.folder());
    char name[WORK_NAME_SIZE] = "";
    // The name is asked of the same routine family that creates the file, so the test does not
    // have to repeat how it is formed.
    ASSERT_EQ(ut_work_name(name), 0);
    // A directory where the work file belongs: it cannot be created there.
    std::filesystem::create_directory(company.folder() + name);
    EXPECT_NE(station.print({OPTION_DETAIL, OPTION_CUSTOMERS}), 0);
    // The failure comes before any output, so no page header is left standing without a report.
    EXPECT_TRUE(station.printed().records.empty());
    EXPECT_FALSE(station.messages.empty());
}

}  // namespace

namespace {

// Clear on one station while another posts to the journal: the walk over the kind index goes
// on past the keys the other station adds, deletes only done records, and leaves the index in
// step with the records.
TEST(ChargeSummary, ClearWhileAnotherStationAddsToTheJournal) {
    std::vector<Journal> journal;
    // The patterns have periods 3, 2 and 4, which spreads done and open records over the three
    // passes' kinds and both dates. Remainders 0 and 1 of 4 are done, which makes 150 of the 300.
    for (int i = 0; i < 300; ++i) {
        Journal j = line(1, 1);
        j.kind = CHARGE_PASS_KINDS[i % 3][0];
        j.date = i % 2 == 0 ? "03.10.26" : "03.20.26";
        j.done = i % 4 < 2 ? 'Y' : 'N';
        journal.push_back(j);
    }
    ChargeCompany company(journal);
    constexpr int ADDED = 200;
    tmar_test::ChildProcess poster([&](tmar_test::ChildProcess& self) {
        ChargeStation station(company.folder());
        const int16_t handle = station.run.files.journal;
        // The child reports once its files are open and then waits, so that its additions start
        // close to the parent's Clear instead of during the set-up.
        self.tell_parent();
        self.wait_for_parent();
        for (int i = 0; i < ADDED; ++i) {
            ut_fld_clear_section(SECTION_DATA, handle);
            // This date lies between the two dates of the existing records, so the additions are
            // not simply later than everything already there.
            const int32_t date = ut_date_to_days("03.15.26");
            const uint8_t kind = CHARGE_PASS_KINDS[i % 3][0];
            ut_fld_put(SECTION_DATA, JR_DATE, &date, handle);
            ut_fld_put(SECTION_DATA, JR_KIND, &kind, handle);
            ut_fld_put(SECTION_DATA, JR_DONE, "N", handle);
            int32_t record = 0;
            if (ut_rec_access(SECTION_DATA, &record, handle, REC_ADD) != 0) return 1;
        }
        return 0;
    });
    {
        ChargeStation station(company.folder());
        ASSERT_TRUE(poster.wait_for_child());
        poster.tell_child();
        station.run.from_date = 0;
        station.run.to_date = DATE_LAST_DAY;
        EXPECT_EQ(ar_charge_clear(station.run), 0);
        // The poster must have finished before the records are counted; its exit code also tells
        // whether one of its additions failed.
        ASSERT_EQ(poster.wait_for_exit(), 0);

        const std::vector<int32_t> left = station.journal_records();
        // The result of 350 does not depend on how the stations interleave, since the added
        // records are not done and must survive.
        EXPECT_EQ(left.size(), 300u - 150u + ADDED);
        for (int32_t record : left) {
            // The read takes a pointer to the record number, so it gets a copy of the loop's
            // value.
            int32_t number = record;
            char done[2] = "";
            ASSERT_EQ(ut_rec_access(SECTION_DATA, &number, station.run.files.journal, REC_READ_WAIT), 0);
            ut_fld_get(SECTION_DATA, JR_DONE, done, station.run.files.journal);
            EXPECT_NE(done[0], 'Y') << "record " << record;
        }
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

}  // namespace
