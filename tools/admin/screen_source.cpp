/*
 * Turns screen definitions from text lines into fixed-size records and back. On the way in,
 * parse_screen_source picks a parser by each line's first word, then sorts the records and refuses
 * duplicates; write_screen_file adds a counted first record per program and the index. On the way
 * out, read_screen_file regroups the records by program and format_screen_source prints them. The
 * writer does not sort, so its input must already be in the order the parser leaves. Parsers start
 * from zeroed records, which is why the formatters can leave out most properties that are zero.
 */
#include "admin/screen_source.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "layout/layout_record.h"
#include "platform/bytes.h"

namespace admin {

namespace {

LayoutBytes new_record(uint8_t program, uint8_t section, uint8_t kind, const SourceLine& line) {
    LayoutBytes record(LAYOUT_RECORD_SIZE, 0);
    record[SF_PROGRAM] = program;
    record[SF_SECTION] = section;
    record[SF_KIND] = kind;
    record[SF_ROW] = static_cast<uint8_t>(line.integer(1, 0, 255));
    record[SF_COLUMN] = static_cast<uint8_t>(line.integer(2, 0, 255));
    return record;
}

// Takes exactly one byte, so a character encoded in several bytes is refused too.
uint8_t letter_at(const SourceLine& line, size_t index) {
    const std::string& word = line.word(index);
    if (word.size() != 1) line.fail("\"" + word + "\" is not a single letter");
    return static_cast<uint8_t>(word[0]);
}

std::string letter(uint8_t value) { return quote(std::string(1, static_cast<char>(value))); }
std::string at_place(const LayoutBytes& record) { return std::to_string(record[SF_ROW]) + " " + std::to_string(record[SF_COLUMN]); }

// Optional trailing words "highlight", "step N", "width N" of texts and lines.
void parse_drawing_options(const SourceLine& line, size_t first, LayoutBytes& record) {
    // Each ++i in the loop steps over the value word that follows "step" or "width". On a text
    // record those two words end up in the last branch and are refused.
    for (size_t i = first; i < line.words.size(); ++i) {
        const std::string& word = line.words[i];
        if (word == "highlight") {
            record[SCR_HIGHLIGHT] = 'H';
        } else if (word == "step" && record[SF_KIND] == SCREEN_KIND_LINE) {
            record[SCR_LINE_STEP] = layout_byte(line, ++i);
        } else if (word == "width" && record[SF_KIND] == SCREEN_KIND_LINE) {
            record[SCR_LINE_NUMBER_WIDTH] = layout_byte(line, ++i);
        } else {
            line.fail("unknown word \"" + word + "\"");
        }
    }
}

// Words of one field property.
struct Property {
    const char* name;
    int offset;
    enum { BYTE, LETTER, FLAG, WORD16 } form;
};
// Drives both parse_field_properties and format_field_properties, so an entry added here is read
// and printed alike. Its order is the order of the printed words.
constexpr Property FIELD_PROPERTIES[] = {
    {"data", SCR_DATA_NUMBER, Property::WORD16},      {"type", SCR_TYPE, Property::LETTER},
    {"length", SCR_LENGTH, Property::BYTE},           {"storage", SCR_STORAGE, Property::LETTER},
    {"decimals", SCR_DECIMALS, Property::BYTE},       {"round", SCR_ROUNDING, Property::LETTER},
    {"style", SCR_ENTRY_STYLE, Property::LETTER},     {"mode", SCR_ENTRY_MODE, Property::LETTER},
    {"display", SCR_DISPLAY, Property::LETTER},       {"justify", SCR_JUSTIFY, Property::LETTER},
    {"rule", SCR_HAS_RULE, Property::FLAG},           {"repeats", SCR_REPEATS, Property::FLAG},
    {"decimals-index", SCR_DECIMALS_INDEX, Property::BYTE},
};
constexpr uint8_t FLAG_SET[] = {'Y', 1};  // rule: "Y"; repeats: 1 in byte 28

// The two flags are stored differently: the rule flag as a letter, the repeats flag as the number
// 1.
uint8_t flag_value(int offset) { return offset == SCR_HAS_RULE ? FLAG_SET[0] : FLAG_SET[1]; }

}  // namespace

void parse_field_properties(const SourceLine& line, size_t first, LayoutBytes& record) {
    for (size_t i = first; i < line.words.size(); ++i) {
        const std::string& word = line.words[i];
        if (word == "nosign") {
            // The sign setting shares the decimals byte as its top bit: "decimals 2 nosign" gives
            // 0x02 | 0x80 = 0x82.
            record[SCR_DECIMALS] |= 0x80;
            continue;
        }
        if (word == "file") {
            put_layout_text(line, record, SCR_APPLICATION, SCR_APPLICATION_SIZE, line.word(i + 1));
            record[SCR_FILE_NUMBER] = layout_byte(line, i + 2);
            record[SCR_RECORD_SECTION] = layout_byte(line, i + 3);
            // Passes the application, file number and record section; the loop's own ++i then
            // moves on to the next property.
            i += 3;
            continue;
        }
        const Property* property = nullptr;
        for (const Property& p : FIELD_PROPERTIES)
            if (word == p.name) property = &p;
        if (property == nullptr) line.fail("unknown field property \"" + word + "\"");
        switch (property->form) {
        case Property::FLAG: record[property->offset] = flag_value(property->offset); break;
        // Keeping the top bit lets "nosign" stand before "decimals" as well: 0x80 is already
        // there, and "decimals 2" makes it 0x82.
        case Property::BYTE: record[property->offset] = static_cast<uint8_t>((record[property->offset] & 0x80) | layout_byte(line, ++i)); break;
        case Property::LETTER: record[property->offset] = letter_at(line, ++i); break;
        case Property::WORD16: tmar::put_be16(record.data() + property->offset, static_cast<uint16_t>(line.integer(++i, 0, 65535))); break;
        }
    }
}

// Prints what parse_field_properties reads back to the same bytes. Zero values are left out
// because parsing starts from a zeroed record, except for the data number, which is printed even
// when it is 0.
std::string format_field_properties(const LayoutBytes& record) {
    std::string out;
    for (const Property& p : FIELD_PROPERTIES) {
        // Without the mask a field with 2 decimals and no sign column would print as "decimals
        // 130". The top bit is printed as "nosign" at the end, even when the count itself is 0 and
        // left out.
        const uint8_t value = p.offset == SCR_DECIMALS ? static_cast<uint8_t>(record[p.offset] & 0x7F) : record[p.offset];
        if (p.form == Property::WORD16) {
            out += std::string(" ") + p.name + " " + std::to_string(tmar::get_be16(record.data() + p.offset));
        } else if (value == 0) {
            continue;
        } else if (p.form == Property::FLAG) {
            out += std::string(" ") + p.name;
        } else if (p.form == Property::BYTE) {
            out += std::string(" ") + p.name + " " + std::to_string(value);
        } else {
            out += std::string(" ") + p.name + " " + letter(value);
        }
    }
    const std::string application = layout_text(record, SCR_APPLICATION, SCR_APPLICATION_SIZE);
    // One value that is set brings out all three, since the parser takes the three words after
    // "file" by position.
    if (!application.empty() || record[SCR_FILE_NUMBER] != 0 || record[SCR_RECORD_SECTION] != 0)
        out += " file " + quote(application) + " " + std::to_string(record[SCR_FILE_NUMBER]) + " " + std::to_string(record[SCR_RECORD_SECTION]);
    if (record[SCR_DECIMALS] & 0x80) out += " nosign";
    return out;
}

namespace {

LayoutBytes parse_rule(const SourceLine& line, LayoutBytes record) {
    const std::string kind = line.word(3);
    if (kind.size() != 1) line.fail("rule kind \"" + kind + "\" is not a single letter");
    record[SCR_RULE_KIND] = static_cast<uint8_t>(kind[0]);
    // From here on, end counts the words that belong to the rule itself. A trailing "data N" is
    // taken off first, so that the checks below need not allow for it: "rule 4 10 1 AR 3 data 7"
    // has 8 words, end drops to 6, and the file rule's check passes.
    size_t end = line.words.size();
    if (end >= 6 && line.words[end - 2] == "data") {
        tmar::put_be16(record.data() + SCR_RULE_DATA_NUMBER, static_cast<uint16_t>(line.integer(end - 1, 0, 65535)));
        end -= 2;
    }
    switch (kind[0]) {
    case '1': case 'V': case 'D': case '2':
        if (end != 6) line.fail("a file rule names an application and a file number");
        put_layout_text(line, record, SCR_RULE_FILE_APPLICATION, SCR_APPLICATION_SIZE, line.word(4));
        record[SCR_RULE_FILE_NUMBER] = layout_byte(line, 5);
        break;
    case '3': case 'S': {
        // Each value is closed by a bar, the last one too: the values A and B are stored as "A|B|"
        // with a count of 2. The first value is word 4, hence end - 4.
        std::string values;
        for (size_t i = 4; i < end; ++i) values += line.words[i] + "|";
        put_layout_text(line, record, SCR_RULE_LIST_VALUES, SCR_RULE_LIST_SIZE, values);
        record[SCR_RULE_LIST_COUNT] = static_cast<uint8_t>(end - 4);
        break;
    }
    default:
        if (end != 6) line.fail("a range rule has a lowest and a highest value");
        put_layout_text(line, record, SCR_RULE_LOW, SCR_RULE_LOW_SIZE, line.word(4));
        put_layout_text(line, record, SCR_RULE_HIGH, SCR_RULE_HIGH_SIZE, line.word(5));
    }
    return record;
}

std::string format_rule(const LayoutBytes& r) {
    std::string out = "rule " + at_place(r) + " " + letter(r[SCR_RULE_KIND]);
    switch (r[SCR_RULE_KIND]) {
    case '1': case 'V': case 'D': case '2':
        out += " " + quote(layout_text(r, SCR_RULE_FILE_APPLICATION, SCR_APPLICATION_SIZE)) + " " + std::to_string(r[SCR_RULE_FILE_NUMBER]);
        break;
    case '3': case 'S': {
        // The values are split at the bars, not by the stored count. "A|B|" gives A and B and
        // stops, as the last bar leaves nothing behind it; text after a last bar is printed as one
        // more value.
        std::string values = layout_text(r, SCR_RULE_LIST_VALUES, SCR_RULE_LIST_SIZE);
        for (size_t at = 0; at < values.size();) {
            const size_t bar = values.find('|', at);
            out += " " + quote(values.substr(at, bar - at));
            if (bar == std::string::npos) break;
            at = bar + 1;
        }
        break;
    }
    default:
        out += " " + quote(layout_text(r, SCR_RULE_LOW, SCR_RULE_LOW_SIZE)) + " " + quote(layout_text(r, SCR_RULE_HIGH, SCR_RULE_HIGH_SIZE));
    }
    // Printed last because parse_rule looks for "data N" only in the last two words. A data number
    // of 0 is the same as none given.
    const uint16_t data = tmar::get_be16(r.data() + SCR_RULE_DATA_NUMBER);
    if (data != 0) out += " data " + std::to_string(data);
    return out;
}

// One line of places becomes as many records as it takes, 12 places each: the first at the
// place of the section's first input field, the others behind it at the next columns.
std::vector<LayoutBytes> parse_occurs(const SourceLine& line, const LayoutBytes& first) {
    constexpr size_t MOST_PLACES = 256;  // byte 8 holds the count less one
    // The first three words are the record word, the row and the column. With fewer words the
    // unsigned subtraction would wrap to a huge number, which the upper limit refuses.
    const size_t places = line.words.size() - 3;
    if (places < 1 || places > MOST_PLACES) line.fail("an occurrence table has 1 to 256 places");
    // Rounds up to whole records: 30 places at 12 a record give (30 + 11) / 12 = 3.
    const size_t records = (places + SCR_OCCURS_PLACE_COUNT - 1) / SCR_OCCURS_PLACE_COUNT;
    // The last record's column must still fit a byte: a table of 3 records can start at column 253
    // at the furthest, taking 253, 254 and 255.
    if (first[SF_COLUMN] + records - 1 > 255) line.fail("an occurrence table this long needs a column further left");
    std::vector<LayoutBytes> out(records, first);
    for (size_t r = 0; r < records; ++r) {
        out[r][SF_COLUMN] = static_cast<uint8_t>(first[SF_COLUMN] + r);
        // Every record carries the size of the whole table, not of its own share: all 3 records of
        // a 30-place table hold 29. continues_table relies on this to tell that they belong
        // together.
        out[r][SCR_OCCURS_COUNT] = static_cast<uint8_t>(places - 1);
    }
    for (size_t i = 0; i < places; ++i) {
        const std::string& word = line.words[3 + i];
        const size_t colon = word.find(':');
        if (colon == std::string::npos) line.fail("\"" + word + "\" is not ROW:COLUMN");
        // A copy of the line with only its words replaced, so that layout_byte can check both
        // numbers while an error still names the source line. "3:40" becomes the words "3" and
        // "40".
        SourceLine pair = line;
        pair.words = {word.substr(0, colon), word.substr(colon + 1)};
        // Place 26 of a table has i = 25, which goes to record 25 / 12 = 2, slot 25 % 12 = 1.
        LayoutBytes& record = out[i / SCR_OCCURS_PLACE_COUNT];
        const size_t within = i % SCR_OCCURS_PLACE_COUNT;
        record[SCR_OCCURS_PLACES + 2 * within] = layout_byte(pair, 0);
        record[SCR_OCCURS_PLACES + 2 * within + 1] = layout_byte(pair, 1);
    }
    return out;
}

// A record continues the table when it has the same section, row and count and lies exactly
// records_before columns to the right. For a table at column 10, the third record must be at
// column 12.
bool continues_table(const LayoutBytes& table, const LayoutBytes& next, size_t records_before) {
    return next[SF_SECTION] == table[SF_SECTION] && next[SF_KIND] == SCREEN_KIND_OCCURS && next[SF_ROW] == table[SF_ROW] &&
           next[SF_COLUMN] == table[SF_COLUMN] + records_before && next[SCR_OCCURS_COUNT] == table[SCR_OCCURS_COUNT];
}

// The table at records[at] on one line, with the places of the records that continue it;
// `used` is the number of records the line stands for.
std::string format_occurs(const std::vector<LayoutBytes>& records, size_t at, size_t* used) {
    const LayoutBytes& table = records[at];
    const size_t count = table[SCR_OCCURS_COUNT] + 1u;
    size_t held = 1;
    // Takes records only while the count calls for more places: a count of 30 stops at 3 records,
    // since 36 places are enough. It also stops early when the next record does not continue the
    // table.
    while (held * SCR_OCCURS_PLACE_COUNT < count && at + held < records.size() && continues_table(table, records[at + held], held))
        ++held;
    *used = held;
    std::string out = "occurs " + at_place(table);
    // The smaller number keeps the loop within the records found: a count of 30 with a single
    // record prints 12 places.
    for (size_t i = 0; i < std::min(count, held * SCR_OCCURS_PLACE_COUNT); ++i) {
        const LayoutBytes& r = records[at + i / SCR_OCCURS_PLACE_COUNT];
        const size_t within = i % SCR_OCCURS_PLACE_COUNT;
        out += " " + std::to_string(r[SCR_OCCURS_PLACES + 2 * within]) + ":" + std::to_string(r[SCR_OCCURS_PLACES + 2 * within + 1]);
    }
    return out;
}

LayoutBytes parse_lookup(const SourceLine& line, LayoutBytes record) {
    // A look-up without an application holds blanks there instead of zeros. format_lookup takes an
    // all-blank name as not given.
    std::memset(record.data() + SCR_LOOKUP_APPLICATION, ' ', SCR_APPLICATION_SIZE);
    for (size_t i = 3; i < line.words.size(); ++i) {
        const std::string& word = line.words[i];
        // The key is the one signed number among these words, so it is stored and read back with
        // the signed 16-bit calls.
        if (word == "key") tmar::put_be16s(record.data() + SCR_LOOKUP_KEY_DATA, static_cast<int16_t>(line.integer(++i, -32768, 32767)));
        else if (word == "description") tmar::put_be16(record.data() + SCR_LOOKUP_DESCRIPTION, static_cast<uint16_t>(line.integer(++i, 0, 65535)));
        else if (word == "file") record[SCR_LOOKUP_FILE] = layout_byte(line, ++i);
        else if (word == "index") record[SCR_LOOKUP_INDEX] = layout_byte(line, ++i);
        else if (word == "right") record[SCR_LOOKUP_RIGHT] = 'R';
        else if (word == "application") {
            // Clears the default blanks first, so that none of them is left behind a shorter name.
            std::memset(record.data() + SCR_LOOKUP_APPLICATION, 0, SCR_APPLICATION_SIZE);
            put_layout_text(line, record, SCR_LOOKUP_APPLICATION, SCR_APPLICATION_SIZE, line.word(++i));
        } else line.fail("unknown look-up property \"" + word + "\"");
    }
    return record;
}

// Prints key, description, file and index even when they are 0; only the application and "right"
// are left out when not set. The words may be read back in any order, as parse_lookup goes by
// name.
std::string format_lookup(const LayoutBytes& r) {
    std::string out = "lookup " + at_place(r) + " key " + std::to_string(tmar::get_be16s(r.data() + SCR_LOOKUP_KEY_DATA)) +
                      " description " + std::to_string(tmar::get_be16(r.data() + SCR_LOOKUP_DESCRIPTION)) + " file " +
                      std::to_string(r[SCR_LOOKUP_FILE]) + " index " + std::to_string(r[SCR_LOOKUP_INDEX]);
    const std::string application = layout_text(r, SCR_LOOKUP_APPLICATION, SCR_APPLICATION_SIZE);
    if (application.find_first_not_of(' ') != std::string::npos) out += " application " + quote(application);
    if (r[SCR_LOOKUP_RIGHT] == 'R') out += " right";
    return out;
}

// Step and width are looked at for line records only, matching parse_drawing_options, which
// accepts them nowhere else.
std::string drawing_options(const LayoutBytes& r) {
    std::string out;
    if (r[SF_KIND] == SCREEN_KIND_LINE) {
        if (r[SCR_LINE_STEP] != 0) out += " step " + std::to_string(r[SCR_LINE_STEP]);
        if (r[SCR_LINE_NUMBER_WIDTH] != 0) out += " width " + std::to_string(r[SCR_LINE_NUMBER_WIDTH]);
    }
    if (r[SCR_HIGHLIGHT] != 0) out += " highlight";
    return out;
}

// Handles the lines that stand for exactly one record. An "occurs" line can need several, so
// parse_screen_source sends it to parse_occurs before coming here.
LayoutBytes parse_record(const SourceLine& line, uint8_t program, uint8_t section) {
    const std::string& what = line.word(0);
    if (what == "header") {
        LayoutBytes r = new_record(program, section, SCREEN_KIND_HEADER, line);
        r[SCR_HEADER_LAST_ROW] = layout_byte(line, 3);
        r[SCR_HEADER_LAST_COLUMN] = layout_byte(line, 4);
        // Reading words 3 and 4 does not notice surplus words, so the exact count is checked as
        // well.
        if (line.words.size() != 5) line.fail("a header has a row, a column, a last row and a last column");
        return r;
    }
    if (what == "text") {
        LayoutBytes r = new_record(program, section, SCREEN_KIND_TEXT, line);
        put_layout_text(line, r, SCR_TEXT, SCR_TEXT_SIZE, line.word(3));
        parse_drawing_options(line, 4, r);
        return r;
    }
    if (what == "line") {
        LayoutBytes r = new_record(program, section, SCREEN_KIND_LINE, line);
        r[SCR_LINE_LAST_ROW] = layout_byte(line, 3);
        r[SCR_LINE_LAST_COLUMN] = layout_byte(line, 4);
        put_layout_text(line, r, SCR_LINE_CHARACTER, SCR_LINE_CHARACTER_SIZE, line.word(5));
        parse_drawing_options(line, 6, r);
        return r;
    }
    if (what == "field") {
        LayoutBytes r = new_record(program, section, SCREEN_KIND_INPUT, line);
        parse_field_properties(line, 3, r);
        return r;
    }
    if (what == "rule") return parse_rule(line, new_record(program, section, SCREEN_KIND_RULE, line));
    if (what == "lookup") return parse_lookup(line, new_record(program, section, SCREEN_KIND_LOOKUP, line));
    line.fail("unknown record \"" + what + "\"");
}

// The counterpart of parse_record. Occurrence tables must not be passed in: format_screen_source
// gives them to format_occurs, and here their kind would end in the error at the bottom.
std::string format_record(const LayoutBytes& r) {
    switch (r[SF_KIND]) {
    case SCREEN_KIND_HEADER:
        return "header " + at_place(r) + " " + std::to_string(r[SCR_HEADER_LAST_ROW]) + " " + std::to_string(r[SCR_HEADER_LAST_COLUMN]);
    case SCREEN_KIND_TEXT: return "text " + at_place(r) + " " + quote(layout_text(r, SCR_TEXT, SCR_TEXT_SIZE)) + drawing_options(r);
    case SCREEN_KIND_LINE:
        return "line " + at_place(r) + " " + std::to_string(r[SCR_LINE_LAST_ROW]) + " " + std::to_string(r[SCR_LINE_LAST_COLUMN]) + " " +
               quote(layout_text(r, SCR_LINE_CHARACTER, SCR_LINE_CHARACTER_SIZE)) + drawing_options(r);
    case SCREEN_KIND_INPUT: return "field " + at_place(r) + format_field_properties(r);
    case SCREEN_KIND_RULE: return format_rule(r);
    case SCREEN_KIND_LOOKUP: return format_lookup(r);
    default: throw SourceError("a screen record of kind " + std::to_string(r[SF_KIND]) + " has no source form");
    }
}

// Compares only the leading bytes, up to two short of SCR_PROPERTIES. Records that differ only
// behind them rank as equal, which parse_screen_source reports as duplicates.
bool sorts_before(const LayoutBytes& a, const LayoutBytes& b) {
    return std::lexicographical_compare(a.begin(), a.begin() + SCR_PROPERTIES - 2, b.begin(), b.begin() + SCR_PROPERTIES - 2);
}

}  // namespace

ScreenSource parse_screen_source(const std::vector<SourceLine>& lines) {
    ScreenSource source;
    // Remembers the line that opened each program, both to refuse a second one and to name the
    // source file in the duplicate error after the loop. The pointers lead into lines, so lines
    // must not change meanwhile.
    std::map<uint8_t, const SourceLine*> seen;
    int section = -1;
    for (const SourceLine& line : lines) {
        const std::string& what = line.word(0);
        if (what == "program") {
            const auto program = static_cast<uint8_t>(line.integer(1, 0, 255));
            if (seen.count(program) != 0) line.fail("program " + std::to_string(program) + " is given twice");
            seen[program] = &line;
            source.programs.push_back({program, {}});
            // Forgets the previous program's section, so a record directly under a new program
            // line is refused instead of landing in a section of the same number.
            section = -1;
        } else if (what == "section") {
            if (source.programs.empty()) line.fail("a section outside a program");
            // Section 0 cannot be written in the source because it marks a program's first record
            // in the file, where read_screen_file starts a new program.
            section = static_cast<int>(line.integer(1, 1, 254));
        } else {
            if (section < 0) line.fail("a record outside a section");
            ScreenProgram& program = source.programs.back();
            const auto in_section = static_cast<uint8_t>(section);
            if (what == "occurs") {
                // The records of a long table are checked for duplicates one by one below, so a
                // second table on one of the columns they take up is refused.
                for (LayoutBytes& r : parse_occurs(line, new_record(program.program, in_section, SCREEN_KIND_OCCURS, line)))
                    program.records.push_back(std::move(r));
            } else {
                program.records.push_back(parse_record(line, program.program, in_section));
            }
        }
    }
    for (ScreenProgram& program : source.programs) {
        // Sections and records may come in any order in the source, and a section may be opened
        // more than once; sorting brings its records together.
        std::stable_sort(program.records.begin(), program.records.end(), sorts_before);
        for (size_t i = 1; i < program.records.size(); ++i) {
            // After sorting, a record that does not come strictly before its neighbour must be
            // equal to it in the compared bytes.
            if (!sorts_before(program.records[i - 1], program.records[i]))
                throw SourceError(seen[program.program]->file + ": program " + std::to_string(program.program) +
                                  " has two records of one kind at one place in section " +
                                  std::to_string(program.records[i][SF_SECTION]));
        }
    }
    // write_screen_file takes the highest program number from the last entry, so the programs must
    // be in ascending order.
    std::sort(source.programs.begin(), source.programs.end(),
              [](const ScreenProgram& a, const ScreenProgram& b) { return a.program < b.program; });
    return source;
}

ScreenSource read_screen_source(const std::string& path) { return parse_screen_source(read_source(path)); }

std::string format_screen_source(const ScreenSource& source) {
    std::string out;
    for (const ScreenProgram& program : source.programs) {
        out += "program " + std::to_string(program.program) + "\n";
        // No record has section -1, so the first record of each program prints its section line.
        int section = -1;
        for (size_t at = 0; at < program.records.size();) {
            const LayoutBytes& record = program.records[at];
            if (record[SF_SECTION] != section) {
                section = record[SF_SECTION];
                out += "  section " + std::to_string(section) + "\n";
            }
            size_t used = 1;
            const std::string text = record[SF_KIND] == SCREEN_KIND_OCCURS ? format_occurs(program.records, at, &used) : format_record(record);
            out += "    " + text + "\n";
            // Moves past all the records the printed line stands for, which is more than one for a
            // long occurrence table.
            at += used;
        }
    }
    return out;
}

// Expects programs in ascending order and each program's records sorted, and writes them as they
// come. The counts in the first records and the index are worked out anew from the records given.
void write_screen_file(const std::string& path, const ScreenSource& source) {
    std::vector<LayoutBytes> sorted;
    std::map<uint8_t, int32_t> first_records;
    for (const ScreenProgram& program : source.programs) {
        LayoutBytes first(LAYOUT_RECORD_SIZE, 0);
        first[SF_PROGRAM] = program.program;
        int values = 0;
        for (const LayoutBytes& r : program.records)
            if (r[SF_KIND] == SCREEN_KIND_INPUT && r[SCR_STORAGE] == STORAGE_VALUE) ++values;
        // The count includes the first record itself: a program with 10 records stores 11.
        tmar::put_be16(first.data() + SF_RECORD_COUNT, static_cast<uint16_t>(program.records.size() + 1));
        tmar::put_be16(first.data() + SF_VALUE_COUNT, static_cast<uint16_t>(values));
        // Record numbers start at 1, and the number is taken before the first record is added. If
        // the first program takes 11 records, the second one starts at 12.
        first_records[program.program] = static_cast<int32_t>(sorted.size()) + 1;
        sorted.push_back(first);
        sorted.insert(sorted.end(), program.records.begin(), program.records.end());
    }
    std::vector<LayoutBytes> index;
    // With no programs the -1 divided by SF_INDEX_ENTRIES truncates to 0 when an index record has
    // more than one entry, so a single index record of zeros is still written.
    const int last_program = source.programs.empty() ? -1 : source.programs.back().program;
    for (int group = 0; group <= last_program / SF_INDEX_ENTRIES; ++group) {
        LayoutBytes record(LAYOUT_RECORD_SIZE, 0);
        for (int entry = 0; entry < SF_INDEX_ENTRIES; ++entry) {
            // A program's place in the index follows from its number alone: record number /
            // SF_INDEX_ENTRIES, entry number % SF_INDEX_ENTRIES. Numbers not in use keep a 0,
            // which no program can have as its first record.
            auto found = first_records.find(static_cast<uint8_t>(group * SF_INDEX_ENTRIES + entry));
            if (found != first_records.end()) tmar::put_be32s(record.data() + entry * SF_INDEX_ENTRY_SIZE, found->second);
        }
        index.push_back(record);
    }
    write_sorted_file(path, LAYOUT_RECORD_SIZE, sorted, index);
}

ScreenSource read_screen_file(const std::string& path) {
    ScreenSource source;
    for (const LayoutBytes& record : read_sorted_file(path, LAYOUT_RECORD_SIZE)) {
        // A record of section 0 opens a program and is then dropped, counts included, as
        // write_screen_file builds it again.
        if (record[SF_SECTION] == 0) {
            source.programs.push_back({record[SF_PROGRAM], {}});
        } else {
            // Every other record must belong to the program opened last; one that comes before its
            // program's first record, or among another program's records, stops the reading.
            if (source.programs.empty() || source.programs.back().program != record[SF_PROGRAM])
                throw SourceError(path + ": a record of program " + std::to_string(record[SF_PROGRAM]) + " before its first record");
            source.programs.back().records.push_back(record);
        }
    }
    return source;
}

}  // namespace admin
