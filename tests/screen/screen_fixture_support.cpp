/*
 * Sets up a known station record for the writer's tests and turns what the writer produced back
 * into cells. Terminal output is collected in the fixture's script, taken out with take_output()
 * and fed to a TerminalModel; PC output is read straight from video memory. Both end as the same
 * grid of 25 rows by 80 cells, so a test can compare whole screens with ==. The record, the screen
 * state and the attached console are global, so SetUp() and TearDown() have to put them in order
 * around each test.
 */
#include "screen_fixture.h"

#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/video.h"
#include "screen/screen.h"
#include "screen/screen_state.h"
#include "sys/memory.h"
#include "sys/station_record.h"
#include "sys/system.h"

const char* const TEST_SGR[7] = {"0", "1", "5", "4", "7", "2", "36"};

namespace {

// Clears the whole slot first, so a shorter text is followed by zeros. The text must fit the slot;
// one that fills it exactly has no zero after it.
void put_text(int offset, const std::string& text, size_t slot = STATION_TEXT_SLOT) {
    std::memset(g_station_record + offset, 0, slot);
    std::memcpy(g_station_record + offset, text.data(), text.size());
}

}  // namespace

void install_test_station(uint8_t video_mode) {
    // Wipes everything stored before, key sequences included, so a test that changes single fields
    // must do so after this call.
    std::memset(g_station_record, 0, STATION_RECORD_SIZE);
    put_text(ST_TERMINAL_NAME, "TEST TERMINAL");
    put_text(ST_CLEAR_SCREEN, "\x1b[2J");
    for (int i = 0; i < ST_ATTRIBUTE_COUNT; ++i) {
        // On a PC station the first byte of each string is its video attribute byte; on the
        // terminal it is the start of the sequence. The tests use each on its own path.
        const std::string sequence = std::string("\x1b[") + TEST_SGR[i] + "m";
        put_text(ST_ATTRIBUTE_STRINGS + i * STATION_TEXT_SLOT,
                 video_mode == 0 ? sequence : std::string(1, static_cast<char>(TEST_VIDEO_ATTRIBUTES[i])));
    }
    g_station_record[ST_FILL_CHARACTER] = '.';
    g_station_record[ST_VERTICAL_LINE] = static_cast<uint8_t>(TEST_VERTICAL);
    g_station_record[ST_HORIZONTAL_LINE] = static_cast<uint8_t>(TEST_HORIZONTAL);
    g_station_record[ST_TOP_LEFT] = static_cast<uint8_t>(TEST_TOP_LEFT);
    g_station_record[ST_TOP_RIGHT] = static_cast<uint8_t>(TEST_TOP_RIGHT);
    g_station_record[ST_BOTTOM_RIGHT] = static_cast<uint8_t>(TEST_BOTTOM_RIGHT);
    g_station_record[ST_BOTTOM_LEFT] = static_cast<uint8_t>(TEST_BOTTOM_LEFT);
    put_text(ST_CURSOR_PREFIX, "\x1b[");
    put_text(ST_CURSOR_MIDDLE, ";");
    put_text(ST_CURSOR_SUFFIX, "H");
    // The writer counts rows and columns from 0, the terminal from 1. With these offsets and
    // two-digit format 2, row 5, column 12 goes out as ESC [ 06;13 H, and TerminalModel takes the
    // 1 off again.
    g_station_record[ST_CURSOR_ROW_OFFSET] = 1;
    g_station_record[ST_CURSOR_COLUMN_OFFSET] = 1;
    g_station_record[ST_CURSOR_ROW_FIRST] = 'Y';
    g_station_record[ST_CURSOR_FORMAT] = 2;
    put_text(ST_WORKING_DATE, "12/22/26", ST_DATE_SIZE);
    g_station_record[ST_VIDEO_MODE] = video_mode;
}

TerminalModel::TerminalModel() : cells_(25, std::vector<ModelCell>(80)) {}

namespace {

// The first byte tells the length: E2h announces three bytes. Expects at least one byte, and that
// one 80h or above.
bool utf8_complete(const std::string& bytes) {
    const auto first = static_cast<uint8_t>(bytes[0]);
    const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
    return bytes.size() >= length;
}

char32_t utf8_code_point(const std::string& bytes) {
    const auto first = static_cast<uint8_t>(bytes[0]);
    // The mask drops the length bits of the first byte, 0Fh for three bytes. E2h 94h 80h gives 2,
    // then 94h, then 2500h.
    char32_t code_point = first & (0x7F >> bytes.size());
    for (size_t i = 1; i < bytes.size(); ++i) code_point = (code_point << 6) | (static_cast<uint8_t>(bytes[i]) & 0x3F);
    return code_point;
}

}  // namespace

