// Program 17 as an operator runs it on the demo installation, in a pseudo-terminal: from the
// module menu to Post Invoices, a customer found by name with the look-up list, a document of
// five lines, then a returned check and a service-charge document of last year. Afterwards the
// company passes the administrator's check and its files hold what was keyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "posting/posting_support.h"
#include "support/demo_installation.h"
#include "sys/date.h"

namespace {

constexpr int32_t ZIMMERMAN = 6;  // "Zimmerman Landscaping" of the demo company

class PostChargesTerminal : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(demo_.build(), ""); }

    // Station 27 (an ANSI TERMINAL of the demo) unless a test names another.
    pty::PtyOptions station(int number = 27) const { return demo_.station(number, "01/15/2027"); }

    tmar_test::DemoInstallation demo_;
};

// The open item of a reference, 0 when there is none.
int32_t item_of(posting_test::Station& station, const std::string& reference) {
    for (int32_t item : station.records(OPEN_ITEM_FILE))
        if (station.text(OPEN_ITEM_FILE, item, OI_REFERENCE) == reference) return item;
    return 0;
}

// The journal records of these references: how many, and the sum of their tax lines.
struct Journalled {
    int records = 0;
    double tax = 0;
};
Journalled journalled(posting_test::Station& station, std::initializer_list<std::string> references) {
    Journalled found;
    for (int32_t r : station.records(POSTING_JOURNAL_FILE)) {
        const std::string reference = station.text(POSTING_JOURNAL_FILE, r, JR_REFERENCE);
        if (std::find(references.begin(), references.end(), reference) == references.end()) continue;
        ++found.records;
        if (station.number(POSTING_JOURNAL_FILE, r, JR_LINE_TYPE) == double{LINE_TAX}) found.tax += station.number(POSTING_JOURNAL_FILE, r, JR_AMOUNT);
    }
    return found;
}

// From the module menu to a document of Zimmerman Landscaping keyed up to its tax line, which
// waits for the document's end: merchandise of 100.00 and its tax of 6.00.
void key_document_with_waiting_tax(pty::PtySession& session, const std::string& reference) {
    ASSERT_NO_FATAL_FAILURE(tmar_test::choose_program(session, "17  Post Charges"));
    ASSERT_TRUE(session.wait_for_text("Post Invoices"));
    session.type("P\r");
    ASSERT_TRUE(session.wait_for_text("Customer"));
    session.pump(100);
    session.type("001050\r");
    ASSERT_TRUE(session.wait_for_text("Zimmerman Landscaping"));
    session.type(reference + "\r\r\r\r\r");
    session.type("1\r\r\r\r0\r100\r\r");  // merchandise
    session.type("7\r\r\r6\r\r");          // tax: waits for the document's end
    ASSERT_TRUE(session.wait_for_text("106.00"));
}

