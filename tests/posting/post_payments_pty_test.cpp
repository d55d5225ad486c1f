// Program 18 as an operator runs it on the demo installation, in a pseudo-terminal, after an
// invoice keyed with program 17: one check pays two invoices, one with its discount, and
// leaves the rest on account; a card payment; a deposit and a payment out of it; the payment
// on account reapplied to an invoice. Afterwards the company passes the administrator's
// check and its files hold the credits, transactions, journal records and totals.
#include <gtest/gtest.h>

#include <string>

#include "posting/payment_entry.h"
#include "posting/posting_support.h"
#include "support/demo_installation.h"
#include "sys/date.h"

namespace {

constexpr int32_t WEXFORD = 63;      // "Wexford Building Supply": 2 % within 10 days
constexpr int32_t CARD_COMPANY = 61; // "Harbor Bank Card Services", card type 2
constexpr int32_t DEMO_PAYMENT = 213;  // Wexford's payment on account of 2000.00

class PostPaymentsTerminal : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(demo_.build(), ""); }

    // Station 20 is used by no other test (a station's start-up writes a file named by its
    // number into the shared APROGS directory); it is an ANSI terminal of the demo.
    pty::PtyOptions station() const { return demo_.station(20, "01/15/2027"); }

    std::string dump(const char* file) const { return demo_.dump(file).printed; }

    tmar_test::DemoInstallation demo_;
};

// The items of a customer's chain with that reference and kind, in chain order.
std::vector<int32_t> items_of(posting_test::Station& station, int32_t customer, const std::string& reference, int kind) {
    std::vector<int32_t> found;
    int32_t item = static_cast<int32_t>(station.number(CUSTOMER_FILE, customer, CU_FIRST_ITEM));
    for (int steps = 0; item != 0 && steps < 100; ++steps) {
        if (station.text(OPEN_ITEM_FILE, item, OI_REFERENCE) == reference && station.number(OPEN_ITEM_FILE, item, OI_KIND) == kind)
            found.push_back(item);
        item = static_cast<int32_t>(station.number(OPEN_ITEM_FILE, item, CHAIN_NEXT));
    }
    return found;
}

std::vector<double> transaction_amounts(posting_test::Station& station, int32_t item) {
    std::vector<double> amounts;
    int32_t t = static_cast<int32_t>(station.number(OPEN_ITEM_FILE, item, OI_FIRST_TRANSACTION));
    for (int steps = 0; t != 0 && steps < 100; ++steps) {
        amounts.push_back(station.number(ITEM_TRANSACTION_FILE, t, IT_AMOUNT));
        t = static_cast<int32_t>(station.number(ITEM_TRANSACTION_FILE, t, CHAIN_NEXT));
    }
    return amounts;
}

// "ARE YOU SURE" answered yes.
void confirm(pty::PtySession& session) {
    ASSERT_TRUE(session.wait_for_text("ARE YOU SURE"));
    session.type("Y\r");
    ASSERT_TRUE(session.wait_for_text_gone("ARE YOU SURE"));
}

// The rest of an application after its item: description and detail, applied, discount and
// total as offered, confirmed.
void apply_as_offered(pty::PtySession& session) {
    session.type("\r\r");
    session.type("\r\r\r");
    ASSERT_NO_FATAL_FAILURE(confirm(session));
}

// Out of the next entry's customer look-up, back to the program's menu.
void back_to_menu(pty::PtySession& session) {
    session.press("Up");
    session.pump(200);
    session.press("Up");
    ASSERT_TRUE(session.wait_for_text("Reapply"));
}

