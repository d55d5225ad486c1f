// The service-charge run on a small company whose netting is worked out by hand beside its
// customers (service_charge_support.cpp): what the register prints, what is posted, and the
// files left sound.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "data/field.h"
#include "data/record.h"
#include "data/work_file.h"
#include "posting/service_charge_support.h"
#include "screen/editor.h"
#include "sys/date.h"
#include "sys/messages.h"

namespace service_charge_test {
namespace {

// One detail line the register should print. The remark is empty for a plain charge, "0%" for a
// customer whose percentage gives no charge, and "Below" for a charge under the minimum amount
// that is not posted.
struct Expected {
    const char* number;
    double past_due;
    double charge;
    const char* remark;
};

// Compares line by line in printed order, so a customer that is missing, extra or out of place
// fails as well as a wrong amount. The sizes are asserted first because the loop indexes both
// lists. A failed assertion leaves only this helper; the calling test goes on.
void expect_lines(const Station& station, const std::vector<Expected>& expected) {
    const std::vector<Printed> lines = station.lines();
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].number);
        EXPECT_STREQ(lines[i].line.number, expected[i].number);
        EXPECT_DOUBLE_EQ(lines[i].line.past_due, expected[i].past_due);
        EXPECT_DOUBLE_EQ(lines[i].line.charge, expected[i].charge);
        EXPECT_STREQ(lines[i].line.remark, expected[i].remark);
    }
}

// The Svc items of a customer posted by the run (" SVC.CHG" dated on the posting date).
std::vector<int32_t> posted_items(Station& station, int32_t customer) {
    std::vector<int32_t> found;
    // The date sets the run's own item apart from a service charge the customer already had, such
    // as the earlier one of 000700. It also ties this helper to runs that post on CUTOFF: a test
    // with another posting date must find its item differently.
    for (int32_t item : station.records(OPEN_ITEM_FILE))
        if (station.number(OPEN_ITEM_FILE, item, OI_CUSTOMER) == customer &&
            station.text(OPEN_ITEM_FILE, item, OI_REFERENCE) == SERVICE_CHARGE_REFERENCE &&
            station.number(OPEN_ITEM_FILE, item, OI_DATE) == ut_date_to_days(CUTOFF))
            found.push_back(item);
    return found;
}

TEST(ServiceChargeRun, TheRegisterNetsEachCustomersItemsOnTheCutoff) {
    Company company(standard_customers());
    Station station(company.folder());
    station.run.selection.trial[0] = 'Y';
    ASSERT_EQ(station.start(), 0);
    expect_lines(station, {
        {"000100", 1000, 15, ""},     // due on the cutoff is not past due
        {"000300", 300, 0, "0%"},
        {"000400", 499, 4.99, ""},
        {"000500", 50, 1, ""},        // the payment on account paid the oldest debit
        {"000600", 200, 4, ""},       // the payment on invoice paid its own reference first
        {"000700", 510, 10.2, ""},    // the earlier service charge is past due too
    });
    const Printed* totals = station.totals();
    ASSERT_NE(totals, nullptr);
    // The sum of the six lines: 1000 + 300 + 499 + 50 + 200 + 510.
    EXPECT_DOUBLE_EQ(totals->totals[TOTAL_PAST_DUE], 2559);
    EXPECT_DOUBLE_EQ(totals->totals[TOTAL_CHARGES], 35.19);
    // The past due that bore a charge: 2559 less the 300 of the 0% customer, which has a total of
    // its own below.
    EXPECT_DOUBLE_EQ(totals->totals[TOTAL_CHARGED_PAST_DUE], 2259);
    // A trial counts the charges as posted here although it writes none, so this total equals the
    // charges: 15 + 4.99 + 1 + 4 + 10.2 = 35.19.
    EXPECT_DOUBLE_EQ(totals->totals[TOTAL_POSTED], 35.19);
    EXPECT_DOUBLE_EQ(totals->totals[TOTAL_BELOW_PAST_DUE], 0);
    EXPECT_DOUBLE_EQ(totals->totals[TOTAL_BELOW_CHARGES], 0);
    EXPECT_DOUBLE_EQ(totals->totals[TOTAL_ZERO_PERCENT_PAST_DUE], 300);
    EXPECT_EQ(station.printed.front().section, REGISTER_HEADING);
    EXPECT_EQ(station.printed.back().section, REGISTER_TOTALS);
    EXPECT_TRUE(station.closed);
    EXPECT_TRUE(station.messages.empty());
}

