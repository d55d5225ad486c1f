// The program entries of the stand-ins for the rest of the product.
#pragma once

#include <cstdint>

int16_t product_menu_start();  // TMARQ.OVR, in TMARQ
int16_t module_menu_start();   // TMAR00 (and TMAR01-06), in TMAR0002
int16_t station_setup_start(); // UTIL02, in UTIL0002
