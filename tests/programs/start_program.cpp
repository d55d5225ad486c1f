// A small executable of the receivables application for the end-to-end tests of the program
// start: it holds the module menu (program 00) and program 03, each starting as every program
// does, drawing its heading and offering its menu. A choice is written on row 10; the next
// key ends the executable.
#include "host/program.h"
#include "host/start.h"
#include "menu/heading.h"
#include "menu/menu.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "sys/system.h"

#include <cstring>

namespace {

void identify(uint8_t program, const char* title) {
    std::strcpy(g_program.application, "TMAR");
    std::strcpy(g_program.version, "02.02");
    std::strcpy(g_program.title, title);
    g_program.program = program;
}

[[noreturn]] void run_menu(const char* const* items, int16_t count, int16_t type) {
    ut_scr_heading(HEADING_DRAW);
    int16_t choice = ut_menu_select(items, count, type);
    ut_scr_printf_at(10, 0, 0, "Chosen:%d", choice);
    ut_kbd_get(0);
    ut_sys_terminate(0);
}

int16_t module_menu() {
    identify(0, "Receivables Menu");
    ut_prog_start();
    static const char* const items[] = {nullptr, "Post", "Reports"};
    run_menu(items, 2, MENU_QUIT_TO_PRODUCT_MENU);
}

int16_t post_charges() {
    identify(3, "Post Charges");
    ut_prog_start();
    static const char* const items[] = {nullptr, "Post Invoices", "Returned Check"};
    run_menu(items, 2, MENU_QUIT_RETURNS);
}

const HostProgram PROGRAMS[] = {
    {"TMAR00", module_menu},
    {"TMAR03", post_charges},
    {nullptr, nullptr},
};

}  // namespace

int main(int argc, char** argv) { ut_prog_main({"TMAR0002.OVR", PROGRAMS}, argc, argv); }
