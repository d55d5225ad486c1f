/*
 * Rewrites a path text in place. The result grows in a separate string, so a value longer than its
 * $NAME cannot overwrite text still to be read; only the finished result is cut and copied back.
 */
#include "sys/path.h"

#include <cstring>
#include <string>

#include "base/byte_string.h"
#include "platform/settings.h"

namespace {

bool is_name_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Appends one character, turning "/" into "\" and dropping a separator that follows another.
void append_path_character(std::string& out, char c) {
    if (is_separator(c)) {
        if (!out.empty() && out.back() == '\\') return;
        c = '\\';
    }
    out += c;
}

}  // namespace

int16_t ut_path_expand(char* text, size_t capacity, int16_t add_separator) {
    // Without room for even the terminator nothing is written, and capacity - 1 below cannot wrap.
    if (capacity == 0) return 0;
    std::string out;
    if (ut_str_blank(text) == 0) {
        for (const char* p = text; *p != '\0' && *p != ' ';) {
            if (*p == '$' && is_name_character(p[1])) {
                const char* name_end = p + 1;
                while (is_name_character(*name_end)) ++name_end;
                const std::string name(p + 1, name_end);
                const char* value = dos::environment(name.c_str());
                for (const char* v = value != nullptr ? value : ""; *v != '\0'; ++v) append_path_character(out, *v);
                p = name_end;
            } else {
                append_path_character(out, *p);
                ++p;
            }
        }
        if (add_separator != 0) {
            if (out.size() == 1) {
                out += ':';
            } else if (!out.empty() && !is_separator(out.back())) {
                out += '\\';
            }
        }
    }
    const size_t kept = out.size() < capacity ? out.size() : capacity - 1;
    std::memcpy(text, out.data(), kept);
    text[kept] = '\0';
    return 0;
}