TEST(ServiceChargeRun, BelowTheMinimumAmountTheMinimumChargeDecides) {
    struct Case {
        double minimum_charge;
        double printed_charge;
        const char* remark;
        double posted;  // 0: nothing posted
    };
    // The charge on 499 at 1% is 4.99, just under the minimum amount of 5. With no minimum charge
    // the line is marked "Below" and its amounts go to the two below totals. With a minimum charge
    // of 2 the customer is charged 2 in place of 4.99, and that is posted.
    for (const Case& c : {Case{0, 4.99, "Below", 0}, Case{2, 2, "", 2}}) {
        SCOPED_TRACE(c.minimum_charge);
        // The company holds this customer alone, so its customer record is 1 here and not 4 as in
        // the full company; posted_items below depends on that.
        Company company({standard_customers()[3]});
        Station station(company.folder());
        station.run.selection.minimum_amount = 5;
        station.run.selection.minimum_charge = c.minimum_charge;
        ASSERT_EQ(station.start(), 0);
        expect_lines(station, {{"000400", 499, c.printed_charge, c.remark}});
        const Printed* totals = station.totals();
        ASSERT_NE(totals, nullptr);
        EXPECT_DOUBLE_EQ(totals->totals[TOTAL_POSTED], c.posted);
        EXPECT_DOUBLE_EQ(totals->totals[TOTAL_BELOW_CHARGES], c.posted == 0 ? 4.99 : 0);
        EXPECT_DOUBLE_EQ(totals->totals[TOTAL_BELOW_PAST_DUE], c.posted == 0 ? 499 : 0);
        const std::vector<int32_t> items = posted_items(station, 1);
        ASSERT_EQ(items.size(), c.posted == 0 ? 0u : 1u);
        if (!items.empty()) {
            EXPECT_DOUBLE_EQ(station.number(OPEN_ITEM_FILE, items[0], OI_BALANCE), 2);
        }
    }
}

TEST(ServiceChargeRun, TheExcludeFlagLeavesServiceChargeItemsOutOfThePastDue) {
    Company company(standard_customers());
    Station station(company.folder());
    station.run.selection.trial[0] = 'Y';
    station.run.selection.exclude[0] = 'Y';
    // Starting at 000700 leaves one line to check. Its past due of 510 loses the earlier service
    // charge of 10, and 2% of the remaining 500 is 10, where the full register has 10.2.
    std::strcpy(station.run.selection.from_number, "000700");
    ASSERT_EQ(station.start(), 0);
    expect_lines(station, {{"000700", 500, 10, ""}});
}

TEST(ServiceChargeRun, AnUnusedCreditStillPaysServiceChargesWhenTheyAreExcluded) {
    // The payment on account of 300 pays the older service charge item (10) first, then 290
    // of G1: 210 of G1 is past due.
    Customer grant{"000700", "Grant Services", "GOVT", 2,
                   {{" SVC.CHG", KIND_SERVICE_CHARGE, 10, "11.15.26", "11.15.26"},
                    {"G1", KIND_INVOICE, 500, "11.20.26", "12.20.26"},
                    {" PAYMENT", KIND_PAYMENT_ACCOUNT, 300, "12.20.26", "12.20.26"}}};
    Company company({grant});
    Station station(company.folder());
    station.run.selection.trial[0] = 'Y';
    station.run.selection.exclude[0] = 'Y';
    // Excluding service charges takes them out of the past due but not out of the netting. Were
    // the item of 10 skipped altogether, the credit would pay 300 of G1 and leave 200 instead of
    // 210.
    ASSERT_EQ(station.start(), 0);
    expect_lines(station, {{"000700", 210, 4.2, ""}});
}

TEST(ServiceChargeRun, TheThreeRangesApplyWhateverKeyOrdersTheRun) {
    struct Case {
        int16_t key;
        const char* from_name;
        const char* to_name;
        const char* from_category;
        const char* to_category;
        std::vector<const char*> numbers;
    };
    // The key sets the order of the lines while the name and category ranges both go on selecting.
    // In the first row the order is by number but the category picks the customers. In the last,
    // ordered by category, the names from "D" drop 000100 and 000300.
    const std::vector<Case> cases = {
        {1, "", "zzz", "GOVT", "GOVT", {"000300", "000700"}},
        {2, "", "zzz", "", "zzzzzzzz", {"000100", "000300", "000400", "000500", "000600", "000700"}},
        {3, "C", "Dzzz", "", "zzzzzzzz", {"000300", "000400"}},
        {4, "", "zzz", "", "zzzzzzzz", {"000300", "000700", "000100", "000400", "000500", "000600"}},
        {4, "D", "zzz", "", "RETAIL", {"000700", "000400", "000500", "000600"}},
    };
    Company company(standard_customers());
    Station station(company.folder());
    station.run.selection.trial[0] = 'Y';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // One station serves every row, so each row sets the key and all four bounds; a bound left
        // out would carry over from the row before. The runs are trials, so each starts from the
        // same open items.
        ServiceChargeSelection& s = station.run.selection;
        s.key_number = c.key;
        std::strcpy(s.from_name, c.from_name);
        std::strcpy(s.to_name, c.to_name);
        std::strcpy(s.from_category, c.from_category);
        std::strcpy(s.to_category, c.to_category);
        ASSERT_EQ(station.start(), 0);
        std::vector<std::string> numbers;
        // The comparison needs lines() to hold the latest run alone, without the lines of the rows
        // before.
        for (const Printed& p : station.lines()) numbers.push_back(p.line.number);
        EXPECT_EQ(numbers, std::vector<std::string>(c.numbers.begin(), c.numbers.end()));
    }
}

