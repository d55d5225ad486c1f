// The few installation files the program host reads to find a program's directory: the
// application table (company per station), the company file's record of program directories
// and the path table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HostInstallation {
    std::string application = "TMAR";
    std::string company = "01";                // selected at every station
    std::vector<std::string> paths = {"AR\\"}; // path-table records 1, 2, ...
    uint8_t default_path_index = 1;            // of every program without an entry below
    std::vector<std::pair<int, uint8_t>> program_path_index;  // program number, index
    bool write_company_file = true;
};

// Writes UTAPPLTB.DAT, UTPATHTB.DAT and the company file ("TMAR01DS.DAT") into `directory`.
void write_host_installation(const std::string& directory, const HostInstallation& installation);
