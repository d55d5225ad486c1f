// Program 21 as operators run it on the demo installation, in pseudo-terminals: a station
// specifies its layout and edits two customers, one of them held by a second station at the
// time (reported, asked again, then edited once the other station lets it go), and a third
// with the confirmation turned off. Afterwards the files hold what was typed and the company
// passes the administrator's check.
#include <gtest/gtest.h>

#include <string>

#include "customer/change_values_support.h"
#include "receivables/receivables.h"
#include "support/demo_installation.h"

namespace {

constexpr int32_t ZIMMERMAN = 6;  // "Zimmerman Landscaping", 001050
constexpr int32_t ASHWORTH = 5;   // "Ashworth Farm Supply", 001040
constexpr int32_t BELLAMY = 3;    // "Bellamy Heating & Air", 001020

class QuickEditTerminal : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(demo_.build(), ""); }
    // Stations 14 and 15 (PC consoles) and 24 (an ANSI terminal) are used by no other test.
    pty::PtyOptions station(int number) const { return demo_.station(number, "01/15/2027"); }
    static void start(pty::PtySession& session) {
        ASSERT_NO_FATAL_FAILURE(tmar_test::choose_program(session, "21  Quick Edit Values"));
        ASSERT_TRUE(session.wait_for_text("Turn Sure Off"));
    }
    static void leave(pty::PtySession& session) {
        session.type("Q\r");
        ASSERT_TRUE(session.wait_for_text("21  Quick Edit Values"));
        ASSERT_NO_FATAL_FAILURE(tmar_test::leave_module_menu(session));
        EXPECT_TRUE(session.terminal_modes_restored());
    }
    // A layout of the customer number and one field edited, then customer 001000 chosen: its
    // field is asked.
    static void edit_the_first_customer(pty::PtySession& session, const std::string& field, const char* label) {
        session.type("S\r1\r" + field + "\rE\rQ\rY\r");
        ASSERT_TRUE(session.wait_for_text("Select-"));
        session.type("E\r");
        ASSERT_TRUE(session.wait_for_text(label));
        session.type("001000\r");
        ASSERT_TRUE(session.wait_for_text("001000"));
    }
    // The edit confirmed and written, then the program left.
    static void confirm_and_leave(pty::PtySession& session) {
        ASSERT_TRUE(session.wait_for_text("ARE YOU SURE"));
        session.type("Y\r");
        session.pump(200);
        session.press("Up");
        ASSERT_TRUE(session.wait_for_text("Turn Sure Off"));
        ASSERT_NO_FATAL_FAILURE(leave(session));
    }

    tmar_test::DemoInstallation demo_;
};

TEST_F(QuickEditTerminal, ALayoutIsSpecifiedAndCustomersAreEditedWhileAnotherStationHoldsOne) {
    pty::PtySession first(station(14));
    start(first);
    // The layout: customers by name, the credit limit and the payment days edited, the
    // telephone shown.
    first.type("S\r");
    ASSERT_TRUE(first.wait_for_text("Ps Fld Md Field"));
    first.type("5\r");  // position 1 must be a key field
    ASSERT_TRUE(first.wait_for_text("Position 1 must be field 1, 2 or 8"));
    first.type("2\r10\rE\r24\rE\r8\rV\rQ\r");
    ASSERT_TRUE(first.wait_for_text("ARE YOU SURE"));
    first.type("Y\r");
    ASSERT_TRUE(first.wait_for_text("Select-"));

    // The second station holds Ashworth Farm Supply in its own edit.
    pty::PtySession second(station(24));
    start(second);
    second.type("S\r1\r10\rE\rQ\rY\r");
    ASSERT_TRUE(second.wait_for_text("Select-"));
    second.type("E\r");
    ASSERT_TRUE(second.wait_for_text("Credit Limit"));
    second.type("001040\r");
    ASSERT_TRUE(second.wait_for_text("001040"));
    second.pump(200);

    first.type("E\r");
    ASSERT_TRUE(first.wait_for_text("Payment Days"));
    first.type("Zim\r");
    ASSERT_TRUE(first.wait_for_text("Zimmerman Landscaping"));
    first.type("8000\r30\r");
    ASSERT_TRUE(first.wait_for_text("ARE YOU SURE"));
    first.type("Y\r");
    first.pump(200);
    first.type("Ashworth F\r");
    ASSERT_TRUE(first.wait_for_text("in use at another station"));
    // Asked again: the second station lets the customer go, and now it can be edited.
    second.press("Up");
    second.pump(200);
    first.type("Ashworth F\r");
    ASSERT_TRUE(first.wait_for_text("Ashworth Farm Supply"));
    first.type("1234.5\r45\r");
    ASSERT_TRUE(first.wait_for_text("ARE YOU SURE"));
    first.type("Y\r");
    first.pump(200);
    first.press("Up");
    ASSERT_TRUE(first.wait_for_text("Turn Sure Off"));

    // Without the confirmation the customer is written after its last field.
    first.type("T\r");
    ASSERT_TRUE(first.wait_for_text("Turn Sure On"));
    first.type("E\r");
    ASSERT_TRUE(first.wait_for_text("Payment Days"));
    first.type("Bell\r");
    ASSERT_TRUE(first.wait_for_text("Bellamy Heating & Air"));
    first.type("777\r7\r");
    first.pump(300);
    for (int row = 0; row < 25; ++row) EXPECT_EQ(first.row_text(row).find("ARE YOU SURE"), std::string::npos) << row;
    first.press("Up");
    ASSERT_TRUE(first.wait_for_text("Turn Sure On"));
    leave(first);
    second.press("Up");
    ASSERT_TRUE(second.wait_for_text("Turn Sure Off"));
    leave(second);

    EXPECT_EQ(demo_.check(), "");
    customer_test::CustomerFiles files(demo_.directory() + "/", 0);
    EXPECT_EQ(files.number(ZIMMERMAN, CU_CREDIT_LIMIT), 8000);
    EXPECT_EQ(files.number(ZIMMERMAN, CU_PAYMENT_DAYS), 30);
    EXPECT_EQ(files.number(ASHWORTH, CU_CREDIT_LIMIT), 1234.5);
    EXPECT_EQ(files.number(ASHWORTH, CU_PAYMENT_DAYS), 45);
    EXPECT_EQ(files.number(BELLAMY, CU_CREDIT_LIMIT), 777);
    EXPECT_EQ(files.number(BELLAMY, CU_PAYMENT_DAYS), 7);
}

