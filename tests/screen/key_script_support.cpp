/*
 * Feeds the keyboard code a fixed string of key bytes, and gives screen tests a station whose
 * console output goes to a script and is read back as terminal cells. The script bytes and the
 * read position are shared by the whole file, so a second KeyScript replaces the bytes of the
 * first. Choosing terminal or PC keys fills the key slots of the station record and also selects
 * what keys() builds, so the choice has to come before keys() is called.
 */
#include "key_script.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "admin/terminal_source.h"
#include "screen/screen.h"
#include "sys/memory.h"
#include "sys/system.h"

#include "screen/keyboard.h"
#include "sys/station_record.h"

namespace {

std::string g_script;
size_t g_read = 0;

void prepare() {}
bool key_waiting() { return g_read < g_script.size(); }
int16_t read_key() {
    // Running out of script throws, so a test that reads one key too many ends instead of waiting.
    // The cast below keeps high bytes positive: 81h is handed over as 129.
    if (g_read >= g_script.size()) throw ScriptEnded();
    return static_cast<uint8_t>(g_script[g_read++]);
}

const KeySource SCRIPT_SOURCE = {prepare, key_waiting, read_key};

struct KeySequence {
    int16_t code;
    const char* terminal;
    const char* pc;
};

// Slot order of the station record: up, down, left, right, F1-F5, look-up, clear to end,
// restore, insert, delete, backspace, escape.
constexpr KeySequence SEQUENCES[] = {
    {KEY_UP, "\x1b" "A", "\x80\x48"},        {KEY_DOWN, "\x1b" "B", "\x80\x50"},
    {KEY_LEFT, "\x1b" "D", "\x80\x4b"},      {KEY_RIGHT, "\x1b" "C", "\x80\x4d"},
    {KEY_HELP, "\x1b" "1", "\x80\x3b"},      {KEY_F2, "\x1b" "2", "\x80\x3c"},
    {KEY_F3, "\x1b" "3", "\x80\x3d"},        {KEY_F4, "\x1b" "4", "\x80\x3e"},
    {KEY_F5, "\x1b" "5", "\x80\x3f"},        {KEY_LOOKUP, "\x1b" "6", "\x80\x40"},
    {KEY_CLEAR_END, "\x1b" "7", "\x80\x75"}, {KEY_RESTORE, "\x1b" "8", "\x80\x44"},
    {KEY_INSERT, "\x1b" "I", "\x80\x52"},    {KEY_DELETE, "\x7f", "\x80\x53"},
    {KEY_BACKSPACE, "\x08", "\x08"},         {KEY_ESCAPE, "\x1b\x1b", "\x1b"},
};

bool g_pc_keys = false;

void store_sequences(bool pc) {
    g_pc_keys = pc;
    for (int slot = 0; slot < ST_KEY_SEQUENCE_COUNT; ++slot) {
        uint8_t* place = g_station_record + ST_KEY_SEQUENCES + slot * STATION_TEXT_SLOT;
        // The copy below leaves out the string's terminator; the cleared slot supplies it and
        // keeps no byte of a longer earlier sequence.
        std::memset(place, 0, STATION_TEXT_SLOT);
        const char* bytes = pc ? SEQUENCES[slot].pc : SEQUENCES[slot].terminal;
        std::memcpy(place, bytes, std::strlen(bytes));
    }
    g_station_record[ST_FILL_CHARACTER] = '_';
}

}  // namespace

KeyScript::KeyScript(std::string bytes) {
    g_script = std::move(bytes);
    g_read = 0;
    ut_kbd_set_source(&SCRIPT_SOURCE);
}

KeyScript::~KeyScript() {
    ut_kbd_set_source(&SCRIPT_SOURCE);  // forgets what the test left held back
    g_script.clear();
    g_read = 0;
}

size_t KeyScript::remaining() const { return g_script.size() - g_read; }

void use_terminal_keys() { store_sequences(false); }
void use_pc_keys() { store_sequences(true); }

// Text pieces are copied as they stand, key codes are looked up in SEQUENCES, and a code without a
// row adds nothing. With terminal keys, "ab" and KEY_UP give a, b, ESC, A.
std::string keys(std::initializer_list<KeyPiece> pieces) {
    std::string bytes;
    for (const KeyPiece& piece : pieces) {
        if (const auto* text = std::get_if<const char*>(&piece)) {
            bytes += *text;
            continue;
        }
        const int16_t code = std::get<int16_t>(piece);
        for (const KeySequence& sequence : SEQUENCES) {
            if (sequence.code != code) continue;
            std::string sent = g_pc_keys ? sequence.pc : sequence.terminal;
            // The table has 80h in that place because a NUL would end the C string: KEY_UP is
            // stored as 80h 48h and sent as 00h 48h.
            if (!sent.empty() && static_cast<uint8_t>(sent[0]) == 0x80) sent[0] = '\0';  // a PC key sends NUL first
            bytes += sent;
        }
    }
    return bytes;
}

TestScreen::TestScreen() {
    // Line characters of code page 437 reach the terminal as UTF-8, as on an operator's terminal.
    setenv("LC_ALL", "C.UTF-8", 1);
    tmar::console_attach_script(&script_);
    ut_sys_station();
    ut_mem_reset();
    ut_win_reset();
    const std::vector<uint8_t> record = admin::read_terminal_template(
        std::string(TMAR_SOURCE_DIR) + "/install/terminals/ansi-terminal.term", "ANSI TERMINAL");
    std::memcpy(g_station_record, record.data(), STATION_RECORD_SIZE);
    // Has to follow the copy, which overwrites the whole record, key slots included.
    use_terminal_keys();
    ut_scr_select_video();
    ut_scr_reset();
}

TestScreen::~TestScreen() {
    ut_win_release();
    // Flushed while script_ is still attached, so held output lands there; the console must let go
    // of script_ before it is destroyed.
    ut_scr_flush();
    ut_scr_set_full_screen(false);
    tmar::console_attach_script(nullptr);
    unsetenv("LC_ALL");
    std::memset(g_station_record, 0, STATION_RECORD_SIZE);
}

const pty::TerminalScreen& TestScreen::screen() {
    ut_scr_flush();
    terminal_.feed(script_.output);
    script_.output.clear();
    return terminal_;
}

std::string TestScreen::text(int row, int column, int count) {
    const pty::TerminalScreen& shown = screen();
    std::string text;
    for (int i = 0; i < count; ++i) {
        const char32_t c = shown.cell(row, column + i).character;
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Three-byte UTF-8, enough up to FFFFh: 250Ch gives E2h 94h 8Ch.
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}
