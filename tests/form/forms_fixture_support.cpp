/*
 * Builds one demo installation per test suite in a scratch directory and gives each test a fresh
 * station on top of it. Keys travel from a test's script through typed into a byte queue, which
 * the keyboard reads through TYPED_KEYS. Output collects in the console script until screen feeds
 * it to the emulated terminal. Files written into the installation outlast a single test, while
 * the keys, messages and file handles start anew in SetUp and are given up in TearDown.
 */
#include "forms_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "admin/help_source.h"
#include "admin/installation_builder.h"
#include "admin/screen_source.h"
#include "admin/terminal_source.h"
#include "host/program.h"
#include "layout/layout.h"
#include "menu/message.h"
#include "platform/key_decoder.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "sys/memory.h"
#include "sys/station_record.h"
#include "sys/system.h"

namespace forms_test {

namespace fs = std::filesystem;

std::string FormsTest::directory_;

namespace {

// Globals, because a KeySource holds plain functions that cannot reach the fixture. g_read never
// passes the end of g_keys, so unread cannot wrap below zero.
std::string g_keys;
size_t g_read = 0;

void prepare_keys() {}
bool keys_waiting() { return g_read < g_keys.size(); }
int16_t read_typed_key() {
    if (g_read >= g_keys.size()) throw KeysEnded();
    // Bytes from 0x80 up must arrive as 128 to 255, not as negative numbers.
    return static_cast<uint8_t>(g_keys[g_read++]);
}
const KeySource TYPED_KEYS = {prepare_keys, keys_waiting, read_typed_key};

}  // namespace

void FormsTest::type(const std::string& script) {
    // The new keys replace the old ones, so anything still unread is dropped.
    g_keys = typed(script);
    g_read = 0;
    ut_kbd_set_source(&TYPED_KEYS);
}

size_t FormsTest::unread() const { return g_keys.size() - g_read; }

std::string key(const std::string& name) {
    static const std::pair<const char*, const char*> KEYS[] = {
        {"Up", "\x1b[A"},      {"Down", "\x1b[B"},     {"Left", "\x1b[D"},  {"Right", "\x1b[C"},
        {"F1", "\x1bOP"},      {"F6", "\x1b[17~"},     {"Esc", "\x1b"}, {"Enter", "\r"},
        {"Tab", "\t"},         {"Backspace", "\x7f"},  {"Delete", "\x1b[3~"}, {"Ctrl-Z", "\x1a"},
    };
    for (const auto& [known, bytes] : KEYS)
        if (name == known) return bytes;
    // Fails the test without ending it, since a function that returns a value cannot use ASSERT.
    ADD_FAILURE() << "no key " << name;
    return "";
}

std::string typed(const std::string& script) {
    std::string bytes;
    for (size_t at = 0; at < script.size(); ++at) {
        if (script[at] != '{') {
            bytes += script[at];
            continue;
        }
        // In "AB{Down}" the brace is at 2 and its end at 7, so the name is the 7 - 2 - 1 = 4
        // characters from 3.
        const size_t end = script.find('}', at);
        // What the console hands over for the key: its PC form.
        bytes += tmar::key_sequence_pc_form(key(script.substr(at + 1, end - at - 1)));
        at = end;
    }
    return bytes;
}

void FormsTest::SetUpTestSuite() {
    char pattern[] = "/tmp/tmar-forms-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    admin::build_installation(std::string(TMAR_SOURCE_DIR) + "/install", std::string(pattern) + "/ar", {});
    directory_ = std::string(pattern) + "/ar/";
    for (const char* help : {"UTILHELP", "TMARHELP"}) {
        const std::string source = std::string(TMAR_SOURCE_DIR) + "/install/help/" + help + ".txt";
        admin::write_help_file(directory_ + help + ".DAT", admin::read_help_source(source));
    }
}

void FormsTest::TearDownTestSuite() {
    // The path ends in a slash, so the first parent_path only removes that and gives ".../ar"; the
    // second gives the scratch directory itself.
    fs::remove_all(fs::path(directory_).parent_path().parent_path());
}

void FormsTest::SetUp() {
    ASSERT_EQ(chdir(directory_.c_str()), 0);
    setenv("AFILES", directory_.c_str(), 1);
    setenv("AUSER", directory_.c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("AHELP");
    std::snprintf(g_program.application, sizeof g_program.application, "TMAR");
    std::snprintf(g_program.company, sizeof g_program.company, "01");
    g_program.program = 17;
    tmar::console_attach_script(&script_);
    ut_sys_station();
    ut_mem_reset();
    ut_win_reset();
    ut_layout_reset();
    const std::vector<uint8_t> record =
        admin::read_terminal_template(std::string(TMAR_SOURCE_DIR) + "/install/terminals/ansi-terminal.term", "ANSI TERMINAL");
    std::memcpy(g_station_record, record.data(), STATION_RECORD_SIZE);
    // Installs the key source with no keys, so a read before the test types anything throws
    // KeysEnded.
    type("");
    ut_scr_select_video();
    ut_scr_reset();
    // The observer captures this fixture, so TearDown has to remove it before the object goes
    // away.
    ut_msg_set_observer([this](const ShownMessage& m) {
        shown_.push_back({m.location, m.number, m.argument.text ? m.argument.text : ""});
        ut_scr_set_message_line(false);
    });
    requests_[0] = {1, 0, 0, &customers_};
    requests_[1] = {2, 0, 0, &numbers_};
    requests_[2] = {3, 0, 0, &names_};
    requests_[3] = {0, 0, 0, nullptr};
    ASSERT_EQ(ut_dict_open_files("TMAR", "01", requests_), 0);
}

void FormsTest::TearDown() {
    ut_dict_close_files(requests_);
    ut_dict_clear_table();
    ut_msg_set_observer(nullptr);
    ut_kbd_set_source(nullptr);
    ut_win_release();
    // Flushed while the script is still attached, so that pending output does not reach the next
    // test.
    ut_scr_flush();
    ut_scr_set_full_screen(false);
    tmar::console_attach_script(nullptr);
    ut_layout_reset();
    ut_mem_reset();
    std::memset(g_station_record, 0, STATION_RECORD_SIZE);
    unsetenv("LC_ALL");
    unsetenv("AFILES");
    unsetenv("AUSER");
    // Leaves the scratch directory before the suite's teardown deletes it.
    ASSERT_EQ(chdir("/"), 0);
}

void FormsTest::load_screens(const std::string& source, uint8_t program) {
    admin::write_screen_file(directory_ + "TMARSCFM.DAT", admin::parse_screen_source(admin::parse_source(source, "screens.txt")));
    g_program.program = program;
    ASSERT_EQ(ut_form_load(), 0);
}

const pty::TerminalScreen& FormsTest::screen() {
    ut_scr_flush();
    terminal_.feed(script_.output);
    // Output is fed once and then cleared, so a test that searches the raw output has to do so
    // before it calls screen or row.
    script_.output.clear();
    return terminal_;
}

}  // namespace forms_test
