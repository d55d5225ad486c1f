/*
 * Turns text sources into lines of words, and texts back into quoted words. parse_source splits
 * each line with split_words, which converts UTF-8 to code page 437 as it goes, and keeps the
 * lines that have words. The SourceLine accessors then check and convert single words when a
 * caller asks for them. Failures tied to a line go through SourceLine::fail, which throws, so no
 * accessor returns an error value.
 */
#include "admin/source_reader.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/cp437.h"

namespace admin {

void SourceLine::fail(const std::string& what) const {
    throw SourceError(file + ":" + std::to_string(number) + ": " + what);
}

const std::string& SourceLine::word(size_t index) const {
    // The message names the last word present: asking for word 2 of the line report 1 says that a
    // value is missing after '1'.
    if (index >= words.size()) fail("a value is missing after '" + (words.empty() ? std::string() : words.back()) + "'");
    return words[index];
}

long SourceLine::integer(size_t index, long low, long high) const {
    const std::string& text = word(index);
    char* end = nullptr;
    // strtol reports overflow through errno and never clears it, so an ERANGE left by an earlier
    // call would refuse a good number.
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    // Trailing characters leave end short of the terminator, so 12x is refused. A quoted empty
    // word leaves end on the terminator and needs its own test.
    if (text.empty() || *end != '\0' || errno == ERANGE) fail("'" + text + "' is not a whole number");
    if (value < low || value > high)
        fail("'" + text + "' is outside " + std::to_string(low) + " to " + std::to_string(high));
    return value;
}

double SourceLine::decimal(size_t index) const {
    const std::string& text = word(index);
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') fail("'" + text + "' is not a number");
    return value;
}

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The sources are UTF-8; the files hold code page 437, the stations' character set. A
// character starting at text[i] is appended as its CP437 byte; one that code page 437 lacks,
// or bytes that are no UTF-8, stop the build at the line.
void append_cp437(const std::string& text, size_t& i, std::string& word, const SourceLine& where) {
    // next_utf8 moves i past the character, so its start is kept for the column (in bytes, from 1)
    // and for showing the character in the error.
    const size_t start = i;
    const char32_t character = tmar::next_utf8(text, i);
    if (character == tmar::NOT_UTF8) where.fail("the bytes at column " + std::to_string(start + 1) + " are not UTF-8");
    const int byte = tmar::cp437_from_unicode(character);
    if (byte < 0)
        where.fail("'" + text.substr(start, i - start) + "' has no form in code page 437, the character set of the stations");
    word += static_cast<char>(byte);
}

// Splits one line into words; a quoted word may hold blanks, '#' and the escapes \" \\ \n \t \xHH.
std::vector<std::string> split_words(const std::string& text, const SourceLine& where) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r') { ++i; continue; }
        // A '#' opens a comment only where a word would begin; a#b is one word.
        if (c == '#') break;
        std::string word;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                char q = text[i];
                // append_cp437 advances i over the whole character itself, so this case must
                // continue before the ++i below.
                if (static_cast<unsigned char>(q) >= 0x80) { append_cp437(text, i, word, where); continue; }
                ++i;
                if (q == '"') { closed = true; break; }
                if (q != '\\') { word += q; continue; }
                // A backslash at the very end of the line leaves the word open, and the line then
                // fails as unclosed.
                if (i >= text.size()) break;
                char e = text[i++];
                switch (e) {
                    case 'n': word += '\n'; break;
                    case 't': word += '\t'; break;
                    case 'x': {
                        int hi = i < text.size() ? hex_digit(text[i]) : -1;
                        int lo = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
                        if (hi < 0 || lo < 0) where.fail("\\x needs two hexadecimal digits");
                        // The byte goes in as it stands, with no conversion to code page 437: \x1b
                        // gives 1 * 16 + 11 = 27.
                        word += static_cast<char>(hi * 16 + lo);
                        i += 2;
                        break;
                    }
                    // The quote and the backslash arrive here, and so does any other escaped
                    // character, which stands for itself.
                    default: word += e; break;
                }
            }
            if (!closed) where.fail("a quoted text is not closed");
        } else {
            // A bare word ends only at a blank, so quotes and backslashes inside it are ordinary
            // characters.
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') {
                if (static_cast<unsigned char>(text[i]) >= 0x80) append_cp437(text, i, word, where);
                else word += text[i++];
            }
        }
        // A quoted empty text is pushed too, so "" can hold the place of a value.
        words.push_back(word);
    }
    return words;
}

}  // namespace

std::vector<SourceLine> parse_source(const std::string& text, const std::string& name) {
    std::vector<SourceLine> lines;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        SourceLine line;
        line.file = name;
        line.number = number;
        while (line.indent < static_cast<int>(raw.size()) && (raw[line.indent] == ' ' || raw[line.indent] == '\t'))
            ++line.indent;
        // The file name and number must be set by now, because split_words reports its errors
        // through this line.
        line.words = split_words(raw, line);
        if (!line.words.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<SourceLine> read_source(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SourceError(path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return parse_source(text.str(), path);
}

std::string upper_case(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string quote(const std::string& text) {
    static const char* digits = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c >= 0x80) {
            tmar::append_utf8(out, tmar::cp437_to_unicode(c));
        } else if (c < 0x20 || c == 0x7F) {
            // Two digits are written each time, so what follows cannot be taken into the escape:
            // byte 27 and then '1' gives \x1b1, which reads back as the same two characters.
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace admin
