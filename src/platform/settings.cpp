#include "platform/settings.h"

#include <cstdlib>

namespace dos {

const char* environment(const char* name) { return std::getenv(name); }

}  // namespace dos
