/*
 * Builds the host's installation files as byte strings in memory and writes each one whole. The
 * two tables share a header record followed by fixed-size records padded with zeros, while the
 * company file has no such header: its two records are the company itself and one path index per
 * program number.
 */
#include "host/installation_support.h"

#include <cstring>

#include "host/process_support.h"
#include "platform/bytes.h"

namespace {

constexpr size_t APPLICATION_RECORD = 128;
constexpr size_t PATH_RECORD = 52;
constexpr size_t COMPANY_RECORD = 216;
constexpr size_t HEADER_HIGHEST_USED = 12;

// Record 0 carries the FileHeader; its highest-used number counts the records that follow.
std::string table_with_header(size_t record_size, uint32_t highest_used) {
    std::string bytes(record_size, '\0');
    // Numbers are stored high byte first; for one path the header begins 2, 1, 1, 1.
    tmar::put_be32(bytes.data(), highest_used + 1);
    tmar::put_be32(bytes.data() + 4, highest_used);
    tmar::put_be32(bytes.data() + 8, highest_used);
    tmar::put_be32(bytes.data() + HEADER_HIGHEST_USED, highest_used);
    return bytes;
}

}  // namespace

void write_host_installation(const std::string& directory, const HostInstallation& installation) {
    std::string applications = table_with_header(APPLICATION_RECORD, 1);
    std::string record(APPLICATION_RECORD, '\0');
    std::memcpy(record.data(), installation.application.data(), installation.application.size());
    // Each of the 32 stations has a three-byte slot from byte 5, so station 31's company is at
    // bytes 98 and 99.
    for (size_t station = 0; station < 32; ++station)
        std::memcpy(record.data() + 5 + 3 * station, installation.company.data(), 2);
    write_file(directory + "/UTAPPLTB.DAT", applications + record);

    std::string paths = table_with_header(PATH_RECORD, static_cast<uint32_t>(installation.paths.size()));
    for (const std::string& path : installation.paths) {
        std::string entry(PATH_RECORD, '\0');
        std::memcpy(entry.data(), path.data(), path.size());
        paths += entry;
    }
    write_file(directory + "/UTPATHTB.DAT", paths);

    if (!installation.write_company_file) return;
    std::string company(2 * COMPANY_RECORD, '\0');
    std::memcpy(company.data(), installation.company.data(), 2);
    for (size_t program = 0; program < 100; ++program)
        company[COMPANY_RECORD + program] = static_cast<char>(installation.default_path_index);
    // After the default fill, so that an entry such as {18, 0} replaces the default at byte 216 +
    // 18.
    for (const auto& [program, index] : installation.program_path_index)
        company[COMPANY_RECORD + static_cast<size_t>(program)] = static_cast<char>(index);
    write_file(directory + "/" + installation.application + installation.company + "DS.DAT", company);
}
