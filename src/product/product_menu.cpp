// The product menu (TMARQ.OVR): the applications of the product installed here, and the way
// back to the operating system.
#include "product/stand_ins.h"

#include "host/program.h"
#include "host/start.h"
#include "menu/heading.h"
#include "menu/menu.h"
#include "screen/screen.h"
#include "sys/system.h"

int16_t product_menu_start() {
    ut_prog_identify(PRODUCT_MENU_APPLICATION, 0, "02.00", "Product Menu");
    ut_prog_start();
    ut_scr_heading(HEADING_DRAW);
    ut_scr_printf_at(6, 25, 0, "1  Accounts Receivable");
    ut_scr_printf_at(8, 25, 0, "2  Leave to the operating system");
    const char* const items[] = {"", "Receivables", "Exit"};
    for (;;) {
        switch (ut_menu_select(items, 2, MENU_QUIT_RETURNS)) {
            case 1: ut_prog_goto("PTMAR00");
            case 0:
            case 2: ut_scr_clear(); ut_scr_goto(0, 0); ut_scr_flush(); ut_sys_terminate(0);
            default: break;
        }
    }
}
