// The printer services, shared between the dispatcher and the printer state's own file.
#pragma once

#include <cstdint>

int16_t svc_printer_open(int16_t number);
int16_t svc_printer_close();
int16_t svc_printer_write(const void* buffer, int16_t length);
