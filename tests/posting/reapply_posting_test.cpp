// Credit moved from one item of a customer to a new one: whole transactions first, the last
// one split, two journal records a move, the emptied source out of the customer's chain.
#include <gtest/gtest.h>

#include <cstring>

#include "data/field.h"
#include "data/record.h"
#include "posting/reapply_posting.h"
#include "posting/receipt_support.h"
#include "sys/date.h"

namespace {

using namespace posting_test;

// Record numbers in the customer file, given by the order of standard_customers().
constexpr int32_t ABBOTT = 1;
constexpr int32_t CORBIN = 3;  // 2 % discount within 10 days

// Prepares a reapplication without posting it. Taking the source also sets the amount to the whole
// credit available, so a test may lower `amount` before it calls ar_post_reapply. The check is an
// EXPECT because an ASSERT cannot be used in a function that returns a value. The reference is
// copied unbounded and has to fit the context's field.
ReapplyContext reapply(Station& station, int32_t customer, int32_t source, const char* target_reference) {
    ReapplyContext c;
    c.files = station.context.files;
    c.customer = customer;
    EXPECT_TRUE(ar_take_reapply_source(c, source));
    std::strcpy(c.target_reference, target_reference);
    return c;
}

// The payment of 100 holds two transactions, 98 cash and 2 discount. Moving 99 takes the 98 whole
// and leaves 1 to find, so the discount of 2 is split into 1 moved and 1 kept.
TEST(ReapplyPosting, MoreThanOneTransactionMovesTheWholeOnesFirstAndSplitsTheLast) {
    PostingCompany company;
    {
        // The inner scope closes the station before check() runs, which needs the company to have
        // no station open.
        Station station(company.folder());
        const int32_t item = invoice(station, CORBIN, "R1", "03.10.26", 100);
        // Taken after the invoice but before the payment, so the comparison at the end covers the
        // payment and the reapplication together.
        const double balance = station.number(CUSTOMER_FILE, CORBIN, CU_BALANCE);
        ReceiptContext paid = payment(station, CORBIN, "03.12.26", 100);
        apply_to(paid, item);  // 98 cash and 2 discount
        ASSERT_EQ(post(paid), 0);
        const int32_t source = paid.credit_item;
        // The record numbers are remembered to tell later which transactions were relinked and
        // which were newly made.
        const auto before = chain_of(station, source);
        ASSERT_EQ(before.size(), 2u);
        const int journal_before = static_cast<int>(station.records(POSTING_JOURNAL_FILE).size());

        ReapplyContext c = reapply(station, CORBIN, source, "R2");
        EXPECT_FALSE(c.debit_balanced);
        // Without a change the whole credit would move; lowering it to 99 is what forces the
        // split.
        EXPECT_EQ(c.amount, 100);
        c.amount = 99;
        ASSERT_EQ(ar_post_reapply(c), 0);
        const int32_t target = c.target;
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, target, OI_KIND), KIND_PAYMENT_INVOICE);
        EXPECT_EQ(station.text(OPEN_ITEM_FILE, target, OI_REFERENCE), "R2");
        // The target takes the date of the payment it came from, not that of the invoice paid,
        // 03.10.26.
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, target, OI_DATE), ut_date_to_days("03.12.26"));
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, target, OI_AMOUNT), 99);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, target, OI_BALANCE), 99);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, source, OI_BALANCE), 1);
        // The cash moved whole; the discount split, both halves keeping its type and class.
        const auto moved = chain_of(station, target);
        ASSERT_EQ(moved.size(), 2u);
        // A transaction moved whole keeps its record number and is only linked to the other item.
        EXPECT_EQ(moved[0], before[0]);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, moved[0], IT_OPEN_ITEM), target);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, moved[0], IT_AMOUNT), 98);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, moved[1], IT_AMOUNT), 1);
        const auto kept = chain_of(station, source);
        // In a split the original record stays with the source, reduced to what is left; the
        // target's part is another record.
        ASSERT_EQ(kept, std::vector<int32_t>{before[1]});
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, kept[0], IT_AMOUNT), 1);
        for (uint16_t field : {IT_LINE_TYPE, IT_CLASS, IT_CODE})
            EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, moved[1], field), station.number(ITEM_TRANSACTION_FILE, kept[0], field)) << field;
        // Out of the source and into the target, for each of the two moves.
        const auto journal = station.records(POSTING_JOURNAL_FILE);
        ASSERT_EQ(static_cast<int>(journal.size()), journal_before + 4);
        // The order is out then in, move by move. Each pair sums to 0, so the journal shows credit
        // changing items and not new credit.
        const double amounts[] = {-98, 98, -1, 1};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, journal[journal_before + k], JR_AMOUNT), amounts[k]) << k;
        EXPECT_EQ(station.text(POSTING_JOURNAL_FILE, journal[journal_before + 1], JR_REFERENCE), "R2");
        // The payment alone lowers the balance by 100. The reapplication adds nothing to that,
        // since both items belong to the same customer.
        EXPECT_NEAR(station.number(CUSTOMER_FILE, CORBIN, CU_BALANCE), balance - 100, 0.001);
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

