// TMAR0202: the posting programs 17, 18 and 19 over the common library.
#include "host/program.h"
#include "posting/programs.h"

namespace {

const HostProgram PROGRAMS[] = {
    {"TMAR17", ar_post_charges_start},
    {"TMAR18", ar_post_payments_start},
    {"TMAR19", ar_service_charges_start},
    {nullptr, nullptr},
};

}  // namespace

int main(int argc, char** argv) { ut_prog_main({"TMAR0202.OVR", PROGRAMS}, argc, argv); }
