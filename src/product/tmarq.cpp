// TMARQ: the product menu, a stand-in for the product's own.
#include "product/stand_in_host.h"
#include "product/stand_ins.h"

int main(int argc, char** argv) {
    run_stand_in(PRODUCT_MENU_NAME, PRODUCT_MENU_NAME, product_menu_start, argc, argv);
}