// The amount is left as taken, so the 70 on account moves in one piece and nothing remains on the
// source.
TEST(ReapplyPosting, AWholePaymentReappliedEmptiesItAndItLeavesTheCustomersChain) {
    PostingCompany company;
    {
        Station station(company.folder());
        const int32_t item = invoice(station, ABBOTT, "W1", "03.01.26", 70);
        ReceiptContext paid = payment(station, ABBOTT, "03.05.26", 70);
        on_account(paid);
        ASSERT_EQ(post(paid), 0);
        const int32_t source = paid.credit_item;

        // The target is given an existing invoice's reference: the credit still lands on a
        // new item, with the source's dates; the invoice is left as it was.
        ReapplyContext c = reapply(station, ABBOTT, source, "W1");
        ASSERT_EQ(ar_post_reapply(c), 0);
        EXPECT_NE(c.target, item);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, c.target, OI_DATE), ut_date_to_days("03.05.26"));
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, c.target, OI_KIND), KIND_PAYMENT_INVOICE);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, item, OI_BALANCE), 70);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, source, OI_BALANCE), 0);
        EXPECT_EQ(chain_of(station, source).size(), 0u);
        const auto items = items_of(station, ABBOTT);
        // The exact list shows both effects at once: the emptied payment is gone from the
        // customer's chain, and the new item stands after the invoice.
        EXPECT_EQ(items, (std::vector<int32_t>{item, c.target}));
        // It stays in the file.
        const auto in_use = station.records(OPEN_ITEM_FILE);
        EXPECT_NE(std::find(in_use.begin(), in_use.end(), source), in_use.end());
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

// An application that gave only a discount has a cash transaction of 0 ahead of it: it moves
// whole with the discount, and the payment leaves the customer's chain.
TEST(ReapplyPosting, ATransactionOfNothingMovesWholeSoThatTheSourceIsLeftEmpty) {
    PostingCompany company;
    {
        Station station(company.folder());
        const int32_t item = invoice(station, CORBIN, "Z1", "03.10.26", 100);
        ReceiptContext paid = payment(station, CORBIN, "03.12.26", 5);
        apply_to(paid, item);
        // These replace what apply_to set: no cash and a discount of 5, so the entire credit of 5
        // sits in the second transaction, behind a first one of 0.
        paid.applied = 0;
        paid.discount = 5;
        paid.total = 5;
        ASSERT_EQ(post(paid), 0);
        const int32_t source = paid.credit_item;
        const auto before = chain_of(station, source);
        ASSERT_EQ(before.size(), 2u);
        ASSERT_EQ(station.number(ITEM_TRANSACTION_FILE, before[0], IT_AMOUNT), 0);
        const int journal_before = static_cast<int>(station.records(POSTING_JOURNAL_FILE).size());

        ReapplyContext c = reapply(station, CORBIN, source, "Z2");
        EXPECT_EQ(c.amount, 5);
        ASSERT_EQ(ar_post_reapply(c), 0);
        // Both record numbers must reappear in the same order. If the transaction of 0 were passed
        // over, it would stay on the source and keep that item from being empty.
        EXPECT_EQ(chain_of(station, c.target), before);
        EXPECT_EQ(chain_of(station, source).size(), 0u);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, c.target, OI_BALANCE), 5);
        const auto items = items_of(station, CORBIN);
        EXPECT_EQ(std::find(items.begin(), items.end(), source), items.end()) << "the emptied payment is still listed";
        // The move of 0 is journaled like the other one, so two moves still give four records.
        EXPECT_EQ(static_cast<int>(station.records(POSTING_JOURNAL_FILE).size()), journal_before + 4);
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

