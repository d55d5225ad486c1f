/*
 * Thin layer over the C library's environment calls; setting a variable overwrites any earlier
 * value.
 */
#include "platform/settings.h"

#include <cstdlib>

namespace dos {

const char* environment(const char* name) { return std::getenv(name); }

void set_environment(const char* name, const char* value) {
    if (value == nullptr)
        unsetenv(name);
    else
        setenv(name, value, 1);
}

}  // namespace dos
