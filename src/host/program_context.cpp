// The running program's identity. It lives apart from the host loop so that every part of the
// library can read it without pulling the host in.
#include "host/program.h"

ProgramContext g_program;
