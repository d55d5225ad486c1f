// A small program for the end-to-end tests of form entry: run in an installation directory,
// it takes its station from a terminal type of the installation sources (arguments: the .term
// file and the terminal name), opens the customer file with its number and name indexes, loads
// the screen format of program 50 and enters its section 2 again and again. After each entry
// it shows the result and the values on row 24 (outside the application's rows) and waits for
// a key: "q" ends it, any other key enters the section again.
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/dictionary.h"
#include "data/field.h"
#include "form/form.h"
#include "form/form_draw.h"
#include "host/program.h"
#include "layout/layout.h"
#include "menu/message.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "sys/station_record.h"
#include "sys/system.h"
#include "window/look.h"

#include "station_from_template.h"

namespace {

constexpr int16_t SECTION = 2;
constexpr int16_t RESULT_ROW = 24;

char g_reference[9] = "";
double g_amount = 0;
double g_date = 0;

void show_result(int16_t entries, int16_t result, int16_t position, int16_t customers) {
    char number[8] = "";
    char name[32] = "";
    ut_fld_get(2, 18, number, customers);
    ut_fld_get(2, 19, name, customers);
    ut_scr_printf_at(RESULT_ROW, 0, 0, "%d:%d/%d [%s][%s][%s] %.2f %d #%d%*r", entries, result, position, number, name,
                     g_reference, g_amount, static_cast<int>(g_date), g_look_selected_record, 10, ' ');
}

}  // namespace

int main(int argc, char** argv) {
    if (!station_from_template(argc, argv, "form_demo")) return 2;
    ut_msg_install();
    std::snprintf(g_program.application, sizeof g_program.application, "TMAR");
    std::snprintf(g_program.company, sizeof g_program.company, "01");
    std::snprintf(g_program.version, sizeof g_program.version, "02.02");
    g_program.program = 50;

    int16_t customers = -1;
    int16_t numbers = -1;
    int16_t names = -1;
    FileRequest files[] = {{1, 0, 0, &customers}, {2, 0, 0, &numbers}, {3, 0, 0, &names}, {0, 0, 0, nullptr}};
    if (ut_dict_open_files("TMAR", "01", files) != 0 || ut_form_load() != 0) ut_sys_terminate(0);
    ut_form_bind('S', SECTION, 1, g_reference);
    ut_form_bind('S', SECTION, 2, &g_amount);
    ut_form_bind('S', SECTION, 3, &g_date);
    ut_form_draw(SECTION);
    ut_form_show_all(SECTION, 0);
    ut_scr_printf_at(RESULT_ROW, 0, 0, "ready");
    int16_t position = 0;
    for (int16_t entries = 1;; ++entries) {
        const int16_t result = ut_form_enter(SECTION, 0, &position);
        show_result(entries, result, position, customers);
        if (ut_kbd_get(0) == 'q') break;
        if (result != 45) position = 0;
    }
    ut_sys_terminate(0);
}
