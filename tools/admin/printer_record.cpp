#include "admin/printer_record.h"

#include <cstring>

#include "sys/station_record.h"
#include "window/printer_record.h"

namespace admin {

namespace {

void put_text(std::vector<uint8_t>& record, int offset, int size, const std::string& text) {
    std::memcpy(record.data() + offset, text.data(), std::min<size_t>(text.size(), size - 1));
}

std::string text_at(const std::vector<uint8_t>& record, int offset, int size) {
    const char* at = reinterpret_cast<const char*>(record.data() + offset);
    return std::string(at, strnlen(at, size));
}

}  // namespace

std::vector<uint8_t> printer_record(const PrinterSource& printer) {
    std::vector<uint8_t> record(STATION_RECORD_SIZE, 0);
    put_text(record, PR_NAME, STATION_TEXT_SLOT, printer.name);
    for (int m = 0; m < PR_MODE_COUNT; ++m) {
        put_text(record, PR_START_STRINGS + PR_CONTROL_SIZE * m, PR_CONTROL_SIZE, printer.start[m]);
        put_text(record, PR_END_STRINGS + PR_CONTROL_SIZE * m, PR_CONTROL_SIZE, printer.end[m]);
    }
    return record;
}

PrinterSource printer_source(int number, const std::vector<uint8_t>& record) {
    PrinterSource printer;
    printer.number = number;
    printer.name = text_at(record, PR_NAME, STATION_TEXT_SLOT);
    for (int m = 0; m < PR_MODE_COUNT; ++m) {
        printer.start[m] = text_at(record, PR_START_STRINGS + PR_CONTROL_SIZE * m, PR_CONTROL_SIZE);
        printer.end[m] = text_at(record, PR_END_STRINGS + PR_CONTROL_SIZE * m, PR_CONTROL_SIZE);
    }
    return printer;
}

}  // namespace admin