TEST(ServiceChargeRun, ATrialWritesNothing) {
    Company company(standard_customers());
    const auto before = company.files();
    {
        // The station lives in a block of its own so that its files are closed before the contents
        // are compared. The comparison is by name and contents, so a file left behind in the
        // installation would fail it as well as a changed one.
        Station station(company.folder());
        station.run.selection.trial[0] = 'Y';
        ASSERT_EQ(station.start(), 0);
        EXPECT_EQ(station.lines().size(), 6u);
    }
    EXPECT_EQ(company.files(), before);
}

TEST(ServiceChargeRun, TheChargesArePostedAndTheBooksBalance) {
    Company company(standard_customers());
    double balance_before = 0;
    double total_before = 0;
    {
        Station station(company.folder());
        balance_before = station.number(CUSTOMER_FILE, 1, CU_BALANCE);
        total_before = station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL);
        ASSERT_EQ(station.start(), 0);
        EXPECT_TRUE(station.messages.empty());
        EXPECT_EQ(station.totals()->totals[TOTAL_POSTED], 35.19);

        struct Posted {
            int32_t customer;
            double charge;
        };
        // Customers are given by record number, which follows their order in standard_customers():
        // record 4 is 000400. Records 2 and 3 are missing because neither is charged; they are
        // checked after the loop.
        for (const Posted& p : {Posted{1, 15}, Posted{4, 4.99}, Posted{5, 1}, Posted{6, 4}, Posted{7, 10.2}}) {
            SCOPED_TRACE(p.customer);
            const std::vector<int32_t> items = posted_items(station, p.customer);
            ASSERT_EQ(items.size(), 1u);
            const int32_t item = items[0];
            EXPECT_EQ(station.number(OPEN_ITEM_FILE, item, OI_KIND), double{KIND_SERVICE_CHARGE});
            EXPECT_DOUBLE_EQ(station.number(OPEN_ITEM_FILE, item, OI_AMOUNT), p.charge);
            EXPECT_EQ(station.number(OPEN_ITEM_FILE, item, OI_DUE_DATE), ut_date_to_days(CUTOFF));
            // Dated on the cutoff, after every item of the customer not dated later.
            EXPECT_EQ(station.number(CUSTOMER_FILE, p.customer, CU_LAST_ITEM), item);
            // Record 0 holds the file's own totals, so a first transaction of 0 means that the
            // item has none.
            const int32_t transaction = static_cast<int32_t>(station.number(OPEN_ITEM_FILE, item, OI_FIRST_TRANSACTION));
            ASSERT_NE(transaction, 0);
            EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transaction, IT_CLASS), 3);
            EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transaction, IT_LINE_TYPE), double{LINE_MERCHANDISE});
            EXPECT_DOUBLE_EQ(station.number(ITEM_TRANSACTION_FILE, transaction, IT_AMOUNT), p.charge);
            // These totals are compared with the charge itself, not with a value read before the
            // run, so they hold only for customers that start with zero in them.
            EXPECT_DOUBLE_EQ(station.number(CUSTOMER_FILE, p.customer, CU_SERVICE_THIS_YEAR), p.charge);
            EXPECT_DOUBLE_EQ(station.number(CUSTOMER_FILE, p.customer, CU_OTHER_CHARGES), p.charge);
            EXPECT_DOUBLE_EQ(station.number(CUSTOMER_FILE, p.customer, CU_OTHER_CHARGES + CU_PAIR_OFFSET), p.charge);
        }
        EXPECT_TRUE(posted_items(station, 2).empty());
        EXPECT_TRUE(posted_items(station, 3).empty());
        EXPECT_DOUBLE_EQ(station.number(CUSTOMER_FILE, 1, CU_BALANCE), balance_before + 15);
        // The open-item total must rise by the same 35.19 that the customers' charges add up to,
        // or the books no longer balance. The tolerance allows for the rounding of a sum of
        // doubles.
        EXPECT_NEAR(station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL), total_before + 35.19, 0.001);
        int journalled = 0;
        for (int32_t r : station.records(POSTING_JOURNAL_FILE)) {
            ++journalled;
            EXPECT_EQ(station.text(POSTING_JOURNAL_FILE, r, JR_REFERENCE), SERVICE_CHARGE_REFERENCE);
            EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, r, JR_KIND), double{KIND_SERVICE_CHARGE});
            EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, r, JR_CLASS), 3);
            EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, r, JR_DATE), ut_date_to_days(CUTOFF));
        }
        // One journal record for each of the five charges. The 0% customer prints a line but adds
        // nothing to the journal.
        EXPECT_EQ(journalled, 5);
    }
    // check() needs every station closed, which is why the run is in a block that ends before it.
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

