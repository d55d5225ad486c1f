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
                              // On this terminal type Escape is pressed twice.
                              {{"Esc", "Esc"}, KEY_ESCAPE},
                              {{"Ctrl-C"}, KEY_CTRL_C},
                          });
    // Escape and then Z continues no sequence: the Escape byte, then Z as typed.
    const size_t before = session.output().size();
    session.send_bytes("\x1bZ");
    EXPECT_TRUE(session.wait_for_output("key 12 code 27", before)) << "the Escape byte first";
    EXPECT_TRUE(session.wait_for_text("key 13 code 90"));
    session.type("q");
    ASSERT_TRUE(session.wait_exit());
    EXPECT_TRUE(session.terminal_modes_restored());
}

}  // namespace
