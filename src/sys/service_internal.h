// The printer services, shared between the dispatcher and the printer state's own file.
#pragma once

#include <cstdint>

int16_t svc_printer_open(int16_t number);
int16_t svc_printer_close();
int16_t svc_printer_write(const void* buffer, int16_t length);
// SVC_CLOSE closed `handle` (a program's end closes every handle): when it was the printer's,
// the printer is no longer attached, so that neither report lines nor the printer's release
// reach a file that gets the handle next.
void svc_printer_handle_closed(int16_t handle);