// The source stands at -55, made of a line of -50 and a tax line of -5 with a base of 50. Moving
// 52 takes the -50 whole and 2 of the tax, which leaves -3 on the source.
TEST(ReapplyPosting, ADebitBalancedSourceMovesItsCreditToANewInvoiceAndTaxLinesLoseTheirBase) {
    PostingCompany company;
    {
        Station station(company.folder());
        const int32_t source = debit_balanced_invoice(station, ABBOTT);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, source, OI_BALANCE), -55);
        const double balance = station.number(CUSTOMER_FILE, ABBOTT, CU_BALANCE);
        const auto before = chain_of(station, source);
        ASSERT_EQ(before.size(), 2u);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, before[1], IT_SECONDARY_AMOUNT), 50);

        ReapplyContext c = reapply(station, ABBOTT, source, "NEG2");
        EXPECT_TRUE(c.debit_balanced);
        // The credit is given as a positive amount although the item's balance is negative.
        EXPECT_EQ(c.amount, 55);
        c.amount = 52;
        const auto journal_before = station.records(POSTING_JOURNAL_FILE).size();
        ASSERT_EQ(ar_post_reapply(c), 0);
        // The kind of the target depends on the source: a plain invoice here, KIND_PAYMENT_INVOICE
        // when the credit comes from a payment.
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, c.target, OI_KIND), KIND_INVOICE);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, c.target, OI_BALANCE), -52);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, source, OI_BALANCE), -3);
        const auto moved = chain_of(station, c.target);
        ASSERT_EQ(moved.size(), 2u);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, moved[0], IT_AMOUNT), -50);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, moved[1], IT_AMOUNT), -2);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, moved[1], IT_LINE_TYPE), LINE_TAX);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, moved[1], IT_SECONDARY_AMOUNT), 0);  // the moved tax line's base
        // The source's part is still the original tax record, now -3 instead of -5, and it keeps
        // the full base of 50. The base is therefore not divided in proportion to the split.
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, before[1], IT_AMOUNT), -3);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, before[1], IT_SECONDARY_AMOUNT), 50);
        // The removal of the tax part carries its negated base.
        const auto journal = station.records(POSTING_JOURNAL_FILE);
        ASSERT_EQ(journal.size(), journal_before + 4);
        // The journal counts credit as positive, opposite to the transaction's own sign here:
        // taking out a tax part of -2 is written as -2, and adding it to the target as 2.
        EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, journal[journal_before + 2], JR_AMOUNT), -2);
        EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, journal[journal_before + 2], JR_SECONDARY_AMOUNT), -50);
        EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, journal[journal_before + 3], JR_AMOUNT), 2);
        // The balance was read after the source was posted, so it must be unchanged: credit only
        // passes between two items of one customer.
        EXPECT_EQ(station.number(CUSTOMER_FILE, ABBOTT, CU_BALANCE), balance);
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

// A charge line in a source whose balance went below zero takes credit back: it moves whole
// with the credit lines, so that the source reapplied whole is left empty.
TEST(ReapplyPosting, ADebitBalancedSourceReappliedWholeTakesItsChargeLinesAlong) {
    PostingCompany company;
    {
        Station station(company.folder());
        station.start_document(ABBOTT, "CRM1", "03.01.26");
        // A charge of 30 and a credit of 85 leave the document at 30 - 85 = -55, so 55 can be
        // moved.
        ASSERT_EQ(station.post(line(30)), 0);
        ASSERT_EQ(station.post(line(-85)), 0);
        // Posting leaves the number of the document's open item in the station's context.
        const int32_t source = station.context.open_item;
        const auto before = chain_of(station, source);
        ASSERT_EQ(before.size(), 2u);
        const double balance = station.number(CUSTOMER_FILE, ABBOTT, CU_BALANCE);
        const auto journal_before = station.records(POSTING_JOURNAL_FILE).size();

        ReapplyContext c = reapply(station, ABBOTT, source, "CRM2");
        EXPECT_EQ(c.amount, 55);
        ASSERT_EQ(ar_post_reapply(c), 0);
        // Moving the -85 alone would shift 85 of credit where 55 was asked for, and leave the 30
        // behind. With both lines moved, the target gets -55 and the source ends at 0.
        EXPECT_EQ(chain_of(station, c.target), before);
        EXPECT_EQ(chain_of(station, source).size(), 0u);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, source, OI_BALANCE), 0);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, c.target, OI_BALANCE), -55);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, before[0], IT_AMOUNT), 30);
        const auto items = items_of(station, ABBOTT);
        EXPECT_EQ(std::find(items.begin(), items.end(), source), items.end()) << "the emptied source is still listed";
        // Each move out carries the negated credit, each move in the credit.
        const auto journal = station.records(POSTING_JOURNAL_FILE);
        ASSERT_EQ(journal.size(), journal_before + 4);
        // The charge of 30 counts as -30 of credit, so its move out is 30 and its move in -30.
        // Over both lines the moves out add up to -55 and the moves in to 55.
        const double amounts[] = {30, -30, -85, 85};
        for (size_t j = 0; j < 4; ++j)
            EXPECT_EQ(station.number(POSTING_JOURNAL_FILE, journal[journal_before + j], JR_AMOUNT), amounts[j]) << j;
        EXPECT_EQ(station.number(CUSTOMER_FILE, ABBOTT, CU_BALANCE), balance);
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

// An open invoice of 70 is a debt of the customer and has no credit to give, so it is refused as a
// source. Nothing is reapplied here, so the test ends with the refusal and does not close the
// station for a check.
TEST(ReapplyPosting, OnlyAPaymentOrABalanceBelowZeroGivesCredit) {
    PostingCompany company;
    Station station(company.folder());
    const int32_t item = invoice(station, ABBOTT, "N1", "03.01.26", 70);
    ReapplyContext c;
    c.files = station.context.files;
    c.customer = ABBOTT;
    EXPECT_FALSE(ar_take_reapply_source(c, item));
}

}  // namespace
