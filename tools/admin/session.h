// The tool works on an installation's files through the same library as a station. A session
// hands every message the library would show to the tool's error output, since the tool has
// no screen to show it on and no operator to wait for.
#pragma once

namespace admin {

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

}  // namespace admin
