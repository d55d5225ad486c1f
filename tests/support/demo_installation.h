// The demo installation as the end-to-end tests of the product use it: built by tmar-admin
// from install/ into a scratch directory, run by the product's executables on stations of the
// demo, and checked and dumped by tmar-admin afterwards.
//
//   tmar_test::DemoInstallation demo;
//   ASSERT_EQ(demo.build(), "");
//   pty::PtySession session(demo.station(14, "01/15/2027"));
//   tmar_test::choose_program(session, "21  Quick Edit Values");
//   ...
//   tmar_test::leave_module_menu(session);
//   EXPECT_EQ(demo.check(), "");
//
// Each installation's stations run the product's executables from a programs' directory of its
// own, so tests that run at once may use the same station numbers.
#pragma once

#include <string>
#include <vector>

#include "support/pty_harness.h"
#include "support/scratch.h"

namespace tmar_test {

// What a run of tmar-admin printed (standard output and errors), and whether it succeeded.
struct ToolRun {
    bool succeeded = false;
    std::string printed;
};

class DemoInstallation {
public:
    DemoInstallation();
    // The installation's directory, without a trailing "/".
    const std::string& directory() const { return directory_; }
    std::string file(const std::string& name) const { return directory_ + "/" + name; }

    // Builds the installation afresh (what stood there is removed); `options` are those of
    // tmar-admin build. What the tool printed when it failed, else "".
    std::string build(const std::string& options = "");
    ToolRun run_tool(const std::string& arguments) const;
    // What tmar-admin printed when it failed, else "".
    std::string tool_failure(const std::string& arguments) const;
    // What tmar-admin check reports when the company is not sound, else "".
    std::string check() const { return tool_failure("check " + directory_); }
    // tmar-admin dump of a data file of the installation.
    ToolRun dump(const std::string& name) const { return run_tool("dump " + file(name)); }

    // A station of the demo at work on the installation on the working date `today`
    // ("MM/DD/YYYY"): `program` is the product's executable and its arguments.
    pty::PtyOptions station(int number, const std::string& today,
                            const std::vector<std::string>& program = {"TMAR0202"}) const;
    // Leaves the station unable to create its work file (the demo keeps it in the
    // installation's directory): a directory stands in its name. The name.
    std::string block_work_file(int station) const;

private:
    ScratchDirectory scratch_;
    std::string directory_;
    std::string programs_;  // APROGS of the stations, with its trailing "/"
};

// Waits for a program's line of the module menu ("21  Quick Edit Values") and types the
// program's number.
void choose_program(pty::PtySession& session, const std::string& menu_line);
// From the module menu through the product menu out of the product, and the end of it.
void leave_module_menu(pty::PtySession& session);
// Waits until the message line (row 23) begins with `message` and the wait for Return stands
// above it (row 22): what the operator must see before answering a message.
::testing::AssertionResult wait_for_message_and_wait(pty::PtySession& session, const std::string& message);
// The same, and the message still stands a moment later; then Return answers it, the screen
// shows `after`, and no second wait for Return follows.
void answer_standing_message(pty::PtySession& session, const std::string& message, const std::string& after);

}  // namespace tmar_test
