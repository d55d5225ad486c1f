// Keys pressed in a terminal reach the field editor as this system's key codes, on both
// terminal types of the installation: the PC screen's through the key decoder and the PC
// key sequences, the ANSI terminal's through its own sequences.
#include <string>

#include <gtest/gtest.h>

#include "screen/keyboard.h"
#include "support/pty_harness.h"
#include "support/scratch.h"

namespace {

struct Press {
    std::vector<const char*> keys;
    int16_t code;
};

pty::PtyOptions key_codes(const char* template_file, const char* name, const std::string& directory) {
    const std::string terminal = std::string(TMAR_SOURCE_DIR) + "/install/terminals/" + template_file;
    return {.arguments = {TMAR_PROGRAMS_DIR "/key_codes_demo", terminal, name},
            .environment = {},
            .directory = directory};
}

void expect_codes(pty::PtySession& session, const std::vector<Press>& presses) {
    int count = 0;
    for (const Press& press : presses) {
        for (const char* key : press.keys) session.press(key);
        ++count;
        const std::string shown = "key " + std::to_string(count) + " code " + std::to_string(press.code);
        EXPECT_TRUE(session.wait_for([&](const pty::TerminalScreen& s) { return s.row_text(5) == shown; }, shown))
            << press.keys[0];
    }
}

TEST(KeyCodesEndToEnd, PcConsoleKeysArriveAsKeyCodes) {
    tmar_test::ScratchDirectory directory;
    pty::PtySession session(key_codes("pc-console.term", "PC CONSOLE", directory.path()));
    ASSERT_TRUE(session.wait_for_text("Ready"));
    expect_codes(session, {
                              {{"F1"}, KEY_HELP},
                              {{"F6"}, KEY_LOOKUP},
                              {{"F7"}, KEY_CLEAR_END},
                              {{"F8"}, KEY_RESTORE},
                              {{"Up"}, KEY_UP},
                              {{"Down"}, KEY_DOWN},
                              {{"Left"}, KEY_LEFT},
                              {{"Right"}, KEY_RIGHT},
                              {{"Insert"}, KEY_INSERT},
                              {{"Delete"}, KEY_DELETE},
                              {{"Backspace"}, KEY_BACKSPACE},
                              {{"Esc"}, KEY_ESCAPE},
                              {{"Ctrl-C"}, KEY_CTRL_C},
                              {{"Ctrl-Z"}, KEY_CTRL_Z},
                              {{"Enter"}, KEY_RETURN},
                          });
    // The Linux console's F1 and Escape with a digit are F1 too.
    session.send_bytes("\x1b[[A");
    EXPECT_TRUE(session.wait_for_text("key 16 code -1"));
    session.send_bytes("\x1b" "6");
    EXPECT_TRUE(session.wait_for_text("key 17 code -6"));
    session.type("q");
    ASSERT_TRUE(session.wait_exit());
    EXPECT_TRUE(session.terminal_modes_restored());
}

TEST(KeyCodesEndToEnd, AnsiTerminalKeysArriveAsKeyCodes) {
    tmar_test::ScratchDirectory directory;
    pty::PtySession session(key_codes("ansi-terminal.term", "ANSI TERMINAL", directory.path()));
    ASSERT_TRUE(session.wait_for_text("Ready"));
    expect_codes(session, {
                              {{"F1"}, KEY_HELP},
                              {{"F6"}, KEY_LOOKUP},
                              {{"Up"}, KEY_UP},
                              {{"Down"}, KEY_DOWN},
                              {{"Left"}, KEY_LEFT},
                              {{"Right"}, KEY_RIGHT},
                              {{"Insert"}, KEY_INSERT},
                              {{"Delete"}, KEY_DELETE},
                              {{"Backspace"}, KEY_BACKSPACE},
                              {{"Esc"}, KEY_ESCAPE},
                              {{"Ctrl-C"}, KEY_CTRL_C},
                          });
    // The Linux console's F1, rxvt's and xterm's in application mode are F1 too; ^H is
    // Backspace as DEL is.
    for (const char* f1 : {"\x1b[[A", "\x1b[11~"}) session.send_bytes(f1);
    EXPECT_TRUE(session.wait_for_text("key 13 code -1"));
    session.send_bytes("\x08");
    EXPECT_TRUE(session.wait_for_text("key 14 code -15"));
    // Keys the station does not know are dropped whole with the bell: Home, Alt-Z, a
    // sequence no terminal sends. The key after them is the next one the editor gets.
    const int bells = session.screen().bells();
    session.press("Home");
    session.send_bytes("\x1bZ");
    session.send_bytes("\x1b[99~");
    session.type("z");
    EXPECT_TRUE(session.wait_for_text("key 15 code 122"));
    EXPECT_EQ(session.screen().bells(), bells + 3);
    session.type("q");
    ASSERT_TRUE(session.wait_exit());
    EXPECT_TRUE(session.terminal_modes_restored());
}

}  // namespace
