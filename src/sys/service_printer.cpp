// The report printer of the executable. Printers are reached the plain DOS way on every
// system kind: printer n is the device "LPTn" for 1-3 and "COM(n-3)" above, opened
// exclusively; the platform maps each device to its host destination and hands it the report
// when the printer is released.
//
// A printer never fails silently: a write that does not reach the spool, and a release whose
// hand-over fails (a full disk, a command that ends with a failure), give their SvcResult,
// and ut_svc_printer_failure() tells what happened.
#include <cstdio>

#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/dos_printer.h"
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

// A full disk is told as such; anything else the printer did not take is a bad device.
int16_t printer_result() {
    return dos::g_errno == dos::E_NOSPC || dos::g_errno == dos::E_FBIG ? int16_t{SR_DISK_FULL} : int16_t{SR_BAD_DEVICE};
}

int16_t write_all(const void* buffer, uint16_t count) {
    if (dos::write_at(g_printer.handle, buffer, count, dos::AT_CURRENT_POSITION) == count) return SR_OK;
    return printer_result();
}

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
    if (g_printer.handle == NO_PRINTER) return 0;
    const int16_t handle = g_printer.handle;
    g_printer.handle = NO_PRINTER;
    return dos::close_handle(handle) == 0 ? int16_t{SR_OK} : printer_result();
}

bool svc_printer_handle(int16_t handle) { return handle != NO_PRINTER && handle == g_printer.handle; }

int16_t svc_printer_write(const void* buffer, int16_t length) {
    const uint16_t count = length < 0 ? 0 : static_cast<uint16_t>(length);
    if (g_printer.handle != NO_PRINTER) return write_all(buffer, count);
    if (svc_printer_open(0) != SR_OK) return WRITE_WITHOUT_PRINTER;
    const int16_t written = write_all(buffer, count);
    const int16_t released = svc_printer_close();
    return written != SR_OK ? written : released;
}

const char* ut_svc_printer_failure() { return dos::printer_failure().c_str(); }
