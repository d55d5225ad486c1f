// Building an installation directory from its text sources: the station configuration with
// its printers, the terminal types, the application and path tables, the message file and
// the files of every company. Everything is read and checked first and written into a
// directory beside the target, which takes the target's name only when all is written, so a
// failed build leaves nothing behind.
#pragma once

#include <string>

#include "admin/company_builder.h"

namespace admin {

// Builds `target` (which must not exist yet) from the sources in `sources`; throws
// SourceError naming the file and line of the first problem.
void build_installation(const std::string& sources, const std::string& target, const Capacities& capacities);

// The terminal types of an installation, for the station set-up: "UTTERMTB.DAT", record 0
// with the FileHeader, then one station record (810 bytes) per terminal type.
constexpr const char* TERMINAL_TYPE_FILE = "UTTERMTB.DAT";

}  // namespace admin
