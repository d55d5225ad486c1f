// The common start of every program: station configuration, message cache, working date,
// the company of the application at this station, the operator's authorization and the
// company record.
#pragma once

#include <cstdint>

// The result of loading the company record, normally 0. Does not return when the station is
// sent to another program (station set-up, or the module menu after a refused authorization).
int16_t ut_prog_start();

// Loads the program's screen formats. When they cannot be loaded the station goes back to the
// module menu, once the operator has read the message saying why (the menu's screen would
// otherwise cover it at once). Returns only with the formats loaded.
void ut_prog_load_screens();
