// The tool works on an installation's files through the same library as a station. A session
// hands every message the library would show to the tool's error output, since the tool has
// no screen to show it on and no operator to wait for.
//
// Stations may be at work while the tool reads. A session reads like a reader that needs no
// record lock: a record a station holds is read as it stands on disk, and noted, so that the
// tool can say which records were held while it read them. Waits for a lock (an index header
// in the middle of an update) are bounded, so the tool reports a held file instead of hanging.
#pragma once

#include <string>
#include <vector>

namespace admin {

// How long the tool waits for a lock a station holds before it reports the file as held.
constexpr int LOCK_WAIT_LIMIT_MS = 2000;

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // "TMAR0101.DAT record 5" for each record read while a station held it, in the order
    // first met, each once.
    static std::vector<std::string> held_while_read();
};

}  // namespace admin
