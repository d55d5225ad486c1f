// A backup of an installation as its text sources: every file dumped into a folder laid out as
// `build` reads one, so that `tmar-admin build BACKUP NEW` makes the same installation again,
// byte for byte. Stations may be at work while it reads (records they hold are read as they
// stand and named by the session); a backup that must be consistent is taken while no station
// is signed on.
#pragma once

#include <string>
#include <vector>

namespace admin {

// Writes the sources of the installation `folder` into `target`, which must not exist yet.
// Returns one line per source written.
std::vector<std::string> back_up_installation(const std::string& folder, const std::string& target);

}  // namespace admin
