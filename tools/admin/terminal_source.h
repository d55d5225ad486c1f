// Terminal types in their text form (install/terminals/*.term, the form is described at the
// top of ansi-terminal.term) and as the terminal description of a station record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "admin/source_reader.h"

namespace admin {

// The station record (810 bytes) of a terminal type: its description, its name, no working
// date yet (the first program start sets it).
std::vector<uint8_t> parse_terminal(const std::vector<SourceLine>& lines, const std::string& name);
std::vector<uint8_t> read_terminal_template(const std::string& path, const std::string& name);

// The text form of a station record's terminal description (its name is not part of it).
std::string format_terminal(const std::vector<uint8_t>& record);

}  // namespace admin
