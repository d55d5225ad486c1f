// Form entry end to end, in a pseudo-terminal: a test screen format added to the demo sources
// and built with them into an installation, entered through the real console of the installation's ANSI
// terminal. The operator enters, goes back, skips, is refused, picks customers from the look-up
// lists by arrows and by typing, and opens help.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "admin/installation_builder.h"
#include "support/pty_harness.h"
#include "support/scratch.h"
#include "session_support.h"

namespace {

const char* const TEST_SCREEN = R"(
program 50
  section 2
    text 3 1 "Customer"
    text 4 1 "Name"
    text 5 1 "Reference"
    text 6 1 "Amount"
    text 7 1 "Date"
    field 3 12 data 18 type T length 6 storage D file TMAR 1 2 style L mode M display D rule
    field 4 12 data 19 type T length 30 storage D file TMAR 1 2 mode I display D justify L
    field 5 12 data 1 type T length 8 storage V mode I display D justify R
    field 6 12 data 2 type D length 12 decimals 2 round N storage V mode I display D
    field 7 12 data 3 type J length 8 storage V mode I display D
    rule 3 12 "1" TMAR 2
    lookup 3 12 key 18 description 19 file 1 index 2
    lookup 4 12 key 19 description 18 file 1 index 3
)";

class FormEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // The demo sources with the test screen added, built as an administrator builds them.
        const std::string sources = scratch_.file("sources");
        std::filesystem::copy(std::string(TMAR_SOURCE_DIR) + "/install", sources, std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(sources + "/screens");
        tmar_test::write_file(sources + "/screens/TMAR50.txt", TEST_SCREEN);
        installation_ = scratch_.file("ar");
        admin::build_installation(sources, installation_, {});
        session_ = std::make_unique<pty::PtySession>(pty::PtyOptions{
            .arguments = {TMAR_PROGRAMS_DIR "/form_demo", std::string(TMAR_SOURCE_DIR) + "/install/terminals/ansi-terminal.term",
                          "ANSI TERMINAL"},
            .environment = {"AFILES=" + installation_ + "/", "AUSER=" + installation_ + "/", "TMAR_TODAY=12/22/2026"},
            .directory = installation_});
        ASSERT_TRUE(session_->wait_for_text("ready"));
    }
    void TearDown() override { form_test::finish_session(session_.get()); }
    std::string field(int row, int length) const { return session_->row_text(row).substr(12, length); }

    tmar_test::ScratchDirectory scratch_;
    std::string installation_;
    std::unique_ptr<pty::PtySession> session_;
};

TEST_F(FormEndToEnd, EnterGoBackAndFinish) {
    pty::PtySession& s = *session_;
    // The mandatory customer field refuses to be left blank.
    s.press("Down");
    ASSERT_TRUE(s.wait_for_text("Invalid entry, please try again"));
    // "0010" is completed to the first customer number that begins with it.
    s.type("0010");
    s.press("Enter");
    ASSERT_TRUE(s.wait_for_text("001000"));
    s.press("Down");  // the name as it is
    s.type("AB");
    s.press("Enter");
    ASSERT_TRUE(s.wait_for(
        [](const pty::TerminalScreen& screen) { return screen.row_text(5).find("      AB") != std::string::npos; },
        "the reference right-justified"));
    s.type("12.5");
    s.press("Enter");
    ASSERT_TRUE(s.wait_for_text("12.50"));
    // Back to the amount, which is kept with Down, then the date.
    s.press("Up");
    s.press("Down");
    s.type("12/25/26");
    s.press("Enter");
    ASSERT_TRUE(s.wait_for_text("1:0/"));
    // The rule completes the number; reading the customer is the program's business, so the
    // name (a field of the record buffer) is still empty.
    EXPECT_NE(s.row_text(24).find("[001000][]"), std::string::npos) << s.screen().dump();
    EXPECT_NE(s.row_text(24).find("[      AB] 12.50"), std::string::npos) << s.screen().dump();
    EXPECT_NE(s.row_text(7).find("12/25/26"), std::string::npos) << s.screen().dump();
}

TEST_F(FormEndToEnd, UpOnTheFirstFieldGoesBackASection) {
    session_->press("Up");
    ASSERT_TRUE(session_->wait_for_text("1:45/-2"));
}

TEST_F(FormEndToEnd, PickCustomersFromTheListsAndSkipTheRest) {
    pty::PtySession& s = *session_;
    // By number, with the arrows: the third customer.
    s.press("F6");
    ASSERT_TRUE(s.wait_for_text("<RTN>=Select"));
    ASSERT_TRUE(s.wait_for_text("Crandall Auto Parts"));
    s.press("Down");
    s.press("Down");
    s.press("Enter");
    ASSERT_TRUE(s.wait_for_text_gone("<RTN>=Select"));
    s.press("Enter");
    // By name, narrowed by typing.
    s.press("F6");
    ASSERT_TRUE(s.wait_for_text("<ESC>=Quit"));
    s.type("Th");
    ASSERT_TRUE(s.wait_for_text("Thackeray Auto Parts"));
    s.press("Down");
    s.press("Enter");
    ASSERT_TRUE(s.wait_for_text_gone("<ESC>=Quit"));
    ASSERT_TRUE(s.wait_for_text("Thackeray Building Materials"));
    s.press("Enter");
    // ";" finishes the section: the reference, amount and date keep their values.
    s.type(";");
    s.press("Enter");
    ASSERT_TRUE(s.wait_for_text("1:0/"));
    EXPECT_NE(s.row_text(24).find("[001020][Thackeray Building Materials"), std::string::npos) << s.screen().dump();
}

TEST_F(FormEndToEnd, HelpOnAField) {
    pty::PtySession& s = *session_;
    s.press("F1");
    ASSERT_TRUE(s.wait_for_text("The customer's number. Type it, or press F6"));
    ASSERT_TRUE(s.wait_for_text("Touch any key to continue:"));
    s.press("Enter");
    ASSERT_TRUE(s.wait_for_text_gone("Touch any key to continue:"));
    // The field is entered again after help.
    s.type("00159");
    s.press("Enter");
    s.type(";");
    s.press("Enter");
    ASSERT_TRUE(s.wait_for_text("1:0/"));
    EXPECT_NE(s.row_text(24).find("[001590]"), std::string::npos) << s.screen().dump();
}

}  // namespace
