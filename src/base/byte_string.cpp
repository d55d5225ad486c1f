/*
 * Fills, copies, swaps and compares areas whose length the caller gives, at most 65535 bytes a
 * call; the text routines instead run up to the NUL, so their text must have one.
 */
#include "base/byte_string.h"

#include <cstring>

void ut_mem_fill(void* destination, uint16_t count, uint8_t byte) { std::memset(destination, byte, count); }

void ut_mem_copy(const void* source, void* destination, uint16_t count) {
    std::memmove(destination, source, count);
}

void ut_mem_swap(void* first, void* second, uint16_t count) {
    auto* a = static_cast<uint8_t*>(first);
    auto* b = static_cast<uint8_t*>(second);
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t kept = a[i];
        a[i] = b[i];
        b[i] = kept;
    }
}

int16_t ut_mem_compare(const void* first, const void* second, uint16_t count) {
    const auto* a = static_cast<const uint8_t*>(first);
    const auto* b = static_cast<const uint8_t*>(second);
    for (uint16_t i = 0; i < count; ++i) {
        // Both bytes widen to int before the subtraction, so the result lies within -255 to 255
        // and always fits: 80h against 7Fh gives 1.
        if (a[i] != b[i]) return static_cast<int16_t>(a[i] - b[i]);
    }
    return 0;
}

int16_t ut_mem_all(const void* area, uint16_t count, uint8_t byte) {
    const auto* p = static_cast<const uint8_t*>(area);
    // With a count of 0 nothing is tested and the result is 0, a match.
    for (uint16_t i = 0; i < count; ++i) {
        if (p[i] != byte) return -1;
    }
    return 0;
}

int16_t ut_str_blank(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != ' ') return 0;
    }
    return -1;
}

char* ut_str_upper(char* text) {
    for (char* p = text; *p != '\0'; ++p) {
        // Bytes above 7Fh, such as accented letters, stay unchanged whatever the locale.
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    }
    return text;
}
