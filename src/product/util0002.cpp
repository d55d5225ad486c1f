// UTIL0002: program 2 of the utility application, Specify Station, a stand-in for the
// product's own.
#include "product/stand_in_host.h"
#include "product/stand_ins.h"

int main(int argc, char** argv) { run_stand_in("UTIL0002.OVR", "UTIL02", station_setup_start, argc, argv); }
