/*
 * Converts a terminal type between its text source and the fixed offsets of a station record.
 * parse_terminal starts from a zeroed record and lets each source line fill its own slots, so
 * settings may come in any order and a repeated one replaces the earlier. format_terminal walks
 * the same offsets and writes the settings in the same form, leaving out empty sequences. Both
 * directions share the slot size, the key name table and the count of line characters, so a change
 * to one of these affects both.
 */
#include "admin/terminal_source.h"

#include <algorithm>
#include <cstring>

#include "admin/record_file.h"
#include "platform/key_decoder.h"
#include "sys/station_record.h"

namespace admin {

namespace {

// The key sequence slots in the order of the record.
const char* const KEY_NAMES[ST_KEY_SEQUENCE_COUNT] = {
    "up", "down", "left", "right", "help", "f2", "f3", "f4", "f5", "lookup", "clear-end", "restore", "insert", "delete",
    "backspace", "escape"};

// Keys that have no slot: the console decodes them into PC keys that the key table does not
// know, so they are taken whole and refused with the bell. A terminal type lists their forms
// all the same, so that it says which keys it was tried with.
const char* const KEYS_WITHOUT_SLOT[] = {"home", "end", "page-up", "page-down", "f9", "f10"};

// These bytes lie side by side from ST_FILL_CHARACTER on and are copied as one block in both
// directions.
constexpr int LINE_CHARACTER_COUNT = 7;  // fill, vertical, horizontal, four corners

void put_slot(Record& record, int offset, const std::string& text, const SourceLine& at) {
    // The text must be shorter than its slot, so at least one byte is left over behind it.
    if (text.size() >= STATION_TEXT_SLOT) at.fail("a sequence has at most 24 bytes");
    // The whole slot is cleared first, so that nothing of a longer text from an earlier line can
    // remain behind a shorter one.
    std::memset(record.data() + offset, 0, STATION_TEXT_SLOT);
    put_text(record, offset, STATION_TEXT_SLOT, text);
}

std::string slot_text(const Record& record, int offset) { return text_at(record, offset, STATION_TEXT_SLOT); }

void expect_words(const SourceLine& line, size_t count, const char* form) {
    if (line.words.size() != count) line.fail(std::string("expected: ") + form);
}

// The further texts of a key line are the other forms terminals send for the same key: each
// must be one key, and the same one as the first, once the console has decoded it.
void check_key_forms(const SourceLine& line) {
    const std::string first = tmar::key_sequence_pc_form(line.word(2));
    for (size_t i = 2; i < line.words.size(); ++i) {
        const std::string form = tmar::key_sequence_pc_form(line.word(i));
        // One key decodes to a single byte, or to a zero byte and one more, as PC extended keys
        // are reported. An empty or longer form is no single key.
        const bool one_key = form.size() == 1 || (form.size() == 2 && form[0] == '\0');
        // The first text is the reference for the others and is not itself refused here, hence the
        // i > 2 in both tests.
        if (i > 2 && one_key && form != first) line.fail("\"" + line.word(i) + "\" is another key than \"" + line.word(2) + "\"");
        if (i > 2 && !one_key) line.fail("\"" + line.word(i) + "\" is not one key");
    }
}

}  // namespace

std::vector<uint8_t> parse_terminal(const std::vector<SourceLine>& lines, const std::string& name) {
    std::vector<uint8_t> record(STATION_RECORD_SIZE, 0);
    // A long name is cut to one byte less than the slot; as the record starts zeroed, the name
    // stays terminated.
    std::memcpy(record.data() + ST_TERMINAL_NAME, name.data(), std::min<size_t>(name.size(), STATION_TEXT_SLOT - 1));
    std::memcpy(record.data() + ST_WORKING_DATE, "00/00/00", ST_DATE_SIZE);
    bool has_mode = false;
    for (const SourceLine& line : lines) {
        // words[0] exists because parse_source drops lines without words. A caller that builds its
        // lines in another way must keep to that.
        const std::string& first = line.words[0];
        if (first == "video-mode") {
            expect_words(line, 2, "video-mode N");
            record[ST_VIDEO_MODE] = static_cast<uint8_t>(line.integer(1, 0, 3));
            has_mode = true;
        } else if (first == "clear") {
            expect_words(line, 2, "clear \"TEXT\"");
            put_slot(record, ST_CLEAR_SCREEN, line.word(1), line);
        } else if (first == "attribute") {
            expect_words(line, 3, "attribute N \"TEXT\"");
            int n = static_cast<int>(line.integer(1, 0, ST_ATTRIBUTE_COUNT - 1));
            put_slot(record, ST_ATTRIBUTE_STRINGS + n * STATION_TEXT_SLOT, line.word(2), line);
        } else if (first == "report") {
            expect_words(line, 3, "report N \"TEXT\"");
            // Reports are numbered from 1 and attributes from 0, so report 1 goes to the first
            // slot, (1 - 1) * STATION_TEXT_SLOT.
            int n = static_cast<int>(line.integer(1, 1, ST_REPORT_SEQUENCE_COUNT));
            put_slot(record, ST_REPORT_SEQUENCES + (n - 1) * STATION_TEXT_SLOT, line.word(2), line);
        } else if (first == "key") {
            if (line.words.size() < 3) line.fail("expected: key NAME \"TEXT\" [\"TEXT\" ...]");
            // A name from KEYS_WITHOUT_SLOT leaves slot at -1: its forms are still checked, but
            // nothing is stored for it.
            int slot = -1;
            for (int k = 0; k < ST_KEY_SEQUENCE_COUNT; ++k)
                if (line.word(1) == KEY_NAMES[k]) slot = k;
            const bool known = std::find(std::begin(KEYS_WITHOUT_SLOT), std::end(KEYS_WITHOUT_SLOT), line.word(1)) !=
                               std::end(KEYS_WITHOUT_SLOT);
            if (slot < 0 && !known) line.fail("unknown key '" + line.word(1) + "'");
            check_key_forms(line);
            // Only the first text reaches the record; the further forms serve the check alone.
            if (slot >= 0) put_slot(record, ST_KEY_SEQUENCES + slot * STATION_TEXT_SLOT, line.word(2), line);
        } else if (first == "lines") {
            expect_words(line, 2, "lines \"FVH1234\"");
            // The length is that of the decoded word, so a line-drawing character written as
            // several UTF-8 bytes counts as one. The copy below relies on exactly this length.
            if (line.word(1).size() != LINE_CHARACTER_COUNT) line.fail("lines takes 7 characters");
            std::memcpy(record.data() + ST_FILL_CHARACTER, line.word(1).data(), LINE_CHARACTER_COUNT);
        } else if (first == "cursor") {
            expect_words(line, 8, "cursor \"PREFIX\" \"MIDDLE\" \"SUFFIX\" ROW-OFFSET COLUMN-OFFSET ORDER FORMAT");
            put_slot(record, ST_CURSOR_PREFIX, line.word(1), line);
            put_slot(record, ST_CURSOR_MIDDLE, line.word(2), line);
            put_slot(record, ST_CURSOR_SUFFIX, line.word(3), line);
            record[ST_CURSOR_ROW_OFFSET] = static_cast<uint8_t>(line.integer(4, 0, 255));
            record[ST_CURSOR_COLUMN_OFFSET] = static_cast<uint8_t>(line.integer(5, 0, 255));
            if (line.word(6) != "row-first" && line.word(6) != "column-first") line.fail("the order is row-first or column-first");
            record[ST_CURSOR_ROW_FIRST] = line.word(6) == "row-first" ? 'Y' : 'N';
            const std::string& format = line.word(7);
            if (format != "byte" && format != "2" && format != "3") line.fail("the format is byte, 2 or 3");
            // The digits are stored as their own value ('3' - '0' = 3) and byte as 1. A format of
            // 0 thus remains the sign that no cursor line was given, which format_terminal tests.
            record[ST_CURSOR_FORMAT] = format == "byte" ? 1 : static_cast<uint8_t>(format[0] - '0');
        } else {
            line.fail("unknown setting '" + first + "'");
        }
    }
    // Without this test a forgotten video-mode would look the same as a chosen mode 0. No single
    // line is to blame, so the error names the terminal type.
    if (!has_mode) throw SourceError("terminal type '" + name + "' has no video-mode");
    return record;
}

std::vector<uint8_t> read_terminal_template(const std::string& path, const std::string& name) {
    return parse_terminal(read_source(path), name);
}

// The caller must pass a full station record, because the fields are read at fixed offsets.
std::string format_terminal(const std::vector<uint8_t>& record) {
    std::string out = "video-mode " + std::to_string(record[ST_VIDEO_MODE]) + "\n";
    // An empty slot writes no line; parse_terminal's zeroed record gives the empty slot back.
    auto setting = [&](const std::string& words, int offset) {
        std::string text = slot_text(record, offset);
        if (!text.empty()) out += words + " " + quote(text) + "\n";
    };
    setting("clear", ST_CLEAR_SCREEN);
    for (int n = 0; n < ST_ATTRIBUTE_COUNT; ++n)
        setting("attribute " + std::to_string(n), ST_ATTRIBUTE_STRINGS + n * STATION_TEXT_SLOT);
    for (int n = 1; n <= ST_REPORT_SEQUENCE_COUNT; ++n)
        setting("report " + std::to_string(n), ST_REPORT_SEQUENCES + (n - 1) * STATION_TEXT_SLOT);
    for (int k = 0; k < ST_KEY_SEQUENCE_COUNT; ++k)
        setting(std::string("key ") + KEY_NAMES[k], ST_KEY_SEQUENCES + k * STATION_TEXT_SLOT);
    // This line is written even when no characters were set. The explicit length keeps zero bytes,
    // which quote writes as \x00, so seven characters come back.
    out += "lines " + quote(std::string(reinterpret_cast<const char*>(record.data() + ST_FILL_CHARACTER), LINE_CHARACTER_COUNT)) + "\n";
    std::string prefix = slot_text(record, ST_CURSOR_PREFIX);
    // Either sign is enough: a cursor line may have an empty prefix, and its format is then what
    // shows that it was given.
    if (!prefix.empty() || record[ST_CURSOR_FORMAT] != 0) {
        int format = record[ST_CURSOR_FORMAT];
        // A stored format other than 1 or 3 is written as 2, and an order byte other than 'Y' as
        // column-first.
        out += "cursor " + quote(prefix) + " " + quote(slot_text(record, ST_CURSOR_MIDDLE)) + " " +
               quote(slot_text(record, ST_CURSOR_SUFFIX)) + " " + std::to_string(record[ST_CURSOR_ROW_OFFSET]) + " " +
               std::to_string(record[ST_CURSOR_COLUMN_OFFSET]) + " " +
               (record[ST_CURSOR_ROW_FIRST] == 'Y' ? "row-first" : "column-first") + " " +
               (format == 1 ? "byte" : format == 3 ? "3" : "2") + "\n";
    }
    return out;
}

}  // namespace admin
