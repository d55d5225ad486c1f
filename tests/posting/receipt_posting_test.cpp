// Payments, deposits and card payments applied straight through the posting functions, then
// read back from the files: credit items and their transactions, journal records, the
// customer's balance and the open-item total, memo items and card receivables.
#include <gtest/gtest.h>

#include <cstring>

#include "posting/posting_support.h"
#include "posting/receipt_posting.h"
#include "posting/receipt_support.h"
#include "sys/date.h"
#include "sys/messages.h"

namespace {

using posting_test::PostingCompany;
using posting_test::Station;
using namespace posting_test;

// Customers are named by their record number in the customer file, which the tests also pass to
// station.number() to read balances back.
constexpr int32_t ABBOTT = 1;
constexpr int32_t CORBIN = 3;  // 2 % discount within 10 days
// The card company is appended behind the standard customers, so this number holds only while that
// list has three entries.
constexpr int32_t CARD_COMPANY = 4;

// The number 009900 ties the added customer to CARD_HEADER, while 009999 there matches nobody in
// this list.
std::vector<posting_test::Customer> customers_with_card_company() {
    auto customers = posting_test::standard_customers();
    customers.push_back({"009900", "Harbor Card Services", "(555) 990-0000"});
    return customers;
}
// Card type 2 is the company on file, type 3 names a number that is not.
const char CARD_HEADER[] = "  7 3.5\n  8 2.75\n  13 \"009900\"\n  14 \"009999\"\n";

// One context carries a payment of 200 through three applications, each starting from what post()
// left. 98 in cash settles the invoice of 100 and leaves 102, 50 settles the older one and leaves
// 52, and the last 52 goes on account. The payment date lies between the two discount dates, so
// the same payment meets both cases.
TEST(ReceiptPosting, OneCheckPaysTwoInvoicesWithTheDiscountOnOneAndLeavesTheRestOnAccount) {
    PostingCompany company;
    {
        // The station lives in a block of its own, so it is gone before company.check() goes over
        // the files.
        Station station(company.folder());
        const int32_t early = invoice(station, CORBIN, "B200", "02.01.26", 50);   // discount date 02.11.26
        const int32_t recent = invoice(station, CORBIN, "A100", "03.10.26", 100); // discount date 03.20.26
        // Read after both invoices, so the total already contains their 150.
        const double total_before = station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL);

        ReceiptContext c = payment(station, CORBIN, "03.15.26", 200);
        apply_to(c, recent);
        EXPECT_EQ(c.discount_available, 2);
        // The balance is below what remains: it is paid less the discount, which is granted.
        EXPECT_EQ(c.applied, 98);
        EXPECT_EQ(c.discount, 2);
        EXPECT_EQ(c.total, 100);
        ASSERT_EQ(post(c), 0);
        // Kept in a variable because the next post() through the same context puts another item
        // into credit_item.
        const int32_t credit = c.credit_item;
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, credit, OI_KIND), KIND_PAYMENT_INVOICE);
        EXPECT_EQ(station.text(OPEN_ITEM_FILE, credit, OI_REFERENCE), "A100");
        // The credit is stored as a positive amount and covers cash and discount together, 98 + 2,
        // which matches the invoice's full 100.
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, credit, OI_AMOUNT), 100);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, credit, OI_BALANCE), 100);
        // The 2 % is stored as a fraction here, while the card receivable further down holds its
        // 3.5 in the same field just as the header gives it.
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, credit, OI_DISCOUNT_PERCENT), 0.02);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, credit, OI_DUE_DATE), ut_date_to_days("03.15.26"));
        const auto transactions = chain_of(station, credit);
        ASSERT_EQ(transactions.size(), 2u);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transactions[0], IT_AMOUNT), 98);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transactions[0], IT_CLASS), 6);  // class of payment type 1
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transactions[0], IT_CODE), PAYMENT_CHECK);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transactions[1], IT_AMOUNT), 2);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transactions[1], IT_LINE_TYPE), LINE_DISCOUNT);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, transactions[1], IT_CLASS), 5);  // the discount class
        // Only the cash is taken from the payment, 200 - 98; the discount of 2 uses up none of the
        // money received.
        EXPECT_EQ(c.remaining, 102);

        // After its discount date the older invoice is offered none: paid in full.
        apply_to(c, early);
        EXPECT_EQ(c.discount_available, 0);
        EXPECT_EQ(c.applied, 50);
        EXPECT_EQ(c.total, 50);
        ASSERT_EQ(post(c), 0);
        EXPECT_EQ(chain_of(station, c.credit_item).size(), 1u);

        on_account(c);
        EXPECT_EQ(c.kind, KIND_PAYMENT_ACCOUNT);
        EXPECT_EQ(c.applied, 52);
        ASSERT_EQ(post(c), 0);
        EXPECT_EQ(c.remaining, 0);
        EXPECT_EQ(station.text(OPEN_ITEM_FILE, c.credit_item, OI_REFERENCE), " PAYMENT");

        // The result is -52: the customer paid more than was owed, and the part on account stays
        // as a credit.
        EXPECT_NEAR(station.number(CUSTOMER_FILE, CORBIN, CU_BALANCE), 150 - 100 - 50 - 52, 0.001);
        EXPECT_EQ(station.number(CUSTOMER_FILE, CORBIN, CU_LAST_ACTIVITY), ut_date_to_days("03.15.26"));
        // The total falls by the 200 received plus the 2 granted, the same 202 by which the
        // customer's balance went down.
        EXPECT_NEAR(station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL), total_before - 202, 0.001);
        EXPECT_EQ(journal_records_of(station, "A100"), 1 + 2);  // the invoice line, cash and discount
        // Two invoices and three credit items, one for each application.
        EXPECT_EQ(items_of(station, CORBIN).size(), 5u);
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

