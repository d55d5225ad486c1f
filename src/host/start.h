// The common start of every program: station configuration, message cache, working date,
// the company of the application at this station, the operator's authorization and the
// company record.
#pragma once

#include <cstdint>

// The result of loading the company record, normally 0. Does not return when the station is
// sent to another program (station set-up, or the module menu after a refused authorization).
int16_t ut_prog_start();
