#include "support/demo_installation.h"

#include <cstdlib>
#include <filesystem>

namespace tmar_test {

DemoInstallation::DemoInstallation() : directory_(scratch_.file("ar")) {}

std::string DemoInstallation::build(const std::string& options) {
    std::filesystem::remove_all(directory_);
    std::string arguments = "build " + std::string(TMAR_SOURCE_DIR) + "/install " + directory_;
    if (!options.empty()) arguments += " " + options;
    return tool_failure(arguments);
}

ToolRun DemoInstallation::run_tool(const std::string& arguments) const {
    const std::string log = scratch_.file("tool.log");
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
    const std::string product = TMAR_PRODUCT_DIR;
    std::vector<std::string> arguments = program;
    arguments[0] = product + "/" + arguments[0];
    return {.arguments = arguments,
            .environment = {"APROGS=" + product + "/", "TERMNO=" + std::to_string(number), "TMAR_TODAY=" + today},
            .directory = directory_};
}

void choose_program(pty::PtySession& session, const std::string& menu_line) {
    ASSERT_TRUE(session.wait_for_text(menu_line));
    session.type(menu_line.substr(0, menu_line.find(' ')) + "\r");
}

void leave_module_menu(pty::PtySession& session) {
    session.type("Q\r");
    ASSERT_TRUE(session.wait_for_text("Product Menu"));
    session.type("E\r");
    ASSERT_TRUE(session.wait_exit());
}

}  // namespace tmar_test
