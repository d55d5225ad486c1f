// Program 17 at a station on each of two machines, over the cluster's volume (scripts/cluster
// names the machines' mounts): the customer one machine is invoicing is refused to the other
// until the first has finished, and then both invoices are on file. Skipped without the cluster.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "posting/posting_support.h"
#include "support/pty_harness.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;

const std::string PRODUCT = TMAR_PRODUCT_DIR;
constexpr int32_t ZIMMERMAN = 6;  // customer 001050 of the demo company

std::string machine(int n) {
    const char* mount = std::getenv(("TMAR_CLUSTER_MACHINE_" + std::to_string(n)).c_str());
    return mount ? mount : "";
}

pty::PtyOptions station(const std::string& installation, int number) {
    return {.arguments = {PRODUCT + "/TMAR0202"},
            .environment = {"APROGS=" + PRODUCT + "/", "TERMNO=" + std::to_string(number), "TMAR_TODAY=01/15/2027"},
            .directory = installation};
}

// Program 17 up to the customer field of Post Invoices.
void open_post_invoices(pty::PtySession& session) {
    ASSERT_TRUE(session.wait_for_text("17  Post Charges"));
    session.type("17\r");
    ASSERT_TRUE(session.wait_for_text("Post Invoices"));
    session.type("P\r");
    ASSERT_TRUE(session.wait_for_text("Customer"));
}

// An invoice of one merchandise line of 100.00 for the customer already chosen.
void key_invoice(pty::PtySession& session, const std::string& reference) {
    ASSERT_TRUE(session.wait_for_text("Zimmerman Landscaping"));
    session.type(reference + "\r\r\r\r\r");
    session.type("1\r\r\r\r60\r100\r\r");
    ASSERT_TRUE(session.wait_for_text("100.00"));
    session.type("Q\r");
}

// Out of the next document's reference and the customer, back to the module menu.
void leave_post_invoices(pty::PtySession& session) {
    session.press("Up");
    session.press("Up");
    ASSERT_TRUE(session.wait_for_text("Post Invoices"));
    session.type("Q\r");
    ASSERT_TRUE(session.wait_for_text("17  Post Charges"));
}

TEST(ClusterTerminal, ACustomerInvoicedOnOneMachineWaitsForItOnTheOther) {
    if (machine(1).empty()) GTEST_SKIP() << "no cluster: run the tests under scripts/cluster";
    const std::string name = "terminal-" + std::to_string(::getpid());
    const std::string build = std::string(TMAR_BINARY_DIR) + "/tools/tmar-admin build " + TMAR_SOURCE_DIR + "/install " +
                              machine(1) + name + " >/dev/null";
    ASSERT_EQ(std::system(build.c_str()), 0);
    double balance_before = 0;
    {
        posting_test::Station files(machine(1) + name + "/");
        balance_before = files.number(CUSTOMER_FILE, ZIMMERMAN, CU_BALANCE);
    }

    // The second machine's station starts once the first is at work.
    pty::PtySession first(station(machine(1) + name, 5));
    open_post_invoices(first);
    pty::PtySession second(station(machine(2) + name, 6));
    open_post_invoices(second);
    first.type("001050\r");
    ASSERT_TRUE(first.wait_for_text("Zimmerman Landscaping"));
    second.type("001050\r");
    EXPECT_TRUE(second.wait_for_text("Record is in use at another station"));

    // The first machine ends its document and leaves the customer: only then is it free.
    key_invoice(first, "MACHINE1");
    leave_post_invoices(first);
    second.type("001050\r");
    key_invoice(second, "MACHINE2");
    leave_post_invoices(second);

    {
        posting_test::Station files(machine(2) + name + "/");
        EXPECT_NEAR(files.number(CUSTOMER_FILE, ZIMMERMAN, CU_BALANCE), balance_before + 200, 0.005);
    }
    const std::string check = std::string(TMAR_BINARY_DIR) + "/tools/tmar-admin check " + machine(1) + name + " >/dev/null";
    EXPECT_EQ(std::system(check.c_str()), 0);
    fs::remove_all(machine(1) + name);
}

}  // namespace
