// Loading the station's configuration record from "UTCONFIG.DAT" at the start of every
// program, waiting while another station holds the file to define stations, and sending a
// station that has no configuration to the utility program that defines it.
#pragma once

#include <cstdint>

// Loads the station's record if it is not loaded yet and sets the display up from it;
// 0 or the reported SvcResult. Leaves for the station set-up program when the file is
// missing, the record cannot be read or the station is undefined.
int16_t ut_file_load_station();
// Shows the result (when not 0) and goes to program 2 of the utility application.
[[noreturn]] void ut_file_define_station(int16_t result);
