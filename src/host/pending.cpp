// Bodies of host operations whose module has not landed yet, so that the library links. The
// host module's author removes this file when the program host lands.
#include "host/program.h"

// Ends the program run as the real one does in the end: through the host's return point.
void ut_prog_goto(const char*) { throw ProgramEnd{1}; }
