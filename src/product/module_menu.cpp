// The module menu of the receivables application (program 00): the programs of the module,
// chosen by number.
#include "product/stand_ins.h"

#include <cstdio>

#include "host/program.h"
#include "host/start.h"
#include "menu/heading.h"
#include "menu/menu.h"
#include "screen/screen.h"

namespace {

struct ModuleProgram {
    int16_t number;
    const char* title;
};

const ModuleProgram PROGRAMS[] = {
    {17, "Post Charges"},      {18, "Post Payments"},     {19, "Post Service Charges"}, {20, "Post/Clear Budgets"},
    {21, "Quick Edit Values"}, {22, "Change Values"},     {23, "Charge Summary"},
};

}  // namespace

int16_t module_menu_start() {
    ut_prog_identify("TMAR", 0, "02.02", "Accounts Receivable");
    ut_prog_start();
    ut_scr_heading(HEADING_DRAW);
    int16_t row = 4;
    for (const ModuleProgram& p : PROGRAMS) ut_scr_printf_at(row++, 25, 0, "%2d  %s", p.number, p.title);
    // A numbered menu: a number typed comes back as the item count plus the number.
    const char* const items[] = {"", "#"};
    for (;;) {
        int16_t choice = ut_menu_select(items, 1, MENU_QUIT_TO_PRODUCT_MENU) - 1;
        for (const ModuleProgram& p : PROGRAMS) {
            if (p.number != choice) continue;
            char code[8];
            std::snprintf(code, sizeof code, "P%02d", p.number);
            ut_prog_goto(code);
        }
    }
}
