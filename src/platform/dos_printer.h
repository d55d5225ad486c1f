// The printer devices LPTn, COMn and PRN (= LPT1). Each maps to a host destination by the
// setting of its name, TMAR_LPT1 ... TMAR_COM4: a path, which the output is appended to, or
// "|" followed by a command and its arguments separated by blanks, which is run without a
// shell with the output piped to it (e.g. "|lp -d office"). The command's own output is
// discarded so that it cannot write over the screen. A device whose setting is unset or empty
// cannot be opened (errno 2 / doserrno 2).
#pragma once

#include <cstdint>
#include <string>

namespace dos {

// The setting name for a DOS device name ("LPT2" -> "TMAR_LPT2", "prn" -> "TMAR_LPT1"), or
// false when the name is not a printer device.
bool printer_setting_name(const char* dos_name, std::string& setting);

// Opens the destination of the setting; returns the handle or -1.
int16_t open_printer(const std::string& setting);

}  // namespace dos
