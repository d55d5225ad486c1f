/*
 * Builds station records by loading a named terminal entry from a template file in the source tree
 * and overwriting its working date.
 */
#include "support/terminal_records.h"

#include <cstring>

#include "admin/terminal_source.h"
#include "sys/station_record.h"

namespace tmar_test {

namespace {

std::vector<uint8_t> template_record(const char* file, const char* name, const std::string& working_date) {
    std::vector<uint8_t> record =
        admin::read_terminal_template(std::string(TMAR_SOURCE_DIR) + "/install/terminals/" + file, name);
    // Clearing the whole field and copying at most ST_DATE_SIZE - 1 bytes leaves a zero after the
    // date; a longer text is cut there.
    std::memset(record.data() + ST_WORKING_DATE, 0, ST_DATE_SIZE);
    std::memcpy(record.data() + ST_WORKING_DATE, working_date.data(), std::min<size_t>(working_date.size(), ST_DATE_SIZE - 1));
    return record;
}

}  // namespace

std::vector<uint8_t> ansi_terminal_record(const std::string& working_date) {
    return template_record("ansi-terminal.term", "ANSI TERMINAL", working_date);
}

std::vector<uint8_t> pc_console_record(const std::string& working_date) {
    return template_record("pc-console.term", "PC CONSOLE", working_date);
}

}  // namespace tmar_test