// The state between bytes is kept in members, so an escape sequence or a UTF-8 character may be
// split over two calls.
void TerminalModel::feed(const std::string& bytes) {
    for (char c : bytes) {
        if (in_sequence_) {
            sequence_ += c;
            if (sequence_.size() == 1 && c == '[') continue;
            if ((c >= '0' && c <= '9') || c == ';') continue;
            in_sequence_ = false;
            // Leaves out the '[' and the final letter: "[06;13H" becomes "06;13", which moves the
            // cursor to row 5, column 12.
            const std::string parameters = sequence_.substr(1, sequence_.size() - 2);
            if (c == 'H') {
                const size_t split = parameters.find(';');
                row_ = std::atoi(parameters.substr(0, split).c_str()) - 1;
                column_ = std::atoi(parameters.substr(split + 1).c_str()) - 1;
            } else if (c == 'J' && parameters == "2") {
                // Blank cells take the attribute in force, so clearing before or after an
                // attribute change gives different cells. The cursor stays where it is.
                for (auto& line : cells_) line.assign(80, ModelCell{' ', attribute_});
            } else if (c == 'm') {
                attribute_ = parameters.empty() ? "0" : parameters;
            } else {
                ADD_FAILURE() << "unexpected sequence ESC " << sequence_;
            }
            continue;
        }
        if (c == '\x1b') {
            in_sequence_ = true;
            sequence_.clear();
            continue;
        }
        if (static_cast<uint8_t>(c) >= 0x80) {
            // The console sends code page 437 as UTF-8: each character back to its byte.
            character_ += c;
            if (!utf8_complete(character_)) continue;
            put(static_cast<char>(tmar::cp437_from_unicode(utf8_code_point(character_))));
            character_.clear();
            continue;
        }
        put(c);
    }
}

void TerminalModel::put(char c) {
    switch (c) {
    case '\r':
        column_ = 0;
        return;
    case '\n':
        if (row_ < 24) ++row_;
        return;
    case '\b':
        if (column_ > 0) --column_;
        return;
    case '\a':
        return;
    default:
        break;
    }
    if (static_cast<unsigned char>(c) < ' ') return;
    // The wrap waits for the next character: after column 79 is written column_ is 80, and a CR or
    // a cursor address can still follow without a line being lost. On row 24 the text wraps onto
    // the same row, as the model does not scroll.
    if (column_ >= 80) {
        column_ = 0;
        if (row_ < 24) ++row_;
    }
    // A cursor address can put the position outside the grid, for example row 00, which becomes
    // -1.
    if (row_ < 0 || row_ > 24 || column_ < 0) {
        ADD_FAILURE() << "character outside the screen at " << row_ << "," << column_;
        return;
    }
    cells_[row_][column_] = ModelCell{c, attribute_};
    ++column_;
}

std::string TerminalModel::row_text(int row) const {
    std::string text;
    for (const ModelCell& cell : cells_[row]) text += cell.character;
    return text;
}

std::vector<std::vector<ModelCell>> video_cells(uint16_t segment) {
    const uint8_t* memory = tmar::video_memory(segment);
    std::vector<std::vector<ModelCell>> cells(25, std::vector<ModelCell>(80));
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            const uint8_t* at = memory + row * tmar::VIDEO_ROW_BYTES + column * 2;
            // The character byte comes first, then the attribute, kept here as decimal text: 4Fh
            // reads back as "79", not as an SGR parameter.
            cells[row][column] = ModelCell{static_cast<char>(at[0]), std::to_string(at[1])};
        }
    }
    return cells;
}

std::string video_row_text(uint16_t segment, int row) {
    const auto cells = video_cells(segment);
    std::string text;
    for (const ModelCell& cell : cells[row]) text += cell.character;
    return text;
}

uint8_t video_attribute(uint16_t segment, int row, int column) {
    return tmar::video_memory(segment)[row * tmar::VIDEO_ROW_BYTES + column * 2 + 1];
}

void ScreenTest::SetUp() {
    // Code page 437 reaches the script as UTF-8; the model turns it back into the bytes.
    setenv("LC_ALL", "C.UTF-8", 1);
    // Attached before the screen calls below, so whatever they write lands in script_.
    tmar::console_attach_script(&script_);
    ut_sys_station();  // once per process; it would empty the window stack at the first output
    ut_mem_reset();
    g_screen = ScreenState{};
    ut_win_reset();
    install_test_station(0);
}

void ScreenTest::TearDown() {
    ut_win_release();
    // The console must not keep a pointer to script_, which goes away with the test object.
    tmar::console_attach_script(nullptr);
    unsetenv("LC_ALL");
    std::memset(g_station_record, 0, STATION_RECORD_SIZE);
}

std::string ScreenTest::take_output() {
    // The writer holds back output, so without the flush the last bytes would turn up in a later
    // call's result.
    ut_scr_flush();
    std::string output = script_.output;
    script_.output.clear();
    return output;
}