// The invoice is 100 of merchandise and 50 of freight. Base Y takes 2 % of all 150, which gives 3;
// base N leaves the freight out and gives 2. The dates lie on both sides of 03.20.26 and on it,
// and show that the last day itself still counts.
TEST(ReceiptPosting, TheDiscountIsOfferedUpToItsDateAndOnTheMerchandiseWithDiscountBaseN) {
    PostingCompany company;
    Station station(company.folder());
    const int32_t item = invoice(station, CORBIN, "D1", "03.10.26", 100, 50);  // discount date 03.20.26
    struct Case {
        const char* date;
        char base;
        double offered;
    } cases[] = {
        {"03.19.26", 'Y', 3}, {"03.20.26", 'Y', 3}, {"03.21.26", 'Y', 0},
        {"03.20.26", 'N', 2},  // 2 % of the merchandise line alone
        {"03.21.26", 'N', 0},
    };
    // Nothing is posted inside the loop, so the invoice keeps its balance of 150 and no case
    // influences the next.
    for (const Case& k : cases) {
        ReceiptContext c = payment(station, CORBIN, k.date, 500);
        apply_to(c, item, k.base);
        EXPECT_EQ(c.discount_available, k.offered) << k.date << " " << k.base;
        // The payment of 500 exceeds the balance, so the invoice and not the money limits what is
        // applied.
        EXPECT_EQ(c.applied, 150 - k.offered) << k.date;
    }
    // A payment on account is offered nothing.
    ReceiptContext c = payment(station, CORBIN, "03.11.26", 500);
    on_account(c);
    // on_account() does not offer a discount itself, so the offer is asked for here; without a
    // charge item it must come to 0.
    ar_offer_discount(c);
    EXPECT_EQ(c.discount_available, 0);
}

// Money taken as a deposit is not yet set against what the customer owes, so neither figure moves
// when it arrives. The 80 comes off the balance only when a payment out of the deposit is applied
// to the invoice.
TEST(ReceiptPosting, ADepositLeavesBalanceAndOpenItemTotalAloneAndAPaymentOutOfItUsesItUp) {
    PostingCompany company;
    {
        Station station(company.folder());
        const int32_t item = invoice(station, ABBOTT, "C1", "03.10.26", 80);
        const double balance = station.number(CUSTOMER_FILE, ABBOTT, CU_BALANCE);
        const double total = station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL);

        ReceiptContext deposit = payment(station, ABBOTT, "03.12.26", 300);
        // Must be set before on_account(), which picks the reference and the kind by it.
        deposit.deposit_mode = true;
        on_account(deposit);
        ASSERT_EQ(post(deposit), 0);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, deposit.credit_item, OI_KIND), KIND_DEPOSIT_ACCOUNT);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, deposit.credit_item, OI_BALANCE), 300);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, chain_of(station, deposit.credit_item)[0], IT_CLASS), 6);  // deposits' class
        EXPECT_EQ(station.number(CUSTOMER_FILE, ABBOTT, CU_BALANCE), balance);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL), total);

        ReceiptContext use = payment(station, ABBOTT, "03.14.26", 80, PAYMENT_FROM_DEPOSIT);
        std::strcpy(use.deposit_reference, DEPOSIT_REFERENCE);
        std::strcpy(use.description, "Deposit Used As ROI");
        apply_to(use, item);
        ASSERT_EQ(post(use), 0);
        EXPECT_NEAR(station.number(CUSTOMER_FILE, ABBOTT, CU_BALANCE), balance - 80, 0.001);
        const int32_t memo = use.memo_item;
        ASSERT_NE(memo, 0);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, memo, OI_KIND), KIND_DEPOSIT_ACCOUNT);
        // The use is booked as a negative deposit item beside the original 300, so the two
        // together come to 220.
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, memo, OI_BALANCE), -80);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, use.credit_item, CHAIN_NEXT), memo);  // right after the credit item
        const auto memo_chain = chain_of(station, memo);
        ASSERT_EQ(memo_chain.size(), 1u);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, memo_chain[0], IT_LINE_TYPE), LINE_DEPOSIT_USE);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, memo_chain[0], IT_AMOUNT), -80);
        EXPECT_EQ(journal_records_of(station, " DEPOSIT"), 2);  // the deposit and its use
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

