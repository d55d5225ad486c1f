// Writers of the installation-wide files in their stored forms: the station configuration
// "UTCONFIG.DAT", the application table "UTAPPLTB.DAT", the path table "UTPATHTB.DAT", the
// message file "UTMESSAG.DAT" and a company file "%4s%2sDS.DAT". The installation builder
// and the tests build installations with them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace admin {

using Bytes = std::vector<uint8_t>;

// A record whose terminal name is "UNDEFINED": a station not set up yet.
Bytes undefined_station_record();

// Station s's record becomes record s + 1; stations not named get an undefined record.
// Printer n's definition becomes record 33 + n (printer 99: record 33).
struct StationEntry {
    int station;
    Bytes record;
};
struct PrinterEntry {
    int printer;
    Bytes record;
};
void write_station_config(const std::string& path, const std::vector<StationEntry>& stations,
                          const std::vector<PrinterEntry>& printers = {});

// A table of fixed records: record 0 with the FileHeader of a table whose records are all in
// use, then the records.
void write_table(const std::string& path, const std::vector<Bytes>& records, size_t record_size);

// One application's row: its code and the company each station works with ("" = none).
struct ApplicationEntry {
    std::string application;
    std::array<std::string, 32> companies;
};
void write_application_table(const std::string& path, const std::vector<ApplicationEntry>& applications);

// Directory prefixes, path index 1 first.
void write_path_table(const std::string& path, const std::vector<std::string>& directories);

// A message: its number, type character ('F' fatal), display mode ('W' window) and its lines.
// Lines after the first go to continuation records numbered after the highest message.
struct MessageEntry {
    int number;
    char type;
    char display;
    std::vector<std::string> lines;
};
void write_message_file(const std::string& path, const std::vector<MessageEntry>& messages);

// A company file: the company record (name, edition), the path-table index of each program
// and the authorization codes (programs 0-99, functions 100-107).
struct CompanyEntry {
    std::string code;
    std::string name;
    std::string edition;
    std::array<uint8_t, 100> program_paths{};
    std::array<uint16_t, 108> codes{};
};
void write_company_file(const std::string& path, const CompanyEntry& company);

// A help text: its key (program, section, kind letter, data number) and its lines of up to 60
// characters. The file holds the texts sorted on their keys, one record per line.
struct HelpEntry {
    uint8_t program;
    uint8_t section;
    char kind;
    uint16_t data_number;
    std::vector<std::string> lines;
};
void write_help_file(const std::string& path, std::vector<HelpEntry> texts);

}  // namespace admin
