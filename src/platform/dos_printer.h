// The printer devices LPTn, COMn and PRN (= LPT1). Each maps to a host destination by the
// setting of its name, TMAR_LPT1 ... TMAR_COM4: a path, which the output is appended to, or
// "|" followed by a command and its arguments separated by blanks, which is run without a
// shell (e.g. "|lp -d office"). A device whose setting is unset or empty cannot be opened
// (errno 2 / doserrno 2), nor one whose path cannot be written or whose command is not found.
//
// What is written to an open printer is spooled to an unnamed temporary file, and closing the
// printer hands the whole report over at once: appended to the path under a write lock (so
// that the reports of two stations never interleave, and a report that does not fit is taken
// back out), or given to the command as its standard input, one job per report. A station
// never waits on a printer while it writes; a command that has not ended a few seconds after
// the hand-over is left to run on. The command's own output is discarded so that it cannot
// write over the screen.
#pragma once

#include <cstdint>
#include <string>

namespace dos {

// The setting name for a DOS device name ("LPT2" -> "TMAR_LPT2", "prn" -> "TMAR_LPT1"), or
// false when the name is not a printer device.
bool printer_setting_name(const char* dos_name, std::string& setting);

// Opens a spool for the destination of the setting; returns the handle or -1.
int16_t open_printer(const std::string& setting);

// For close_handle: hands the spool of a printer handle (its descriptor) to the destination.
// 0, or -1 with the error set and printer_failure() telling what went wrong.
int deliver_printer(int16_t handle, int spool_descriptor);

// For a handle table emptied without closing: forgets the destination of a printer handle.
void discard_printer(int16_t handle);

// The last failure of a hand-over: the destination and what happened ("|lp -d office: ended
// with status 1"); empty when the last one went well.
const std::string& printer_failure();

}  // namespace dos