TEST(ServiceChargeRun, AChargeDatedBeforeLaterItemsGoesBeforeThem) {
    Company company({standard_customers()[0]});
    {
        Station station(company.folder());
        station.run.selection.posting_date = ut_date_to_days("12.01.26");  // between A1 and A2
        ASSERT_EQ(station.start(), 0);
        int32_t item = 0;
        // posted_items looks for items dated on CUTOFF and would miss this one. The kind is enough
        // here, as the only customer has no other service charge.
        for (int32_t r : station.records(OPEN_ITEM_FILE))
            if (station.number(OPEN_ITEM_FILE, r, OI_KIND) == double{KIND_SERVICE_CHARGE}) item = r;
        ASSERT_NE(item, 0);
        // Records 1 and 2 are A1 and A2, the customer's items in date order. Both directions of
        // the chain are checked, 1 to the new item to 2 and back, because an insertion has to
        // change a link in each neighbour.
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, item, CHAIN_PREVIOUS), 1);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, item, CHAIN_NEXT), 2);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, 1, CHAIN_NEXT), item);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, 2, CHAIN_PREVIOUS), item);
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

// While the run goes on, another station renames the customer just charged so that its key
// comes again further on in the run's index.
void rename_to_last(Station& station, const Printed& line) {
    // The hook is called after every detail line; only the one of 000100, customer record 1,
    // triggers the rename.
    if (std::string(line.line.number) != "000100") return;
    const int16_t customers = station.run.files.customer;
    int32_t record = 1;
    // The record is read before the name is put, so that the write stores its other fields with
    // the values they have at that moment.
    ASSERT_EQ(ut_rec_access(SECTION_DATA, &record, customers, REC_READ_WAIT), 0);
    ASSERT_EQ(ut_fld_put(SECTION_DATA, CU_NAME, "Zeller Tools", customers), 0);
    ASSERT_EQ(ut_rec_access(SECTION_DATA, &record, customers, REC_WRITE), 0);
}

