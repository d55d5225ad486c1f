// The stations signed on at an installation now, as the administrator asks before a backup,
// a rebuild or a copy: each station's number, its process, the program it runs and since
// when its process started.
#pragma once

#include <string>

namespace admin {

// The list as the tool prints it: a heading and a line a station, or a line saying that no
// station is signed on.
std::string list_signed_on_stations(const std::string& folder);

}  // namespace admin
