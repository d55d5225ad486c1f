// Station records of the installation's two terminal types, read from their templates in
// install/terminals, with a working date: what tests write into their UTCONFIG.DAT.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tmar_test {

std::vector<uint8_t> ansi_terminal_record(const std::string& working_date);
std::vector<uint8_t> pc_console_record(const std::string& working_date);

}  // namespace tmar_test
