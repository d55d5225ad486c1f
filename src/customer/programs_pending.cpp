// Entries of the customer programs that are not written yet. Each program's author replaces
// its line here with the program.
#include "customer/programs.h"
#include "host/program.h"

int16_t ar_quick_edit_start() { ut_prog_not_available(21, "Quick Edit Values"); }
