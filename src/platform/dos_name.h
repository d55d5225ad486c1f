// DOS file names on the host. A DOS name uses "\" or "/" between components and any case;
// the Parts upper-case every name before use, while an installation may live in a directory
// such as /srv/ar/. Each component is therefore matched case-insensitively against its
// directory (the exact name first), and a file that is created gets the upper-case name.
// A leading drive letter "X:" maps to the root named by the setting TMAR_DRIVE_X; without
// that setting the letter is an invalid drive.
#pragma once

#include <string>

namespace dos {

enum class NameUse {
    EXISTING,  // the file must exist: every component is looked up
    CREATE,    // the last component may be new; it then keeps the case given
};

// The host path for a DOS name, or false with errno/doserrno set (2/2 no such directory,
// 22/15 an unmapped drive letter).
bool host_path(const char* dos_name, NameUse use, std::string& path);

}  // namespace dos
