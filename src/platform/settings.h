// The environment: the system's own variables (AUSER, AFILES, APROGS, AHELP, OSTYPE, TERMNO)
// and the settings of this layer (TMAR_TODAY, TMAR_DRIVE_X, TMAR_LPT1 ... TMAR_COM4).
#pragma once

namespace dos {

// The value of an environment variable, or nullptr when it is not set.
const char* environment(const char* name);
// Sets a variable for this program and the programs it starts; nullptr removes it.
void set_environment(const char* name, const char* value);

}  // namespace dos