TEST_F(QuickEditTerminal, APositionOneLayoutPagesThroughCustomersAndASalespersonMustBeOnFile) {
    const std::string customer_file = demo_.file("TMAR0101.DAT");
    pty::PtySession session(station(15));
    start(session);
    // Only the key field: a blank key steps through the customers by number, from the first.
    session.type("S\r1\rQ\rY\r");
    ASSERT_TRUE(session.wait_for_text("Select-"));
    const std::string before = tmar_test::read_file(customer_file);
    session.type("E\r");
    ASSERT_TRUE(session.wait_for_text("Customer Number"));
    session.type("\r");
    ASSERT_TRUE(session.wait_for_text("001000"));
    session.type("\r");
    ASSERT_TRUE(session.wait_for_text("001010"));
    // The key of the customer shown, typed again, takes that customer again; a blank key
    // then steps on from it.
    session.type("001010\r");
    session.pump(300);
    EXPECT_TRUE(session.screen().contains("001010"));
    EXPECT_FALSE(session.screen().contains("001020")) << session.screen().dump();
    session.type("\r");
    ASSERT_TRUE(session.wait_for_text("001020"));
    session.press("Up");
    ASSERT_TRUE(session.wait_for_text("Turn Sure Off"));
    EXPECT_EQ(tmar_test::read_file(customer_file), before);

    // A salesperson within the file's count but not on file is refused; 0 is taken.
    ASSERT_NO_FATAL_FAILURE(edit_the_first_customer(session, "12", "Salesperson Number"));
    session.type("15\r");
    ASSERT_TRUE(session.wait_for_text("Invalid entry"));
    session.type("0\r");
    ASSERT_NO_FATAL_FAILURE(confirm_and_leave(session));

    EXPECT_EQ(demo_.check(), "");
    customer_test::CustomerFiles files(demo_.directory() + "/", 0);
    EXPECT_EQ(files.number(1, CU_SALESPERSON), 0);
}

// The category code is part of the key of index file 05: edited here, the customer is
// re-keyed there, and the company still passes the check.
TEST_F(QuickEditTerminal, AnEditedCategoryReKeysTheCustomerInItsIndex) {
    pty::PtySession session(station(9));
    start(session);
    ASSERT_NO_FATAL_FAILURE(edit_the_first_customer(session, "9", "Category Code"));
    session.type("AAA\r");
    ASSERT_NO_FATAL_FAILURE(confirm_and_leave(session));

    customer_test::CustomerFiles files(demo_.directory() + "/", 0);
    EXPECT_NE(files.text(1, CU_CATEGORY).find("AAA"), std::string::npos) << files.text(1, CU_CATEGORY);
    EXPECT_EQ(demo_.check(), "");
}

}  // namespace
