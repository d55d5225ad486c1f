/*
 * Sets up a private copy of the demo for one test and drives its programs through the menus. The
 * constructor only links the executables; build() must run before a station is started, since it
 * makes the directory the station works in. Calls of tmar-admin go through run_tool(), which
 * captures what the tool prints, and station() turns a station number and a date into the options
 * for a pty::PtySession. The free functions then work on such a session, waiting for the expected
 * screen before they type.
 */
#include "support/demo_installation.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace tmar_test {

namespace {

const char* const PRODUCT_EXECUTABLES[] = {"TMAR0202", "TMAR0302", "TMARQC", "TMARQ", "TMAR0002", "UTIL0002"};

}  // namespace

// The installation's stations get a programs' directory of their own (links to the product's
// executables): a station's start-up writes and deletes a test file named by its number in
// that directory, and two tests starting the same station number at once in one shared
// directory could meet on it.
DemoInstallation::DemoInstallation() : directory_(scratch_.file("ar")), programs_(scratch_.file("programs/")) {
    std::filesystem::create_directories(programs_);
    for (const char* executable : PRODUCT_EXECUTABLES)
        std::filesystem::create_symlink(std::string(TMAR_PRODUCT_DIR) + "/" + executable, programs_ + executable);
}

// The old directory goes first, so nothing a former build or a station left there survives.
std::string DemoInstallation::build(const std::string& options) {
    std::filesystem::remove_all(directory_);
    std::string arguments = "build " + std::string(TMAR_SOURCE_DIR) + "/install " + directory_;
    if (!options.empty()) arguments += " " + options;
    return tool_failure(arguments);
}

ToolRun DemoInstallation::run_tool(const std::string& arguments) const {
    const std::string log = scratch_.file("tool.log");
    // The shell splits this line, so spaces in `arguments` separate the tool's arguments. Both
    // output streams go to one log, which the next run overwrites.
    const std::string command = std::string(TMAR_BINARY_DIR) + "/tools/tmar-admin " + arguments + " >" + log + " 2>&1";
    const bool succeeded = std::system(command.c_str()) == 0;
    return {succeeded, read_file(log)};
}

std::string DemoInstallation::tool_failure(const std::string& arguments) const {
    ToolRun run = run_tool(arguments);
    return run.succeeded ? "" : run.printed;
}

pty::PtyOptions DemoInstallation::station(int number, const std::string& today,
                                          const std::vector<std::string>& program) const {
    std::vector<std::string> arguments = program;
    // `program` must hold at least the executable's bare name; it becomes the path of this
    // installation's own link, such as programs/TMAR0202.
    arguments[0] = programs_ + arguments[0];
    return {.arguments = arguments,
            .environment = {"APROGS=" + programs_, "TERMNO=" + std::to_string(number), "TMAR_TODAY=" + today},
            .directory = directory_};
}

std::string DemoInstallation::block_work_file(int station) const {
    char name[16];
    // Station 7 gives "TMAR07WK.DAT". A file cannot be created or opened for writing under a name
    // that a directory holds.
    std::snprintf(name, sizeof name, "TMAR%02dWK.DAT", station);
    std::filesystem::create_directory(file(name));
    return name;
}

::testing::AssertionResult wait_for_message_and_wait(pty::PtySession& session, const std::string& message) {
    return session.wait_for(
        [&](const pty::TerminalScreen& screen) {
            // rfind with position 0 tests only the start of the row, so text further along does
            // not count.
            return screen.row_text(22).rfind("Please Enter RTN To Continue:", 0) == 0 &&
                   screen.row_text(23).rfind(message, 0) == 0;
        },
        message + " under the wait for Return");
}

void answer_standing_message(pty::PtySession& session, const std::string& message, const std::string& after) {
    ASSERT_TRUE(wait_for_message_and_wait(session, message));
    // Time for a later screen update to cover the message, which the next check would then notice.
    session.pump(300);
    EXPECT_NE(session.row_text(23).find(message), std::string::npos) << "covered";
    session.press("Enter");
    ASSERT_TRUE(session.wait_for_text(after));
    session.pump(200);
    EXPECT_FALSE(session.screen().contains("Please Enter RTN")) << "answered twice";
}

void choose_program(pty::PtySession& session, const std::string& menu_line) {
    ASSERT_TRUE(session.wait_for_text(menu_line));
    // The number is what stands before the first space: "21  Quick Edit Values" types "21" and
    // Return.
    session.type(menu_line.substr(0, menu_line.find(' ')) + "\r");
}

void leave_module_menu(pty::PtySession& session) {
    session.type("Q\r");
    // The E belongs to the product menu, so it is not typed until that menu shows.
    ASSERT_TRUE(session.wait_for_text("Product Menu"));
    session.type("E\r");
    ASSERT_TRUE(session.wait_exit());
}

}  // namespace tmar_test
