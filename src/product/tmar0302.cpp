// TMAR0302: customer maintenance and reporting, programs 20, 21, 22 and 23, over the common
// library.
#include "customer/programs.h"
#include "host/program.h"

namespace {

const HostProgram PROGRAMS[] = {
    {"TMAR20", ar_budgets_start},
    {"TMAR21", ar_quick_edit_start},
    {"TMAR22", ar_change_values_start},
    {"TMAR23", ar_charge_start},
    {nullptr, nullptr},
};

}  // namespace

int main(int argc, char** argv) { ut_prog_main({"TMAR0302.OVR", PROGRAMS}, argc, argv); }