TEST_F(PostPaymentsTerminal, AnInvoiceIsPaidWithDiscountCardDepositAndReapplication) {
    double balance_before = 0, total_before = 0;
    {
        posting_test::Station station(demo_.directory() + "/");
        balance_before = station.number(CUSTOMER_FILE, WEXFORD, CU_BALANCE);
        total_before = station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL);
    }
    pty::PtySession session(station());
    ASSERT_TRUE(session.wait_for_text("18  Post Payments"));
    // An invoice of 300.00 with program 17, dated today: its discount date is in 10 days.
    session.type("17\r");
    ASSERT_TRUE(session.wait_for_text("Post Invoices"));
    session.type("P\r");
    session.pump(200);
    session.type("001475\r");
    ASSERT_TRUE(session.wait_for_text("Wexford Building Supply"));
    session.type("E18A\r\r\r\r\r");
    session.type("1\r\r\r\r0\r300\r\r");
    ASSERT_TRUE(session.wait_for_text("300.00"));
    session.type("Q\r");
    session.pump(200);
    session.press("Up");
    ASSERT_TRUE(session.wait_for_text("Returned Check"));
    session.type("Q\r");
    ASSERT_TRUE(session.wait_for_text("18  Post Payments"));

    session.type("18\r");
    ASSERT_TRUE(session.wait_for_text("Quit,Payments,Reapply,Deposit"));
    session.type("P\r");
    session.pump(200);
    session.type("001475\r");
    ASSERT_TRUE(session.wait_for_text("E18A"));
    ASSERT_TRUE(session.wait_for_text("2000.00-"));  // the payment on account, shown negative
    // One check of 2000.00: the new invoice in row 5 with its discount of 6.00, paid 294.00 ...
    session.type("\r4711\r2000\r\r");
    ASSERT_TRUE(session.wait_for_text("Remaining     2000.00"));
    session.type("5\r");
    ASSERT_TRUE(session.wait_for_text("6.00"));
    apply_as_offered(session);
    ASSERT_TRUE(session.wait_for_text("1706.00"));
    // ... the old one, past its discount date, found by its reference ...
    session.type("I\r011500\r");
    apply_as_offered(session);
    ASSERT_TRUE(session.wait_for_text("906.00"));
    // ... and the rest on account.
    session.type("A\r\r");
    apply_as_offered(session);
    // A card payment of 100.00 on account, typed to a tenth of a cent.
    session.type("2\rVISA 1111\r99.995\r\r");
    session.type("A\r\r");
    apply_as_offered(session);
    session.press("Up");  // out of the payment type
    session.pump(200);
    session.press("Up");  // out of the customer look-up
    ASSERT_TRUE(session.wait_for_text("Deposit"));

    // A deposit of 250.00, then a payment of 150.00 out of it.
    session.type("D\r");
    session.pump(200);
    session.type("001475\r");
    ASSERT_TRUE(session.wait_for_text("Wexford Building Supply"));
    session.type("\r5000\r250\r\r");
    session.type("A\r\r\r\r\r");
    ASSERT_NO_FATAL_FAILURE(confirm(session));
    ASSERT_NO_FATAL_FAILURE(back_to_menu(session));
    session.type("P\r");
    session.pump(200);
    session.type("001475\r");
    ASSERT_TRUE(session.wait_for_text("Wexford Building Supply"));
    session.type("9\r\r150\r\r");
    ASSERT_TRUE(session.wait_for_text("Remaining      150.00"));
    session.type("A\r\r");
    apply_as_offered(session);
    ASSERT_NO_FATAL_FAILURE(back_to_menu(session));

    // The demo's payment on account of 2000.00, reapplied to the invoice 011512.
    session.type("R\r");
    session.pump(200);
    session.type("001475\r");
    ASSERT_TRUE(session.wait_for_text("Source"));
    session.type("A\r\r");
    ASSERT_TRUE(session.wait_for_text("On account"));
    session.type("I\r011512\r\r\r");
    ASSERT_NO_FATAL_FAILURE(confirm(session));
    ASSERT_NO_FATAL_FAILURE(back_to_menu(session));
    session.type("Q\r");
    ASSERT_TRUE(session.wait_for_text("18  Post Payments"));
    ASSERT_NO_FATAL_FAILURE(tmar_test::leave_module_menu(session));
    EXPECT_TRUE(session.terminal_modes_restored());

    EXPECT_EQ(demo_.check(), "");
    posting_test::Station station(demo_.directory() + "/");
    const auto paid = items_of(station, WEXFORD, "E18A", KIND_PAYMENT_INVOICE);
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(transaction_amounts(station, paid[0]), (std::vector<double>{294, 6}));
    EXPECT_EQ(station.number(OPEN_ITEM_FILE, paid[0], OI_DATE), ut_date_to_days("01.15.27"));
    const auto old = items_of(station, WEXFORD, "011500", KIND_PAYMENT_INVOICE);
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(transaction_amounts(station, old[0]), std::vector<double>{800});
    const auto on_account = items_of(station, WEXFORD, " PAYMENT", KIND_PAYMENT_ACCOUNT);
    // The rest of the check, the card payment and the payment out of the deposit; the demo's
    // payment, emptied by the reapplication, has left the chain.
    ASSERT_EQ(on_account.size(), 3u);
    EXPECT_EQ(transaction_amounts(station, on_account[0]), std::vector<double>{906});
    EXPECT_EQ(transaction_amounts(station, on_account[1]), std::vector<double>{100});
    EXPECT_EQ(transaction_amounts(station, on_account[2]), std::vector<double>{150});
    EXPECT_EQ(transaction_amounts(station, DEMO_PAYMENT), std::vector<double>{});
    const auto receivable = items_of(station, CARD_COMPANY, " CR.CARD", KIND_BUDGET);
    ASSERT_EQ(receivable.size(), 1u);
    EXPECT_EQ(station.number(OPEN_ITEM_FILE, receivable[0], OI_BALANCE), 100);
    EXPECT_EQ(station.number(CUSTOMER_FILE, CARD_COMPANY, CU_BALANCE), 100);
    const auto deposits = items_of(station, WEXFORD, " DEPOSIT", KIND_DEPOSIT_ACCOUNT);
    ASSERT_EQ(deposits.size(), 3u);  // the demo's, today's and the memo using 150.00 of one
    double deposit_balance = 0;
    for (int32_t d : deposits) deposit_balance += station.number(OPEN_ITEM_FILE, d, OI_BALANCE);
    EXPECT_EQ(deposit_balance, 500 + 250 - 150);
    const auto reapplied = items_of(station, WEXFORD, "011512", KIND_PAYMENT_INVOICE);
    ASSERT_EQ(reapplied.size(), 1u);
    EXPECT_EQ(station.number(OPEN_ITEM_FILE, reapplied[0], OI_BALANCE), 2000);
    EXPECT_EQ(station.number(OPEN_ITEM_FILE, reapplied[0], OI_DATE), ut_date_to_days("12.01.26"));

    // The card payment (100.00) counts once against Wexford and once for the card company.
    EXPECT_NEAR(station.number(CUSTOMER_FILE, WEXFORD, CU_BALANCE), balance_before + 300 - 300 - 800 - 906 - 100 - 150, 0.005);
    EXPECT_NEAR(station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL), total_before + 300 - (300 + 800 + 906) - 100 + 100 - 150, 0.005);
    // The administrator's dumps show the credit items, the card receivable and their journal.
    const std::string journal = dump("TMAR0116.DAT");
    for (const char* text : {"\"E18A", "\"011500", "\" PAYMENT", "\" DEPOSIT", "\" CR.CARD", "\"011512", "\"VISA 1111"})
        EXPECT_NE(journal.find(text), std::string::npos) << text;
    const std::string items = dump("TMAR0106.DAT");
    for (const char* text : {"\" CR.CARD", "\"Deposit Used As ROI", "\"VISA 1111"}) EXPECT_NE(items.find(text), std::string::npos) << text;
}

}  // namespace
