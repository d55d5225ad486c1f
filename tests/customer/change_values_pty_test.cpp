// Program 22 as an operator runs it on the demo installation, in a pseudo-terminal: every
// credit limit of the customers named A to C raised by 10%, then one category moved to
// another code. Meanwhile a second station that asks for the program is told the customers
// are in use. Afterwards the company passes the administrator's check.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "customer/change_values_support.h"
#include "receivables/receivables.h"
#include "support/demo_installation.h"

namespace {

class ChangeValuesTerminal : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(demo_.build(), ""); }
    // Station 12 (a PC console) and 25 (an ANSI terminal) are used by no other test (a
    // station's start-up writes a file named by its number into the shared APROGS directory).
    pty::PtyOptions station(int number) const { return demo_.station(number, "01/15/2027"); }
    struct Customer {
        std::string name;
        std::string category;
        double credit_limit;
    };
    std::map<int32_t, Customer> customers() const {
        customer_test::CustomerFiles files(demo_.directory() + "/", 0);
        std::map<int32_t, Customer> all;
        for (int32_t r : files.records())
            all[r] = {files.text(r, CU_NAME), files.text(r, CU_CATEGORY), files.number(r, CU_CREDIT_LIMIT)};
        return all;
    }

    tmar_test::DemoInstallation demo_;
};

TEST_F(ChangeValuesTerminal, CreditLimitsOfANameRangeAreRaisedAndACategoryIsMoved) {
    const std::map<int32_t, Customer> before = customers();
    pty::PtySession session(station(12));
    ASSERT_NO_FATAL_FAILURE(tmar_test::choose_program(session, "22  Change Values"));
    ASSERT_TRUE(session.wait_for_text("Ln Field Conversion"));
    ASSERT_TRUE(session.wait_for_text("Select-"));

    // A second station asking for the program meets the files held by the first.
    {
        pty::PtySession second(station(25));
        ASSERT_NO_FATAL_FAILURE(tmar_test::choose_program(second, "22  Change Values"));
        ASSERT_TRUE(second.wait_for_text("in use at another station"));
        second.type("\r");
        ASSERT_TRUE(second.wait_for_text("22  Change Values"));
        // Program 17 cannot open the customers either (it says so and goes back to the menu).
        const size_t from = second.output().size();
        second.type("17\r");
        ASSERT_TRUE(second.wait_for_output("in use at another station", from));
    }

    session.type("C\r");
    session.type("9\r");
    ASSERT_TRUE(session.wait_for_text("Credit Limit"));
    session.type("*1.1\r");
    ASSERT_TRUE(session.wait_for_text("*1.10"));
    session.type("Q\r");
    ASSERT_TRUE(session.wait_for_text("Range: No., C, R or Q"));
    session.type("1\r");
    ASSERT_TRUE(session.wait_for_text("From"));
    session.type("A\rC\r");
    session.type("Q\r");
    ASSERT_TRUE(session.wait_for_text("ARE YOU SURE"));
    session.type("Y\r");
    ASSERT_TRUE(session.wait_for_text("Select-"));
    session.pump(200);

    // Every customer of category GOVT moves to PUBLIC.
    session.type("C\r");
    session.type("8\rPUBLIC\r");
    session.type("Q\r");
    ASSERT_TRUE(session.wait_for_text("Range: No., C, R or Q"));
    session.type("8\r");
    ASSERT_TRUE(session.wait_for_text("Category Code"));
    session.type("GOVT\rGOVT\rQ\r");
    ASSERT_TRUE(session.wait_for_text("ARE YOU SURE"));
    session.type("Y\r");
    ASSERT_TRUE(session.wait_for_text("Select-"));
    session.pump(200);
    session.type("Q\r");
    ASSERT_TRUE(session.wait_for_text("22  Change Values"));
    ASSERT_NO_FATAL_FAILURE(tmar_test::leave_module_menu(session));
    EXPECT_TRUE(session.terminal_modes_restored());

    EXPECT_EQ(demo_.check(), "");
    const std::map<int32_t, Customer> after = customers();
    ASSERT_EQ(after.size(), before.size());
    int raised = 0, moved = 0;
    for (const auto& [record, was] : before) {
        const Customer& now = after.at(record);
        const bool in_range = was.name[0] >= 'A' && was.name[0] <= 'C';
        const double expected = in_range ? std::round(was.credit_limit * 110) / 100 : was.credit_limit;
        EXPECT_NEAR(now.credit_limit, expected, 0.005) << was.name;
        EXPECT_EQ(now.category, was.category == "GOVT    " ? "  PUBLIC" : was.category) << was.name;
        raised += in_range && was.credit_limit != 0 ? 1 : 0;
        moved += was.category == "GOVT    " ? 1 : 0;
    }
    EXPECT_GT(raised, 0);
    EXPECT_GT(moved, 0);
}

}  // namespace
