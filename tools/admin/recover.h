// Finishing what stations that were killed left in flight, as a station would at the start of
// its next step (data/step_log.h, data/key_journal.h): for when no station is working, or to
// know that nothing is left before a backup. Stations may be working meanwhile: only steps of
// stations that have ended are taken, each under the records' locks.
#pragma once

#include <string>
#include <vector>

namespace admin {

struct RecoveryDone {
    std::vector<std::string> lines;  // what was done, a line a company
    int left = 0;                    // steps that could not be finished here
};

RecoveryDone recover_installation(const std::string& folder);

}  // namespace admin