TEST_F(PostChargesTerminal, InvoicesAReturnedCheckAndAServiceChargeArePostedFromTheScreens) {
    double balance_before = 0, last_year_before = 0, total_before = 0;
    {
        posting_test::Station station(demo_.directory() + "/");
        balance_before = station.number(CUSTOMER_FILE, ZIMMERMAN, CU_BALANCE);
        last_year_before = station.number(CUSTOMER_FILE, ZIMMERMAN, CU_SERVICE_LAST_YEAR);
        total_before = station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL);
    }
    pty::PtySession session(station());
    ASSERT_NO_FATAL_FAILURE(tmar_test::choose_program(session, "17  Post Charges"));
    ASSERT_TRUE(session.wait_for_text("Post Invoices"));
    session.type("P\r");
    ASSERT_TRUE(session.wait_for_text("Customer"));
    // F1 moves the look-up to the name; F6 lists the customers by name, typing narrows it.
    session.press("F1");
    session.pump(100);
    session.press("F6");
    ASSERT_TRUE(session.wait_for_text("Abbott Auto Parts"));
    // The list's typed text starts as the highlighted name: rubbed out, then typed anew.
    for (int i = 0; i < 30; ++i) session.press("Backspace");
    session.type("Zim");
    ASSERT_TRUE(session.wait_for_text("Zimmerman Landscaping"));
    session.press("Enter");
    ASSERT_TRUE(session.wait_for_text("Reference"));
    session.press("F1");  // the field's help
    ASSERT_TRUE(session.wait_for_text("The document's reference"));
    session.type(" ");  // any key ends the help
    ASSERT_TRUE(session.wait_for_text_gone("The document's reference"));
    session.type("E2E1\r");
    session.type("\r");        // the date: today
    session.type("\r\r\r");    // due date, discount date, description as offered
    ASSERT_TRUE(session.wait_for_text("01.15.27"));
    session.type("1\r\r\r\r60\r100\r\r");  // merchandise: class, salesperson, code as offered
    session.type("8\r\r10\r\r");           // a discount of the merchandise
    session.type("5\r\r\r12\r\r");         // taxable freight
    session.type("7\r\r\r7\r\r");          // tax: the customer's first tax code and its class
    session.type("7\r\r\r1\r\r");          // a second tax line
    ASSERT_TRUE(session.wait_for_text("110.00"));  // the document's total
    session.type("Q\r");

    // A returned check for the same customer, found by typing the start of its name.
    session.press("Up");
    ASSERT_TRUE(session.wait_for_text("Returned Check"));
    session.type("R\r");
    session.pump(200);
    session.type("Zimm\r");
    ASSERT_TRUE(session.wait_for_text("Reference"));
    session.type("RC1\r\r\r\r\r");
    session.type("1\r\r\r\r49.995\r\r");  // rounded to the cent: 50.00
    session.type("Q\r");

    // A service-charge document dated last year asks which year's total it belongs to.
    session.press("Up");
    ASSERT_TRUE(session.wait_for_text("Post Invoices"));
    session.type("P\r");
    session.pump(200);
    session.type("Zimm\r");
    session.type("SC1\r12.20.26\r\r\r\r");
    session.type("S\r\r9.50\r\r");
    ASSERT_TRUE(session.wait_for_text("T=this year"));
    // The question stands on a row of its own, nothing left of what stood there before.
    EXPECT_EQ(session.row_text(22).substr(0, 25), " Another year's document:");
    session.type("L\r");
    session.pump(300);
    session.press("Up");  // out of the next document's reference
    session.press("Up");  // out of the customer look-up
    ASSERT_TRUE(session.wait_for_text("Post Invoices"));
    session.type("Q\r");
    ASSERT_TRUE(session.wait_for_text("17  Post Charges"));
    ASSERT_NO_FATAL_FAILURE(tmar_test::leave_module_menu(session));
    EXPECT_TRUE(session.terminal_modes_restored());

    EXPECT_EQ(demo_.check(), "");
    posting_test::Station station(demo_.directory() + "/");
    const int32_t invoice = item_of(station, "E2E1");
    const int32_t returned = item_of(station, "RC1");
    const int32_t service = item_of(station, "SC1");
    ASSERT_NE(invoice, 0);
    ASSERT_NE(returned, 0);
    ASSERT_NE(service, 0);
    EXPECT_EQ(station.number(OPEN_ITEM_FILE, invoice, OI_AMOUNT), 110);
    EXPECT_EQ(station.number(OPEN_ITEM_FILE, invoice, OI_KIND), KIND_INVOICE);
    EXPECT_EQ(station.number(OPEN_ITEM_FILE, invoice, OI_DATE), ut_date_to_days("01.15.27"));
    EXPECT_EQ(station.number(OPEN_ITEM_FILE, returned, OI_KIND), KIND_RETURNED_CHECK);
    EXPECT_EQ(station.number(OPEN_ITEM_FILE, returned, OI_AMOUNT), 50);
    EXPECT_EQ(station.number(OPEN_ITEM_FILE, service, OI_KIND), KIND_SERVICE_CHARGE);
    EXPECT_EQ(station.number(OPEN_ITEM_FILE, service, OI_DATE), ut_date_to_days("12.20.26"));
    EXPECT_NEAR(station.number(CUSTOMER_FILE, ZIMMERMAN, CU_BALANCE), balance_before + 110 + 50 + 9.5, 0.005);
    EXPECT_NEAR(station.number(CUSTOMER_FILE, ZIMMERMAN, CU_SERVICE_LAST_YEAR), last_year_before + 9.5, 0.005);
    EXPECT_NEAR(station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL), total_before + 110 + 50 + 9.5, 0.005);
    // The journal: three lines of the invoice and its tax code's sum, the returned check, the
    // service charge.
    const Journalled documents = journalled(station, {"E2E1", "RC1", "SC1"});
    EXPECT_EQ(documents.records, 6);
    EXPECT_EQ(documents.tax, 8);

    // The administrator's dump shows the new documents and their journal records.
    for (const char* file : {"TMAR0106.DAT", "TMAR0116.DAT"}) {
        const tmar_test::ToolRun dump = demo_.dump(file);
        ASSERT_TRUE(dump.succeeded) << file;
        for (const char* reference : {"\"E2E1", "\"RC1", "\"SC1"})
            EXPECT_NE(dump.printed.find(reference), std::string::npos) << file << " " << reference;
    }
}

TEST_F(PostChargesTerminal, LeavingThroughTheAbortPromptJournalsTheDocumentsTaxLines) {
    pty::PtySession session(station(26));
    ASSERT_NO_FATAL_FAILURE(key_document_with_waiting_tax(session, "AB1"));
    session.press("Ctrl-Z");
    ASSERT_TRUE(session.wait_for_text("Abort exit"));
    session.type("M");
    ASSERT_TRUE(session.wait_for_text("17  Post Charges"));
    ASSERT_NO_FATAL_FAILURE(tmar_test::leave_module_menu(session));

    EXPECT_EQ(demo_.check(), "");
    posting_test::Station station(demo_.directory() + "/");
    const Journalled document = journalled(station, {"AB1"});
    EXPECT_EQ(document.records, 2);
    EXPECT_EQ(document.tax, 6);
}

// The terminal closed in the middle of a document (the kernel sends a hang-up): the program
// ends through its own end routine, which journals the tax line that waits for the document's
// end, and leaves the company sound.
TEST_F(PostChargesTerminal, AHangUpInTheMiddleOfADocumentJournalsItsTaxLines) {
    pty::PtySession session(station(28));
    ASSERT_NO_FATAL_FAILURE(key_document_with_waiting_tax(session, "HU1"));
    session.send_signal(SIGHUP);
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_status(), 255);  // the end after a caught signal

    EXPECT_EQ(demo_.check(), "");
    posting_test::Station station(demo_.directory() + "/");
    const Journalled document = journalled(station, {"HU1"});
    EXPECT_EQ(document.records, 2);
    EXPECT_EQ(document.tax, 6);
}

}  // namespace
