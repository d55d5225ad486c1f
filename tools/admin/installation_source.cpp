/*
 * Parses the text sources of an installation, its messages and its companies into structures, and
 * formats such structures back into the same text. The parsers go line by line, choose by the
 * first word and check lengths and ranges at once, so that an error can name its line. In the
 * installation source, indented lines belong to the terminal, printer or application opened before
 * them. The formatters write blocks in an order the parsers accept and join equal neighbours of a
 * table into ranges. After a failed check the parsers count on fail not returning.
 */
#include "admin/installation_source.h"

#include "admin/terminal_source.h"

namespace admin {

namespace {

// "FIRST" or "FIRST-LAST" within low..high.
std::pair<int, int> parse_range(const SourceLine& line, size_t index, int low, int high) {
    // "3-7" is split into the words "3" and "7", and a plain "5" is used for both ends, so the
    // caller always gets a pair.
    const std::string& word = line.word(index);
    size_t dash = word.find('-');
    // The parts are put into a copy of the line, so the usual number check does the work and its
    // errors still point at the original place in the source.
    SourceLine one = line;
    one.words = {word.substr(0, dash), dash == std::string::npos ? word : word.substr(dash + 1)};
    int first = static_cast<int>(one.integer(0, low, high));
    // The first number is the lower limit of the second, so "7-3" is refused and callers can loop
    // from first to last.
    int last = static_cast<int>(one.integer(1, first, high));
    return {first, last};
}

// count includes the keyword itself, so "path 1 DIR" has three words.
void expect_words(const SourceLine& line, size_t count, const char* form) {
    if (line.words.size() != count) line.fail(std::string("expected: ") + form);
}

}  // namespace

// At most one of the three pointers is set at a time and tells which block is open. They point at
// the last element of a vector that may move when it grows, so each is cleared before another
// element is added.
InstallationSource parse_installation(const std::vector<SourceLine>& lines) {
    InstallationSource installation;
    installation.stations.fill(UNDEFINED_TERMINAL);
    PrinterSource* printer = nullptr;
    ApplicationSource* application = nullptr;
    TerminalTypeSource* terminal = nullptr;
    for (const SourceLine& line : lines) {
        const std::string& first = line.words[0];
        bool nested = line.indent > 0;
        // Tested before the other indented lines, so any word under a terminal is taken as a
        // setting, even "start" or "company". The lines are kept whole, place included, because
        // they are interpreted only when the terminal's record is made.
        if (nested && terminal) {
            terminal->settings.push_back(line);
            continue;
        }
        if (nested && (first == "start" || first == "end")) {
            if (!printer) line.fail("a control string must follow its printer");
            expect_words(line, 3, "start|end MODE \"TEXT\"");
            // The mode is the index into the printer's start or end strings. A second line for the
            // same mode replaces the first.
            int mode = static_cast<int>(line.integer(1, 0, 9));
            std::string text = line.word(2);
            if (text.size() > 14) line.fail("a control string has at most 14 bytes");
            (first == "start" ? printer->start : printer->end)[mode] = text;
            continue;
        }
        if (nested && first == "company") {
            if (!application) line.fail("a company must follow its application");
            expect_words(line, 3, "company FIRST[-LAST] CODE");
            auto [from, to] = parse_range(line, 1, 0, INSTALLATION_STATIONS - 1);
            if (line.word(2).size() != 2) line.fail("a company code has two characters");
            // Ranges may overlap and the later line wins: "company 0-9 AA" followed by "company 4
            // BB" leaves BB at station 4 only.
            for (int s = from; s <= to; ++s) application->companies[s] = line.word(2);
            continue;
        }
        // A line that gets this far ends the open block; the branches below open a new one where
        // their kind has indented lines.
        printer = nullptr;
        application = nullptr;
        terminal = nullptr;
        if (first == "terminal") {
            if (line.words.size() != 2 && line.words.size() != 3) line.fail("expected: terminal \"NAME\" [FILE]");
            if (line.word(1).size() > 24) line.fail("a terminal name has at most 24 characters");
            installation.terminals.push_back({line.word(1), line.words.size() == 3 ? line.word(2) : "", {}});
            // Only a terminal without a FILE word opens a block, since with one its description
            // comes from that file.
            if (line.words.size() == 2) terminal = &installation.terminals.back();
        } else if (first == "station") {
            expect_words(line, 3, "station FIRST[-LAST] \"TERMINAL\"");
            auto [from, to] = parse_range(line, 1, 0, INSTALLATION_STATIONS - 1);
            const std::string& type = line.word(2);
            // Types must stand above the stations that use them. The name for an undefined
            // terminal needs no definition, and stations without a line keep it from the fill at
            // the start.
            bool known = type == UNDEFINED_TERMINAL;
            for (const TerminalTypeSource& t : installation.terminals) known = known || t.name == type;
            if (!known) line.fail("terminal type '" + type + "' is not defined above");
            for (int s = from; s <= to; ++s) installation.stations[s] = type;
        } else if (first == "printer") {
            expect_words(line, 3, "printer NUMBER \"NAME\"");
            PrinterSource p;
            p.number = static_cast<int>(line.integer(1, 1, 99));
            p.name = line.word(2);
            if (p.name.size() > 24) line.fail("a printer name has at most 24 characters");
            installation.printers.push_back(p);
            printer = &installation.printers.back();
        } else if (first == "path") {
            expect_words(line, 3, "path INDEX \"DIRECTORY\"");
            long index = line.integer(1, 1, 255);
            // The list stores no numbers: a path's index is its position plus one, so the third
            // path line must say 3. A gap or a swap would make path indexes elsewhere point at the
            // wrong directory.
            if (index != static_cast<long>(installation.paths.size()) + 1)
                line.fail("path indexes are numbered 1, 2, 3 ... in order");
            if (line.word(2).size() > 51) line.fail("a directory has at most 51 characters");
            installation.paths.push_back(line.word(2));
        } else if (first == "application") {
            expect_words(line, 2, "application CODE");
            if (line.word(1).size() != 4) line.fail("an application code has four characters");
            installation.applications.push_back({line.word(1), {}});
            application = &installation.applications.back();
        } else {
            line.fail("unknown line '" + first + "' (terminal, station, printer, path or application)");
        }
    }
    return installation;
}

// A message line starts an entry and the "more" lines after it add to the same entry. Both
// branches leave the new text as the last line of the last message, which the two checks at the
// end of the loop rely on.
std::vector<MessageSource> parse_messages(const std::vector<SourceLine>& lines) {
    std::vector<MessageSource> messages;
    for (const SourceLine& line : lines) {
        const std::string& first = line.words[0];
        if (first == "more") {
            if (messages.empty()) line.fail("a further line must follow its message");
            expect_words(line, 2, "more \"TEXT\"");
            messages.back().lines.push_back(line.word(1));
        } else if (first == "message") {
            expect_words(line, 5, "message NUMBER TYPE MODE \"TEXT\"");
            MessageSource m;
            m.number = static_cast<int>(line.integer(1, 1, 9999));
            // Strictly ascending numbers also rule out duplicates, with a look at the previous
            // message only.
            if (!messages.empty() && messages.back().number >= m.number) line.fail("message numbers must ascend");
            if (line.word(2).size() != 1) line.fail("the type is one character");
            m.type = line.word(2)[0];
            const std::string& mode = line.word(3);
            if (mode != "W" && mode != "-") line.fail("the mode is W (window) or -");
            // The source writes "-" where the structure has a blank, so that the line always has
            // five words; format_messages turns it back.
            m.display = mode == "W" ? 'W' : ' ';
            m.lines.push_back(line.word(4));
            messages.push_back(m);
        } else {
            line.fail("unknown line '" + first + "' (message or more)");
        }
        // Applies to the line just added, whichever branch added it, so the limits are kept in one
        // place.
        if (messages.back().lines.back().size() > 60) line.fail("a message line has at most 60 characters");
        if (messages.back().lines.size() > 255) line.fail("a message has at most 255 lines");
    }
    return messages;
}

// The company's code is not part of its source and comes from the caller. Lines may stand in any
// order, and a repeated one replaces the earlier value.
CompanySource parse_company(const std::vector<SourceLine>& lines, const std::string& code) {
    CompanySource company;
    company.code = code;
    for (const SourceLine& line : lines) {
        const std::string& first = line.words[0];
        if (first == "application") {
            expect_words(line, 2, "application CODE");
            if (line.word(1).size() != 4) line.fail("an application code has four characters");
            company.application = line.word(1);
        } else if (first == "name") {
            expect_words(line, 2, "name \"TEXT\"");
            if (line.word(1).size() > 60) line.fail("a company name has at most 60 characters");
            company.name = line.word(1);
        } else if (first == "edition") {
            expect_words(line, 2, "edition \"TEXT\"");
            if (line.word(1).size() > 24) line.fail("an edition text has at most 24 characters");
            company.edition = line.word(1);
        } else if (first == "program") {
            expect_words(line, 3, "program FIRST[-LAST] PATH");
            auto [from, to] = parse_range(line, 1, 0, 99);
            uint8_t path = static_cast<uint8_t>(line.integer(2, 0, 255));
            // "program 10-12 3" gives programs 10, 11 and 12 path 3; a later line may change
            // single ones among them.
            for (int p = from; p <= to; ++p) company.program_paths[p] = path;
        } else if (first == "authorization") {
            expect_words(line, 3, "authorization NUMBER CODE");
            // The number is used directly as an index, so its upper limit must stay within the
            // size of codes.
            int number = static_cast<int>(line.integer(1, 0, 107));
            company.codes[number] = static_cast<uint16_t>(line.integer(2, 0, 32767));
        } else {
            line.fail("unknown line '" + first + "' (application, name, edition, program or authorization)");
        }
    }
    // Checked after the loop because the line may stand anywhere; with no line to blame, the error
    // names the company.
    if (company.application.empty())
        throw SourceError("the company sources of " + code + " name no application (application CODE)");
    return company;
}

namespace {

// The counterpart of parse_range: 4 and 4 give "4", 0 and 3 give "0-3".
std::string range_text(int first, int last) {
    return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

// Lines "WORD FIRST-LAST VALUE" for the runs of equal values of a table.
template <typename Table, typename Text>
void append_runs(std::string& out, const char* prefix, const Table& table, size_t count, Text text, bool skip_empty) {
    // Each pass takes the longest run of equal values and goes on behind it. Values A, A, A, B
    // give the lines "0-2 A" and "3 B". With skip_empty a run whose text is empty gets no line,
    // but its places are still counted, so the numbers after it stay right.
    for (size_t first = 0; first < count;) {
        size_t last = first;
        while (last + 1 < count && table[last + 1] == table[first]) ++last;
        std::string value = text(table[first]);
        if (!(skip_empty && value.empty()))
            out += prefix + range_text(static_cast<int>(first), static_cast<int>(last)) + " " + value + "\n";
        first = last + 1;
    }
}

}  // namespace

// terminals must hold a record for each of the installation's terminals, in the same order, as
// read_station_config delivers them. Terminals are written before stations because
// parse_installation accepts only types defined above.
std::string format_installation(const InstallationSource& installation, const std::vector<std::vector<uint8_t>>& terminals) {
    std::string out;
    for (size_t t = 0; t < installation.terminals.size(); ++t) {
        out += "terminal " + quote(installation.terminals[t].name) + "\n";
        std::string settings = format_terminal(terminals[t]);
        for (size_t at = 0; at < settings.size();) {
            // Indents the settings line by line, which makes them part of the terminal's block
            // when read again. The loop needs a newline at the end of every line, the last
            // included, for end + 1 to move forward.
            size_t end = settings.find('\n', at);
            out += "  " + settings.substr(at, end - at) + "\n";
            at = end + 1;
        }
    }
    // The undefined name is written without quotes. Nothing is skipped, so every station appears
    // in some range.
    append_runs(out, "station ", installation.stations, INSTALLATION_STATIONS,
                [](const std::string& type) { return type == UNDEFINED_TERMINAL ? type : quote(type); }, false);
    for (const PrinterSource& p : installation.printers) {
        out += "printer " + std::to_string(p.number) + " " + quote(p.name) + "\n";
        for (int m = 0; m < 10; ++m) {
            // Empty control strings are left out; a mode without a line stays empty when the text
            // is read.
            if (!p.start[m].empty()) out += "  start " + std::to_string(m) + " " + quote(p.start[m]) + "\n";
            if (!p.end[m].empty()) out += "  end " + std::to_string(m) + " " + quote(p.end[m]) + "\n";
        }
    }
    return out + format_paths(installation) + format_applications(installation);
}

// Writes position plus one, the numbering parse_installation insists on.
std::string format_paths(const InstallationSource& installation) {
    std::string out;
    for (size_t i = 0; i < installation.paths.size(); ++i)
        out += "path " + std::to_string(i + 1) + " " + quote(installation.paths[i]) + "\n";
    return out;
}

std::string format_applications(const InstallationSource& installation) {
    std::string out;
    for (const ApplicationSource& a : installation.applications) {
        out += "application " + a.code + "\n";
        // Stations without a company are skipped: with "AA" at stations 0 to 3 and nothing after,
        // the only line is "company 0-3 AA".
        append_runs(out, "  company ", a.companies, INSTALLATION_STATIONS, [](const std::string& c) { return c; }, true);
    }
    return out;
}

std::string format_messages(const std::vector<MessageSource>& messages) {
    std::string out;
    for (const MessageSource& m : messages) {
        // Even a message without lines gets a quoted empty text, so that the line keeps the five
        // words parse_messages expects. Its further lines follow as "more" lines.
        out += "message " + std::to_string(m.number) + " " + std::string(1, m.type) + " " + (m.display == 'W' ? "W" : "-") +
               " " + quote(m.lines.empty() ? std::string() : m.lines[0]) + "\n";
        for (size_t i = 1; i < m.lines.size(); ++i) out += "more " + quote(m.lines[i]) + "\n";
    }
    return out;
}

std::string format_company(const CompanySource& company) {
    std::string out = "application " + company.application + "\nname " + quote(company.name) + "\nedition " +
                      quote(company.edition) + "\n";
    // Path 0 is turned into an empty text and so skipped: path 1 for programs 0 to 9 and 0 for the
    // rest gives just "program 0-9 1".
    append_runs(out, "program ", company.program_paths, company.program_paths.size(),
                [](uint8_t path) { return path == 0 ? std::string() : std::to_string(path); }, true);
    // Written one by one, as an authorization line takes a single number and no range; codes of 0
    // are left out.
    for (size_t n = 0; n < company.codes.size(); ++n)
        if (company.codes[n] != 0) out += "authorization " + std::to_string(n) + " " + std::to_string(company.codes[n]) + "\n";
    return out;
}

}  // namespace admin