TEST(ReceiptPosting, ACardPaymentRaisesAReceivableOnTheCardCompanyWhenItIsOnFile) {
    PostingCompany company(customers_with_card_company(), {}, CARD_HEADER);
    {
        Station station(company.folder());
        const int32_t item = invoice(station, ABBOTT, "K1", "03.10.26", 120);
        const double total = station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL);

        ReceiptContext card = payment(station, ABBOTT, "03.15.26", 120, 2);
        std::strcpy(card.payment_detail, "Visa 4444");
        apply_to(card, item);
        ASSERT_EQ(post(card), 0);
        const int32_t receivable = card.card_item;
        ASSERT_NE(receivable, 0);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, receivable, OI_CUSTOMER), CARD_COMPANY);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, receivable, OI_KIND), KIND_BUDGET);
        EXPECT_EQ(station.text(OPEN_ITEM_FILE, receivable, OI_REFERENCE), "K1");
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, receivable, OI_DISCOUNT_PERCENT), 3.5);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, receivable, OI_DUE_DATE), DATE_LAST_DAY);
        EXPECT_EQ(station.number(OPEN_ITEM_FILE, receivable, OI_BALANCE), 120);
        EXPECT_EQ(station.text(OPEN_ITEM_FILE, receivable, OI_DESCRIPTION), "Visa 4444");
        const auto chain = chain_of(station, receivable);
        ASSERT_EQ(chain.size(), 1u);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, chain[0], IT_LINE_TYPE), LINE_CARD_RECEIVABLE);
        EXPECT_EQ(station.number(ITEM_TRANSACTION_FILE, chain[0], IT_CLASS), 6);  // class of payment type 2
        // The debt has changed hands: the customer's invoice is paid, and the card company owes
        // the 120 instead.
        EXPECT_EQ(station.number(CUSTOMER_FILE, CARD_COMPANY, CU_BALANCE), 120);
        EXPECT_EQ(station.number(CUSTOMER_FILE, CARD_COMPANY, CU_OTHER_CHARGES), 120);
        EXPECT_EQ(items_of(station, CARD_COMPANY), std::vector<int32_t>{receivable});
        // The customer's payment takes the total down, the card company's receivable up again.
        EXPECT_NEAR(station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL), total, 0.001);
        int card_journal = 0;
        for (int32_t r : station.records(POSTING_JOURNAL_FILE))
            card_journal += station.number(POSTING_JOURNAL_FILE, r, JR_CUSTOMER) == CARD_COMPANY;
        EXPECT_EQ(card_journal, 1);

        // A card type whose company is not on file posts the payment alone.
        ReceiptContext other = payment(station, ABBOTT, "03.16.26", 10, 3);
        on_account(other);
        ASSERT_EQ(post(other), 0);
        EXPECT_EQ(other.card_item, 0);
        EXPECT_EQ(items_of(station, CARD_COMPANY).size(), 1u);
        // With no receivable to offset it, this payment lowers the total by its full 10.
        EXPECT_NEAR(station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL), total - 10, 0.001);
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

// The journal has room for two records and the invoice's line takes one. The application needs
// two, so it must be refused as a whole although its first record would still fit.
TEST(ReceiptPosting, AFullFileStopsTheApplicationBeforeAnythingIsWritten) {
    PostingCompany company(posting_test::standard_customers(), {{16, 2}});
    Station station(company.folder());
    const int32_t item = invoice(station, CORBIN, "F1", "03.10.26", 100);
    const auto items = station.records(OPEN_ITEM_FILE).size();
    ReceiptContext c = payment(station, CORBIN, "03.11.26", 100);
    apply_to(c, item);  // cash and discount: two journal records, one left
    // Drops earlier messages, so that the comparison below sees just what this call reports.
    station.clear_messages();
    EXPECT_EQ(ar_post_receipt(c), MSG_NO_ROOM);
    EXPECT_EQ(station.messages, std::vector<int16_t>{MSG_NO_ROOM});
    // A credit item would have raised this count.
    EXPECT_EQ(station.records(OPEN_ITEM_FILE).size(), items);
}

}  // namespace
