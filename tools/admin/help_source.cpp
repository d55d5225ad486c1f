/*
 * Converts help texts between three forms: the text source, a list of entries in memory and the
 * fixed-length records of a help file. Parsing checks the source line by line and returns the
 * entries sorted by key; writing hands them on to the overload that takes the entries themselves.
 * Reading a help file rebuilds the entries from its records, and formatting turns entries into
 * source text that the parser accepts. The checks count on fail not returning, since the
 * statements after them use what was just checked.
 */
#include "admin/help_source.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "admin/layout_file.h"
#include "platform/bytes.h"
#include "admin/help_record.h"

namespace admin {

namespace {

// Line number and line count each have one byte in the record, at offsets 6 and 7, so 255 is the
// highest either can hold.
constexpr size_t MAX_LINES = 255;

// The kind is compared as an unsigned byte, so that a letter above 127 sorts after the ASCII ones
// whether or not char is signed, as it does in the record's key bytes.
auto key_of(const HelpEntry& t) { return std::make_tuple(t.program, t.section, static_cast<uint8_t>(t.kind), t.data_number); }

}  // namespace

HelpSource parse_help_source(const std::vector<SourceLine>& lines) {
    HelpSource source;
    const SourceLine* header = nullptr;  // the help line of the text read last
    // Whether a text has lines is known only when the next help line or the end of the source
    // comes, so this runs at both places and reports at the help line of the text that is over.
    auto check_text_has_lines = [&] {
        if (header != nullptr && source.texts.back().lines.empty()) header->fail("a help text without lines");
    };
    for (const SourceLine& line : lines) {
        if (line.indent == 0) {
            check_text_has_lines();
            header = &line;
            if (line.word(0) != "help") line.fail("a help text begins with: help PROGRAM SECTION KIND DATA-NUMBER");
            if (line.words.size() != 5) line.fail("a help text begins with: help PROGRAM SECTION KIND DATA-NUMBER");
            HelpEntry text{};
            text.program = static_cast<uint8_t>(line.integer(1, 0, 255));
            text.section = static_cast<uint8_t>(line.integer(2, 0, 255));
            if (line.word(3).size() != 1) line.fail("the kind is one letter");
            text.kind = line.word(3)[0];
            text.data_number = static_cast<uint16_t>(line.integer(4, 0, 65535));
            // Two texts of one key would give records with equal key bytes, which a search could
            // not tell apart.
            for (const HelpEntry& other : source.texts)
                if (key_of(other) == key_of(text)) line.fail("this help text is given twice");
            source.texts.push_back(text);
            continue;
        }
        if (source.texts.empty()) line.fail("a text line before its help line");
        if (line.words.size() != 1) line.fail("a text line is one quoted text");
        if (line.words[0].size() > HR_TEXT_SIZE) line.fail("a text line has at most 60 characters");
        if (source.texts.back().lines.size() == MAX_LINES) line.fail("a help text has at most 255 lines");
        source.texts.back().lines.push_back(line.words[0]);
    }
    check_text_has_lines();
    std::stable_sort(source.texts.begin(), source.texts.end(), [](const HelpEntry& a, const HelpEntry& b) { return key_of(a) < key_of(b); });
    return source;
}

HelpSource read_help_source(const std::string& path) { return parse_help_source(read_source(path)); }

std::string format_help_source(const HelpSource& source) {
    std::string out;
    for (const HelpEntry& text : source.texts) {
        out += "help " + std::to_string(text.program) + " " + std::to_string(text.section) + " " + quote(std::string(1, text.kind)) + " " +
               std::to_string(text.data_number) + "\n";
        for (const std::string& line : text.lines) out += "  " + quote(line) + "\n";
    }
    return out;
}

// The entry list selects the overload for entries, so this is not a call of itself.
void write_help_file(const std::string& path, const HelpSource& source) { write_help_file(path, source.texts); }

HelpSource read_help_file(const std::string& path) {
    HelpSource source;
    for (const LayoutBytes& record : read_sorted_file(path, HELP_RECORD_SIZE)) {
        const char* at = reinterpret_cast<const char*>(record.data() + HR_TEXT);
        // A line that fills all 60 bytes has no closing zero, so the length search is bounded.
        std::string line(at, strnlen(at, HR_TEXT_SIZE));
        if (record[HR_LINE] == 1) {
            HelpEntry text{};
            text.program = record[HR_PROGRAM];
            text.section = record[HR_SECTION];
            text.kind = static_cast<char>(record[HR_KIND]);
            text.data_number = tmar::get_be16(record.data() + HR_DATA_NUMBER);
            source.texts.push_back(text);
        } else if (source.texts.empty()) {
            throw SourceError(path + ": a help line before the first line of its text");
        }
        source.texts.back().lines.push_back(line);
    }
    return source;
}

}  // namespace admin
