/*
 * Lays a printer's name and its start and end strings for each print mode into a zero-filled
 * station record, and reads them back. Both directions rely on the same offsets, slot sizes and
 * mode order, so they must be changed together.
 */
#include "admin/printer_record.h"

#include "admin/record_file.h"
#include "sys/station_record.h"
#include "window/printer_record.h"

namespace admin {

std::vector<uint8_t> printer_record(const PrinterSource& printer) {
    std::vector<uint8_t> record(STATION_RECORD_SIZE, 0);
    put_text(record, PRN_NAME, STATION_TEXT_SLOT, printer.name);
    for (int m = 0; m < PRN_MODE_COUNT; ++m) {
        put_text(record, PRN_START_STRINGS + PRN_CONTROL_SIZE * m, PRN_CONTROL_SIZE, printer.start[m]);
        put_text(record, PRN_END_STRINGS + PRN_CONTROL_SIZE * m, PRN_CONTROL_SIZE, printer.end[m]);
    }
    return record;
}

// The record does not hold the printer's number, so the caller has to supply it.
PrinterSource printer_source(int number, const std::vector<uint8_t>& record) {
    PrinterSource printer;
    printer.number = number;
    printer.name = text_at(record, PRN_NAME, STATION_TEXT_SLOT);
    for (int m = 0; m < PRN_MODE_COUNT; ++m) {
        printer.start[m] = text_at(record, PRN_START_STRINGS + PRN_CONTROL_SIZE * m, PRN_CONTROL_SIZE);
        printer.end[m] = text_at(record, PRN_END_STRINGS + PRN_CONTROL_SIZE * m, PRN_CONTROL_SIZE);
    }
    return printer;
}

}  // namespace admin
