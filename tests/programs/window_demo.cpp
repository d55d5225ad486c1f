// A small program for the window tests: takes its terminal description from a terminal type
// of the installation sources (arguments: the .term file and the terminal name), fills the
// screen, opens three overlapping windows and closes them again. Between the steps it names
// the step on row 24 (outside the application's rows 0-23) and waits for a key.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "sys/station_record.h"
#include "sys/system.h"

#include "station_from_template.h"

namespace {

constexpr int16_t STEP_ROW = 24;

// Row 24 lies outside every window; the step is written on the whole screen.
void show_step(const char* text) {
    const int16_t depth = ut_win_depth();
    ut_win_set_depth(0);
    ut_scr_printf_at(STEP_ROW, 0, 0, "%-40s", text);
    ut_win_set_depth(depth);
}

void wait_for_key() { tmar::dos_read_key(); }

void fill_background() {
    const int16_t attributes[] = {0, ATTR_MESSAGE, ATTR_HINT, ATTR_ERROR, ATTR_WINDOW, ATTR_SELECT};
    for (int16_t row = 0; row < 24; ++row) {
        std::string text;
        for (int column = 0; column < (row == 23 ? 79 : 80); ++column) {
            text += static_cast<char>('a' + (row * 3 + column) % 26);
        }
        ut_scr_printf_at(row, 0, attributes[row % 6], "%s", text.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!station_from_template(argc, argv, "window_demo")) return 2;

    fill_background();
    show_step("step 1 background");
    wait_for_key();

    ut_win_open(2, 4, 12, 40, ATTR_WINDOW);
    ut_scr_printf_at(2, 2, ATTR_WINDOW, "First window");
    ut_win_open(6, 20, 10, 36, 0);
    ut_scr_printf_at(1, 3, ATTR_MESSAGE, "Second window");
    ut_win_open(9, 12, 8, 50, ATTR_SELECT);
    ut_scr_printf_at(4, 4, ATTR_SELECT, "Third window over both");
    show_step("step 2 three windows");
    wait_for_key();

    ut_win_close();
    ut_win_close();
    ut_win_close();
    show_step("step 3 closed");
    wait_for_key();

    ut_sys_terminate(0);
}
