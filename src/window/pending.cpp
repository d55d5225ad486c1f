// Bodies of help operations whose module has not landed yet, so that the library links. The
// help module's author removes this file when the module lands.
#include "window/help.h"

// No help file is read yet: every key has no text.
int16_t ut_help_show(int16_t, int16_t, char, int16_t) { return -1; }
