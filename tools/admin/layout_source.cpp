/*
 * Converts print layouts between their text form and their record file, in both directions.
 * Parsing builds the section and item records directly in their stored byte form and sorts them,
 * so writing only has to put a first record, with section 0, before each layout's records. Reading
 * uses that section 0 to see where the next layout starts. The page settings and title live in
 * PrintLayout and in the first record, not in the records list.
 */
#include "admin/layout_source.h"

#include <algorithm>
#include <cstring>

#include "admin/screen_source.h"
#include "layout/layout_record.h"
#include "platform/bytes.h"

namespace admin {

namespace {

// Starts from zeros, so bytes that a caller leaves unset are 0 and texts copied in without a NUL
// still end with one.
LayoutBytes new_record(const PrintLayout& layout, uint8_t section, uint8_t line, uint8_t kind, uint8_t column) {
    LayoutBytes record(LAYOUT_RECORD_SIZE, 0);
    record[PF_PROGRAM] = layout.program;
    record[PF_LAYOUT] = layout.number;
    record[PF_SECTION] = section;
    record[PF_LINE] = line;
    record[PF_KIND] = kind;
    record[PF_COLUMN] = column;
    return record;
}

// Texts have one byte less than their slot, so they always end with a NUL.
constexpr size_t TITLE_LENGTH = PF_TITLE_SIZE - 1;
constexpr size_t TEXT_LENGTH = 25;

LayoutBytes parse_item(const SourceLine& line, const PrintLayout& layout, uint8_t section) {
    const std::string& what = line.word(0);
    if (what == "repeat") {
        LayoutBytes r = new_record(layout, section, 0, PRINT_KIND_REPEAT, 0);
        const size_t count = line.words.size() - 1;
        if (count < 1 || count > PR_REPEAT_OFFSET_COUNT) line.fail("a repetition table has 1 to 27 offsets");
        r[PR_REPEAT_COUNT] = static_cast<uint8_t>(count);
        for (size_t i = 0; i < count; ++i) r[PR_REPEAT_OFFSETS + i] = layout_byte(line, i + 1);
        return r;
    }
    const uint8_t item_line = static_cast<uint8_t>(line.integer(1, 1, 255));
    const uint8_t column = static_cast<uint8_t>(line.integer(2, 1, 255));
    if (what == "text") {
        LayoutBytes r = new_record(layout, section, item_line, PRINT_KIND_TEXT, column);
        put_layout_text(line, r, PR_TEXT, TEXT_LENGTH, line.word(3));
        if (line.words.size() != 4) line.fail("a text has a line, a column and the text");
        return r;
    }
    if (what == "line") {
        LayoutBytes r = new_record(layout, section, item_line, PRINT_KIND_LINE, column);
        r[PR_LINE_LAST_COLUMN] = layout_byte(line, 3);
        const std::string& character = line.word(4);
        // The size is in bytes, so a character that takes several bytes in the source's encoding
        // is refused.
        if (character.size() != 1) line.fail("a line draws one character");
        r[PR_LINE_CHARACTER] = static_cast<uint8_t>(character[0]);
        return r;
    }
    if (what == "field") {
        LayoutBytes r = new_record(layout, section, item_line, PRINT_KIND_FIELD, column);
        parse_field_properties(line, 3, r);
        return r;
    }
    line.fail("unknown layout record \"" + what + "\"");
}

// The reverse of parse_item, giving the words in the order that it reads them.
std::string format_item(const LayoutBytes& r) {
    const std::string place = std::to_string(r[PF_LINE]) + " " + std::to_string(r[PF_COLUMN]);
    switch (r[PF_KIND]) {
    case PRINT_KIND_REPEAT: {
        std::string out = "repeat";
        // The count may come from a file, so the second condition keeps the loop within the table.
        for (int i = 0; i < r[PR_REPEAT_COUNT] && i < PR_REPEAT_OFFSET_COUNT; ++i) out += " " + std::to_string(r[PR_REPEAT_OFFSETS + i]);
        return out;
    }
    case PRINT_KIND_TEXT: return "text " + place + " " + quote(layout_text(r, PR_TEXT, PR_TEXT_SIZE));
    case PRINT_KIND_LINE:
        return "line " + place + " " + std::to_string(r[PR_LINE_LAST_COLUMN]) + " " +
               quote(std::string(1, static_cast<char>(r[PR_LINE_CHARACTER])));
    case PRINT_KIND_FIELD: return "field " + place + format_field_properties(r);
    default: throw SourceError("a print record of kind " + std::to_string(r[PF_KIND]) + " has no source form");
    }
}

// Compares bytes 0 to PF_COLUMN as unsigned values; what follows, such as texts and properties,
// has no influence on the order. Both records must be at least PF_COLUMN + 1 bytes long.
bool sorts_before(const LayoutBytes& a, const LayoutBytes& b) {
    return std::lexicographical_compare(a.begin(), a.begin() + PF_COLUMN + 1, b.begin(), b.begin() + PF_COLUMN + 1);
}

}  // namespace

LayoutSource parse_layout_source(const std::vector<SourceLine>& lines) {
    LayoutSource source;
    // -1 means that no section is open; items are refused until a section line sets it.
    int section = -1;
    for (const SourceLine& line : lines) {
        const std::string& what = line.word(0);
        if (what == "layout") {
            PrintLayout layout;
            layout.program = layout_byte(line, 1);
            layout.number = static_cast<uint8_t>(line.integer(2, 1, 255));
            layout.title = line.word(3);
            if (layout.title.size() > TITLE_LENGTH) line.fail("a title has at most 15 characters");
            // Properties are pairs of key and value from word 4 on, in any order. In "page 66
            // width 132" after the title, word 4 is the key and word 5 its value, then 6 and 7. A
            // key given twice keeps the last value, and one left out keeps PrintLayout's initial
            // value.
            for (size_t i = 4; i < line.words.size(); i += 2) {
                const std::string& key = line.words[i];
                uint8_t* target = key == "page" ? &layout.page_length : key == "width" ? &layout.line_width
                                : key == "reserved" ? &layout.reserved_lines : nullptr;
                if (target == nullptr) line.fail("unknown layout property \"" + key + "\"");
                *target = layout_byte(line, i + 1);
            }
            for (const PrintLayout& other : source.layouts)
                if (other.program == layout.program && other.number == layout.number)
                    line.fail("layout " + std::to_string(layout.number) + " of program " + std::to_string(layout.program) + " is given twice");
            source.layouts.push_back(layout);
            // Without this reset, an item right after the layout line would be stored under the
            // previous layout's section number.
            section = -1;
        } else if (what == "section") {
            if (source.layouts.empty()) line.fail("a section outside a layout");
            // Section 0 is refused because it marks the first record of a layout in the file;
            // read_layout_file would take such a section for a new layout.
            section = static_cast<int>(line.integer(1, 1, 254));
            const std::string& type = line.word(2);
            if (type != "N" && type != "R") line.fail("a section is N (normal) or R (repeated)");
            LayoutBytes header = new_record(source.layouts.back(), static_cast<uint8_t>(section), 0, PRINT_KIND_HEADER, 0);
            header[PR_SECTION_TYPE] = static_cast<uint8_t>(type[0]);
            header[PR_SECTION_LINES] = layout_byte(line, 3);
            source.layouts.back().records.push_back(header);
        } else {
            if (section < 0) line.fail("a record outside a section");
            source.layouts.back().records.push_back(parse_item(line, source.layouts.back(), static_cast<uint8_t>(section)));
        }
    }
    // The source may list items in any order. The stable sort keeps records with equal keys, such
    // as two texts at the same place, in source order.
    for (PrintLayout& layout : source.layouts) std::stable_sort(layout.records.begin(), layout.records.end(), sorts_before);
    // Program and number together are unique after the check above, so no stable sort is needed
    // here.
    std::sort(source.layouts.begin(), source.layouts.end(), [](const PrintLayout& a, const PrintLayout& b) {
        return a.program != b.program ? a.program < b.program : a.number < b.number;
    });
    return source;
}

LayoutSource read_layout_source(const std::string& path) { return parse_layout_source(read_source(path)); }

std::string format_layout_source(const LayoutSource& source) {
    std::string out;
    for (const PrintLayout& layout : source.layouts) {
        out += "layout " + std::to_string(layout.program) + " " + std::to_string(layout.number) + " " + quote(layout.title) + " page " +
               std::to_string(layout.page_length) + " width " + std::to_string(layout.line_width);
        if (layout.reserved_lines != 0) out += " reserved " + std::to_string(layout.reserved_lines);
        out += "\n";
        for (const LayoutBytes& r : layout.records) {
            if (r[PF_LINE] == 0 && r[PF_KIND] == PRINT_KIND_HEADER) {
                out += "  section " + std::to_string(r[PF_SECTION]) + " " + std::string(1, static_cast<char>(r[PR_SECTION_TYPE])) + " " +
                       std::to_string(r[PR_SECTION_LINES]) + "\n";
            } else {
                out += "    " + format_item(r) + "\n";
            }
        }
    }
    return out;
}

// Does not sort: layouts and their records are written in the order given, so they must already be
// in the order parse_layout_source leaves them in. The two counts are worked out anew from the
// records.
void write_layout_file(const std::string& path, const LayoutSource& source) {
    std::vector<LayoutBytes> sorted;
    for (const PrintLayout& layout : source.layouts) {
        LayoutBytes first = new_record(layout, 0, 0, PRINT_KIND_HEADER, 0);
        int values = 0;
        // The kind is tested first because the storage byte has its meaning only in field records.
        // A layout with one section header and three fields, two of them with STORAGE_VALUE, gets
        // a value count of 2 and a record count of 5, the first record included.
        for (const LayoutBytes& r : layout.records)
            if (r[PF_KIND] == PRINT_KIND_FIELD && r[SCR_STORAGE] == STORAGE_VALUE) ++values;
        tmar::put_be16(first.data() + PF_RECORD_COUNT, static_cast<uint16_t>(layout.records.size() + 1));
        tmar::put_be16(first.data() + PF_VALUE_COUNT, static_cast<uint16_t>(values));
        first[PF_PAGE_LENGTH] = layout.page_length;
        first[PF_LINE_WIDTH] = layout.line_width;
        // The title is copied without a length check. Parsing and reading both limit it to its
        // slot; a PrintLayout filled in any other way must do so too.
        std::memcpy(first.data() + PF_TITLE, layout.title.data(), layout.title.size());
        first[PF_RESERVED_LINES] = layout.reserved_lines;
        sorted.push_back(first);
        sorted.insert(sorted.end(), layout.records.begin(), layout.records.end());
    }
    write_sorted_file(path, LAYOUT_RECORD_SIZE, sorted);
}

// Rebuilds the layouts from the flat list of records. The stored record and value counts are not
// used; the boundaries come from section 0 alone.
LayoutSource read_layout_file(const std::string& path) {
    LayoutSource source;
    for (const LayoutBytes& r : read_sorted_file(path, LAYOUT_RECORD_SIZE)) {
        if (r[PF_SECTION] == 0) {
            PrintLayout layout;
            layout.program = r[PF_PROGRAM];
            layout.number = r[PF_LAYOUT];
            layout.title = layout_text(r, PF_TITLE, PF_TITLE_SIZE);
            layout.page_length = r[PF_PAGE_LENGTH];
            layout.line_width = r[PF_LINE_WIDTH];
            layout.reserved_lines = r[PF_RESERVED_LINES];
            source.layouts.push_back(layout);
        } else {
            // Only the last layout is compared, so a layout's records must directly follow its
            // first record. A record that belongs to another layout, or comes before any first
            // record, stops the reading.
            if (source.layouts.empty() || source.layouts.back().program != r[PF_PROGRAM] || source.layouts.back().number != r[PF_LAYOUT])
                throw SourceError(path + ": a record of layout " + std::to_string(r[PF_LAYOUT]) + " before its first record");
            source.layouts.back().records.push_back(r);
        }
    }
    return source;
}

}  // namespace admin
