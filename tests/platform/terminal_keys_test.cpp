// The keys operators press, in the form each terminal emulator the stations use sends them,
// through the console's decoder and the KeyTable of both terminal types of the installation:
// every form reaches the editor as the key's code, and a key that no slot names is no key.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/key_decoder.h"
#include "screen/keyboard.h"
#include "support/terminal_records.h"
#include "sys/station_record.h"

namespace {

// Keys without a slot: the editor must never see them.
constexpr int16_t NO_KEY = 0;

struct TerminalForms {
    const char* terminal;
    std::vector<std::pair<std::string, int16_t>> keys;
};

// What each terminal sends (its default settings; xterm also in application cursor mode).
const TerminalForms TERMINALS[] = {
    {"xterm", {{"\x1b[A", KEY_UP}, {"\x1b[B", KEY_DOWN}, {"\x1b[D", KEY_LEFT}, {"\x1b[C", KEY_RIGHT},
               {"\x1bOA", KEY_UP}, {"\x1bOB", KEY_DOWN}, {"\x1bOD", KEY_LEFT}, {"\x1bOC", KEY_RIGHT},
               {"\x1b[H", NO_KEY}, {"\x1b[F", NO_KEY}, {"\x1bOH", NO_KEY}, {"\x1bOF", NO_KEY},
               {"\x1b[5~", NO_KEY}, {"\x1b[6~", NO_KEY}, {"\x1b[2~", KEY_INSERT}, {"\x1b[3~", KEY_DELETE},
               {"\x1bOP", KEY_HELP}, {"\x1bOQ", KEY_F2}, {"\x1bOR", KEY_F3}, {"\x1bOS", KEY_F4},
               {"\x1b[15~", KEY_F5}, {"\x1b[17~", KEY_LOOKUP}, {"\x1b[18~", KEY_CLEAR_END},
               {"\x1b[19~", KEY_RESTORE}, {"\x1b[20~", NO_KEY}, {"\x1b[21~", NO_KEY},
               {"\x7f", KEY_BACKSPACE}, {"\x1b[1;5D", NO_KEY}, {"\x1b" "a", NO_KEY}}},
    {"GNOME Terminal (VTE)", {{"\x1b[A", KEY_UP}, {"\x1bOA", KEY_UP}, {"\x1b[H", NO_KEY}, {"\x1b[F", NO_KEY},
                              {"\x1bOP", KEY_HELP}, {"\x1b[15~", KEY_F5}, {"\x1b[21~", NO_KEY},
                              {"\x7f", KEY_BACKSPACE}, {"\x08", KEY_BACKSPACE}, {"\x1b[3~", KEY_DELETE}}},
    {"Konsole", {{"\x1b[A", KEY_UP}, {"\x1bOA", KEY_UP}, {"\x1b[H", NO_KEY}, {"\x1b[F", NO_KEY},
                 {"\x1bOP", KEY_HELP}, {"\x1bOS", KEY_F4}, {"\x1b[17~", KEY_LOOKUP}, {"\x1b[5~", NO_KEY},
                 {"\x7f", KEY_BACKSPACE}, {"\x1b[2~", KEY_INSERT}}},
    {"Linux console", {{"\x1b[A", KEY_UP}, {"\x1b[D", KEY_LEFT}, {"\x1b[1~", NO_KEY}, {"\x1b[4~", NO_KEY},
                       {"\x1b[5~", NO_KEY}, {"\x1b[6~", NO_KEY}, {"\x1b[[A", KEY_HELP}, {"\x1b[[B", KEY_F2},
                       {"\x1b[[C", KEY_F3}, {"\x1b[[D", KEY_F4}, {"\x1b[[E", KEY_F5}, {"\x1b[17~", KEY_LOOKUP},
                       {"\x1b[21~", NO_KEY}, {"\x7f", KEY_BACKSPACE}, {"\x1b[3~", KEY_DELETE}}},
    {"rxvt", {{"\x1b[A", KEY_UP}, {"\x1bOA", KEY_UP}, {"\x1b[7~", NO_KEY}, {"\x1b[8~", NO_KEY},
              {"\x1b[11~", KEY_HELP}, {"\x1b[12~", KEY_F2}, {"\x1b[13~", KEY_F3}, {"\x1b[14~", KEY_F4},
              {"\x1b[15~", KEY_F5}, {"\x1b[17~", KEY_LOOKUP}, {"\x1b[19~", KEY_RESTORE},
              {"\x1bOd", NO_KEY}, {"\x08", KEY_BACKSPACE}, {"\x1b[2~", KEY_INSERT}}},
    {"PuTTY", {{"\x1b[A", KEY_UP}, {"\x1bOA", KEY_UP}, {"\x1b[1~", NO_KEY}, {"\x1b[4~", NO_KEY},
               {"\x1b[11~", KEY_HELP}, {"\x1b[14~", KEY_F4}, {"\x1b[18~", KEY_CLEAR_END}, {"\x1b[6~", NO_KEY},
               {"\x7f", KEY_BACKSPACE}, {"\x1b[3~", KEY_DELETE}}},
    {"tmux", {{"\x1b[A", KEY_UP}, {"\x1bOA", KEY_UP}, {"\x1b[1~", NO_KEY}, {"\x1b[4~", NO_KEY},
              {"\x1bOP", KEY_HELP}, {"\x1b[15~", KEY_F5}, {"\x1b[17~", KEY_LOOKUP}, {"\x1b[5~", NO_KEY},
              {"\x7f", KEY_BACKSPACE}, {"\x1b[3~", KEY_DELETE}}},
};

// Bytes as the console hands them over, read by the keyboard one at a time.
std::string g_bytes;
size_t g_read = 0;
void prepare() {}
bool waiting() { return g_read < g_bytes.size(); }
int16_t read_byte() { return g_read < g_bytes.size() ? static_cast<uint8_t>(g_bytes[g_read++]) : '\r'; }
const KeySource DECODED = {prepare, waiting, read_byte};

class TerminalKeys : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const std::vector<uint8_t> record = std::string(GetParam()) == "PC CONSOLE"
                                                ? tmar_test::pc_console_record("01/01/27")
                                                : tmar_test::ansi_terminal_record("01/01/27");
        std::memcpy(g_station_record, record.data(), STATION_RECORD_SIZE);
        ut_kbd_set_source(&DECODED);
    }
    void TearDown() override {
        ut_kbd_set_source(nullptr);
        std::memset(g_station_record, 0, STATION_RECORD_SIZE);
    }

    // The key the editor gets for what the terminal sent; a key dropped gives the Return
    // that the source hands out once the bytes are used up.
    static int16_t editor_key(const std::string& sent) {
        tmar::KeyDecoder decoder(true);
        g_bytes.clear();
        for (char byte : sent) decoder.feed(static_cast<uint8_t>(byte), g_bytes);
        decoder.expire(g_bytes);
        g_read = 0;
        const int16_t key = ut_kbd_translate();
        EXPECT_EQ(g_read, g_bytes.size()) << "the key is taken whole";
        return key;
    }
};

TEST_P(TerminalKeys, EveryFormOfEveryTerminalIsItsKeyOrNoKey) {
    for (const TerminalForms& terminal : TERMINALS) {
        for (const auto& [sent, code] : terminal.keys) {
            EXPECT_EQ(editor_key(sent), code == NO_KEY ? KEY_RETURN : code)
                << terminal.terminal << " " << ::testing::PrintToString(sent);
        }
    }
}

TEST_P(TerminalKeys, ALoneEscapeIsTheEscapeKey) {
    EXPECT_EQ(editor_key("\x1b"), KEY_ESCAPE);
    EXPECT_EQ(editor_key("x"), 'x');
}

INSTANTIATE_TEST_SUITE_P(BothTerminalTypes, TerminalKeys, ::testing::Values("PC CONSOLE", "ANSI TERMINAL"),
                         [](const auto& info) { return std::string(info.param).substr(0, 2); });

}  // namespace
