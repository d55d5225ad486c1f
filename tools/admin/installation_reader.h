// Reading the installation-wide files back into their source form, for dumps: the station
// configuration (terminal types, stations, printers), the terminal-type table, the
// application and path tables, the message file and a company file.
#pragma once

#include <string>
#include <vector>

#include "admin/installation_source.h"

namespace admin {

// Stations, printers and the distinct terminal descriptions of UTCONFIG.DAT; `terminals`
// receives the station record of each terminal type, in the order of installation.terminals.
void read_station_config(const std::string& path, InstallationSource& installation, std::vector<std::vector<uint8_t>>& terminals);
// The records 1 ... of a table with a FileHeader in record 0 (UTTERMTB.DAT, UTPATHTB.DAT ...).
std::vector<std::vector<uint8_t>> read_table(const std::string& path, size_t record_size);
void read_application_table(const std::string& path, InstallationSource& installation);
void read_path_table(const std::string& path, InstallationSource& installation);
std::vector<MessageSource> read_message_file(const std::string& path);
CompanySource read_company_file(const std::string& path, const std::string& application, const std::string& code);

}  // namespace admin
