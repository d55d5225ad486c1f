// The stored printer definition of a printer source.
#pragma once

#include <cstdint>
#include <vector>

#include "admin/installation_source.h"

namespace admin {

std::vector<uint8_t> printer_record(const PrinterSource& printer);
PrinterSource printer_source(int number, const std::vector<uint8_t>& record);

}  // namespace admin
