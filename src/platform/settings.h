// The environment: the system's own variables (AUSER, AFILES, APROGS, AHELP, OSTYPE, TERMNO)
// and the settings of this layer (TMAR_TODAY, TMAR_DRIVE_X, TMAR_LPT1 ... TMAR_COM4).
#pragma once

namespace dos {

// The value of an environment variable, or nullptr when it is not set.
const char* environment(const char* name);

}  // namespace dos
