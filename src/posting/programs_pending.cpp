// Entries of the posting programs that are not written yet. Each program's author replaces
// its line here with the program.
#include "host/program.h"
#include "posting/programs.h"

int16_t ar_post_payments_start() { ut_prog_not_available(18, "Post Payments"); }