TEST(ServiceChargeRun, ACustomerMetAgainInTheSameRunIsNotChargedTwice) {
    Company company(standard_customers());
    {
        Station station(company.folder());
        // The run has to go by name: the new name changes the customer's place in that order, from
        // the first line to beyond those still to come. By number the customer would not be met
        // again.
        station.run.selection.key_number = 2;  // by name
        station.after_detail = rename_to_last;
        ASSERT_EQ(station.start(), 0);
        EXPECT_EQ(posted_items(station, 1).size(), 1u);
        int printed_allen = 0;
        for (const Printed& p : station.lines()) printed_allen += std::string(p.line.number) == "000100" ? 1 : 0;
        EXPECT_EQ(printed_allen, 1);
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

TEST(ServiceChargeRun, AWorkFileLeftByAKilledStationDoesNotBreakTheNextRun) {
    Company company(standard_customers());
    Station station(company.folder());
    char name[WORK_NAME_SIZE];
    // Only the file name is taken from the answer and placed in the company's folder. The test
    // relies on the run choosing the same name, so that it meets these 1000 bytes where its own
    // work file belongs.
    ASSERT_EQ(ut_work_name(name), 0);
    tmar_test::write_file(company.folder() + std::filesystem::path(name).filename().string(), std::string(1000, 'x'));
    station.run.selection.trial[0] = 'Y';
    ASSERT_EQ(station.start(), 0);
    EXPECT_EQ(station.lines().size(), 6u);
    // This past due is what remains after a payment on account has been netted, so leftover
    // contents upsetting the netting would show here.
    EXPECT_EQ(station.line_of("000500")->line.past_due, 50);
    EXPECT_FALSE(std::filesystem::exists(company.folder() + std::filesystem::path(name).filename().string()));
}

TEST(ServiceChargeRun, ADetailLineThatNoLongerFitsStartsANewPageWithItsHeading) {
    Company company(standard_customers());
    Station station(company.folder());
    station.run.selection.trial[0] = 'Y';
    station.detail_lines_per_page = 2;
    ASSERT_EQ(station.start(), 0);
    std::vector<std::pair<int16_t, int16_t>> sections;  // section, page
    for (const Printed& p : station.printed) sections.push_back({p.section, p.page});
    // The totals, which no longer fit either, follow on a new page without a heading of
    // their own.
    const std::vector<std::pair<int16_t, int16_t>> expected = {
        {1, 1}, {2, 1}, {2, 1}, {1, 2}, {2, 2}, {2, 2}, {1, 3}, {2, 3}, {2, 3}, {3, 3}};
    EXPECT_EQ(sections, expected);
    // The pages are advanced before the third line, before the fifth and before the totals. The
    // last advance brings no heading and leaves the page number at 3, which is why the totals are
    // recorded with page 3.
    EXPECT_EQ(station.pages_advanced, 3);
}

TEST(ServiceChargeRun, BackingOutOfTheOutputChoicePrintsAndPostsNothing) {
    Company company(standard_customers());
    const auto before = company.files();
    {
        Station station(company.folder());
        // The run is not a trial, so a charge posted in spite of the refused open would show when
        // the files are compared.
        station.open_result = EDIT_BACK;
        EXPECT_EQ(station.start(), EDIT_BACK);
        EXPECT_TRUE(station.printed.empty());
    }
    EXPECT_EQ(company.files(), before);
}

TEST(ServiceChargeRun, AFullFileEndsTheRunBeforeTheCustomerItCannotTake) {
    // Room for two journal records: Allen and Dunn are charged, the run ends at Evans.
    Company company(standard_customers(), {{POSTING_JOURNAL_FILE, 2}});
    Station station(company.folder());
    ASSERT_EQ(station.start(), 0);
    // 000300 lies between the two charged customers but takes no journal record, so the room for
    // two lasts through 000400. 000500 is not even printed: the register lists no charge that was
    // not posted.
    expect_lines(station, {{"000100", 1000, 15, ""}, {"000300", 300, 0, "0%"}, {"000400", 499, 4.99, ""}});
    ASSERT_EQ(station.messages, std::vector<int16_t>{MSG_FILE_FULL});
    EXPECT_EQ(station.message_texts[0], "TMAR0116.DAT");
    ASSERT_NE(station.totals(), nullptr);
    // The totals are still printed when the run ends early, and count only what was posted: 15 +
    // 4.99.
    EXPECT_DOUBLE_EQ(station.totals()->totals[TOTAL_POSTED], 19.99);
}

TEST(ServiceChargePosting, AChainNamingTheRecordAddedCountsAsEmpty) {
    // Hale's chain names the open-item file's next free record: a link left behind by an item
    // freed since. The charge is added there and becomes the chain's only item.
    Company company(standard_customers());
    {
        Station station(company.folder());
        const int16_t items = station.run.files.open_item;
        const int16_t customers = station.run.files.customer;
        FileHeader header{};
        ASSERT_EQ(ut_rec_read_header(&header, items), 0);
        // The next free record is the one the coming add will take, so it has to be read before
        // anything is posted.
        const int32_t stale = header.next_free;
        const int32_t hale = station.customer("000800");
        int32_t record = hale;
        ASSERT_EQ(ut_rec_access(SECTION_DATA, &record, customers, REC_READ_WAIT), 0);
        ut_fld_put(SECTION_DATA, CU_FIRST_ITEM, &stale, customers);
        ut_fld_put(SECTION_DATA, CU_LAST_ITEM, &stale, customers);
        ASSERT_EQ(ut_rec_access(SECTION_DATA, &record, customers, REC_WRITE), 0);

        ASSERT_EQ(ar_post_service_charge(station.run, hale, 5), 0);
        EXPECT_EQ(station.number(CUSTOMER_FILE, hale, CU_FIRST_ITEM), stale);
        EXPECT_EQ(station.number(CUSTOMER_FILE, hale, CU_LAST_ITEM), stale);
        // Zero ends a chain in either direction. Had the stale link been taken for a real last
        // item, the new record would have been linked to itself.
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, stale, CHAIN_NEXT), 0);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, stale, CHAIN_PREVIOUS), 0);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, stale, OI_CUSTOMER), hale);
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

}  // namespace
}  // namespace service_charge_test
