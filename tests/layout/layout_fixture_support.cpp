/*
 * Gives each test a fresh state and a way to make its data files. SetUp points AFILES and AUSER at
 * the scratch directory, resets the pool and the layout state, and collects messages in shown_.
 * TearDown releases 'R' and 'S' before it resets the pool.
 */
#include "layout_fixture.h"

#include <cstdlib>
#include <cstring>

#include "admin/layout_source.h"
#include "admin/screen_source.h"
#include "host/program.h"
#include "layout/layout.h"
#include "menu/message.h"
#include "screen/screen.h"
#include "sys/memory.h"

namespace layout_test {

void clear_message_line() { ut_scr_set_message_line(false); }

void LayoutTest::SetUp() {
    setenv("AFILES", scratch_.path().c_str(), 1);
    setenv("AUSER", scratch_.path().c_str(), 1);
    std::snprintf(g_program.application, sizeof g_program.application, "TMAR");
    std::snprintf(g_program.company, sizeof g_program.company, "01");
    ut_mem_reset();
    ut_layout_reset();
    ut_msg_set_observer([this](const ShownMessage& m) {
        // A message without an argument is kept as an empty text, since a std::string must not be
        // built from a null pointer.
        shown_.push_back({m.location, m.number, m.argument.text ? m.argument.text : ""});
        ut_scr_set_message_line(false);
    });
}

void LayoutTest::TearDown() {
    ut_layout_release('R');
    ut_layout_release('S');
    // The observer holds this fixture's address, so it must be gone before the fixture is.
    ut_msg_set_observer(nullptr);
    ut_mem_reset();
    ut_layout_reset();
    unsetenv("AFILES");
    unsetenv("AUSER");
}

void LayoutTest::write_screens(const std::string& source) {
    admin::write_screen_file(path("TMARSCFM.DAT"), admin::parse_screen_source(admin::parse_source(source, "screens.txt")));
}

void LayoutTest::write_layouts(const std::string& name, const std::string& source) {
    admin::write_layout_file(path(name), admin::parse_layout_source(admin::parse_source(source, "layouts.txt")));
}

void LayoutTest::run_program(uint8_t program) { g_program.program = program; }

}  // namespace layout_test
