// The installation's error log, TMARERR.LOG: one line for each fatal stop and caught signal of
// a station, with the time (UTC), the station, the program and the process, so that an
// administrator who hears "the station just ended" has something to read. A line is appended
// whole with one write to a file opened for appending, so lines of stations that end at the
// same moment never mix. A log that cannot be written is left alone: the stop goes on.
#pragma once

#include <cstdint>

namespace dos {

// Where the log is (a DOS name, resolved now) and who writes it; set when the station is
// established and again when a program starts.
void set_error_log(const char* dos_name);
void set_error_log_writer(int station, const char* program);

// Appends one line with the text (line ends in it become blanks).
void log_error(const char* text);
// The same for a caught signal, from inside the signal handler: only calls that are safe there.
void log_signal_from_handler(int signal_number);

}  // namespace dos
