// Reading the installation's text sources: one record or field per line, words separated by
// blanks, "quoted texts" where a value holds blanks, and # comments. Every error names the
// file and the line so an administrator can mend the source at once.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace admin {

struct SourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct SourceLine {
    std::string file;
    int number = 0;
    int indent = 0;                  // leading blanks: nested lines of a block
    std::vector<std::string> words;  // quotes removed, escapes resolved

    [[noreturn]] void fail(const std::string& what) const;
    const std::string& word(size_t index) const;  // fails when the line is shorter
    long integer(size_t index, long low, long high) const;
    double decimal(size_t index) const;
};

// Reads a whole source file; blank and comment lines are dropped.
std::vector<SourceLine> read_source(const std::string& path);
// The same for text already in memory (the name is used in errors).
std::vector<SourceLine> parse_source(const std::string& text, const std::string& name);

// The text with its letters a-z made upper case, as the system makes its file names.
std::string upper_case(std::string text);

// Quotes a text so that parse_source gives it back unchanged.
std::string quote(const std::string& text);

}  // namespace admin
