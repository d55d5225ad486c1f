// TMAR0002: the receivables module menu (program 00), a stand-in for the product's own; the
// other programs of executable 00 fall back to it.
#include "host/program.h"
#include "product/stand_ins.h"

namespace {

const HostProgram PROGRAMS[] = {
    {"TMAR00", module_menu_start}, {"TMAR01", module_menu_start}, {"TMAR02", module_menu_start},
    {"TMAR03", module_menu_start}, {"TMAR04", module_menu_start}, {"TMAR05", module_menu_start},
    {"TMAR06", module_menu_start}, {nullptr, nullptr},
};

}  // namespace

int main(int argc, char** argv) { ut_prog_main({"TMAR0002.OVR", PROGRAMS}, argc, argv); }
