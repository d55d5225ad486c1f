// Path texts typed by operators or taken from tables, and the test whether a directory can
// take new files.
#pragma once

#include <cstddef>
#include <cstdint>

// Expands the path in place: "$NAME" becomes the environment variable's value (empty when not
// set), "/" becomes "\", doubled separators collapse to one, and reading stops at the first
// blank. An empty or blank text becomes empty. With `add_separator`, a single character (a
// drive letter) gets ":" and a longer result that does not end in a separator gets "\".
// The result is cut to fit `capacity` bytes, NUL included. Returns 0.
int16_t ut_path_expand(char* text, size_t capacity, int16_t add_separator);

template <size_t N>
int16_t ut_path_expand(char (&text)[N], int16_t add_separator) {
    return ut_path_expand(static_cast<char*>(text), N, add_separator);
}

// 0 when a file can be created in the directory (a prefix ending in a separator, or empty for
// the current directory), -1 otherwise. The test file "Q2YXTFnn.TMP" is removed again.
int16_t ut_path_writable(const char* directory);
