/*
 * Builds the printable table of the stations signed on at an installation folder. The folder must
 * hold UTCONFIG.DAT, whose path is handed to the sign-on lookup; without it a SourceError is
 * thrown, so a mistyped folder is not mistaken for one with no stations.
 */
#include "admin/stations.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "admin/source_reader.h"
#include "platform/station_sign_on.h"

namespace admin {

namespace fs = std::filesystem;

std::string list_signed_on_stations(const std::string& folder) {
    const fs::path configuration = fs::path(folder) / "UTCONFIG.DAT";
    if (!fs::exists(configuration)) throw SourceError(folder + ": not an installation (it has no UTCONFIG.DAT)");
    const auto stations = dos::signed_on_stations(configuration.string().c_str());
    if (stations.empty()) return "No station is signed on at " + folder + ".\n";
    std::string out = "station  process  program   since\n";
    for (const dos::StationSignOn& s : stations) {
        char line[128];
        // Process 0 means there is no process number, program or start time to print for the
        // station.
        if (s.process == 0) {
            std::snprintf(line, sizeof line, "%7d  %s\n", s.station, "(a process of another machine)");
        } else {
            char since[32] = "-";
            const std::time_t at = static_cast<std::time_t>(s.since);
            // A start time of 0 or less keeps the dash; others are shown in local time.
            if (s.since > 0) std::strftime(since, sizeof since, "%Y-%m-%d %H:%M:%S", std::localtime(&at));
            std::snprintf(line, sizeof line, "%7d  %7d  %-8s  %s\n", s.station, static_cast<int>(s.process), s.program.c_str(), since);
        }
        out += line;
    }
    return out;
}

}  // namespace admin
