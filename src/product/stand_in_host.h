// The host of a stand-in executable for another part of the product (the product menu, the
// station set-up). Its one program is not a row of the receivables program table, so it runs
// here behind a return point of its own; every other ProgramName it is left with is handed
// over to the executable that holds it, as the module's own hosts hand programs over.
#pragma once

#include "host/program.h"

// Runs `entry` while the next ProgramName has the key `own_key` (the whole name for the
// product menu), and hands every other name over. Never returns.
[[noreturn]] void run_stand_in(const char* own_name, const char* own_key, ProgramEntryFunction entry, int argc, char** argv);
