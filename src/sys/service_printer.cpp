// The report printer of the executable. Printers are reached the plain DOS way on every
// system kind: printer n is the device "LPTn" for 1-3 and "COM(n-3)" above, opened
// exclusively; the platform maps each device to its host destination.
#include <cstdio>

#include "platform/dos_file.h"
#include "sys/service.h"
#include "sys/service_internal.h"
#include "sys/system.h"

namespace {

constexpr int16_t NO_PRINTER = -1;
constexpr int16_t WRITE_WITHOUT_PRINTER = -10;
constexpr int16_t HIGHEST_LPT = 3;

struct PrinterState {
    int16_t handle = NO_PRINTER;
    int16_t number = 0;
    int8_t index = 0;
    char device[21] = "";
};

PrinterState g_printer;

}  // namespace

int16_t svc_printer_open(int16_t number) {
    g_printer.number = 0;
    if (number < 0 || number > g_highest_printer) return SR_BAD_DEVICE;
    if (g_printer.handle != NO_PRINTER) svc_printer_close();
    g_printer.number = number;
    if (number == 0) number = 1;
    if (number > HIGHEST_LPT) {
        std::snprintf(g_printer.device, sizeof g_printer.device, "COM%d", number - HIGHEST_LPT);
    } else {
        std::snprintf(g_printer.device, sizeof g_printer.device, "LPT%d", number);
    }
    g_printer.index = static_cast<int8_t>(number - 1);
    const int16_t handle = dos::open_file(g_printer.device, dos::Share::EXCLUSIVE);
    if (handle < 0) return SR_BAD_DEVICE;
    g_printer.handle = handle;
    return SR_OK;
}

int16_t svc_printer_close() {
    if (g_printer.handle != NO_PRINTER) dos::close_handle(g_printer.handle);
    g_printer.handle = NO_PRINTER;
    return 0;
}

void svc_printer_handle_closed(int16_t handle) {
    if (handle == g_printer.handle) g_printer.handle = NO_PRINTER;
}

int16_t svc_printer_write(const void* buffer, int16_t length) {
    const uint16_t count = length < 0 ? 0 : static_cast<uint16_t>(length);
    if (g_printer.handle == NO_PRINTER) {
        if (svc_printer_open(0) != SR_OK) return WRITE_WITHOUT_PRINTER;
        dos::write_at(g_printer.handle, buffer, count, dos::AT_CURRENT_POSITION);
        svc_printer_close();
        return 0;
    }
    // Write errors are not reported: a report goes on whatever the printer does.
    dos::write_at(g_printer.handle, buffer, count, dos::AT_CURRENT_POSITION);
    return 0;
}
