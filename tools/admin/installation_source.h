// The installation-wide sources: terminal types, stations, printers, the path and
// application tables (installation.txt), the messages (messages.txt) and each company's
// record, program directories and authorization codes (companies/NN/company.txt).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "admin/source_reader.h"

namespace admin {

constexpr int INSTALLATION_STATIONS = 32;
constexpr const char* UNDEFINED_TERMINAL = "UNDEFINED";

struct TerminalTypeSource {
    std::string name;
    std::string file;                    // relative to the sources' folder, or "" when
    std::vector<SourceLine> settings;    // the settings follow the terminal line, indented
};

struct PrinterSource {
    int number = 0;
    std::string name;
    std::array<std::string, 10> start;  // by print mode
    std::array<std::string, 10> end;
};

struct ApplicationSource {
    std::string code;
    std::array<std::string, INSTALLATION_STATIONS> companies;  // "" = none chosen
};

struct InstallationSource {
    std::vector<TerminalTypeSource> terminals;
    std::array<std::string, INSTALLATION_STATIONS> stations;  // terminal type name or UNDEFINED
    std::vector<PrinterSource> printers;
    std::vector<std::string> paths;  // path index 1 first
    std::vector<ApplicationSource> applications;
};

InstallationSource parse_installation(const std::vector<SourceLine>& lines);
// The text form parse_installation reads; terminal types are written with their settings.
std::string format_installation(const InstallationSource& installation, const std::vector<std::vector<uint8_t>>& terminals);
// The lines of the path table and of the application table alone.
std::string format_paths(const InstallationSource& installation);
std::string format_applications(const InstallationSource& installation);

struct MessageSource {
    int number = 0;
    char type = 'E';
    char display = ' ';                // 'W': always in a window
    std::vector<std::string> lines;  // the first, then the window's further lines
};

std::vector<MessageSource> parse_messages(const std::vector<SourceLine>& lines);
std::string format_messages(const std::vector<MessageSource>& messages);

struct CompanySource {
    std::string application;
    std::string code;
    std::string name;
    std::string edition;
    std::array<uint8_t, 100> program_paths{};
    std::array<uint16_t, 108> codes{};
};

// The company code comes from the folder the company's sources are in.
CompanySource parse_company(const std::vector<SourceLine>& lines, const std::string& code);
std::string format_company(const CompanySource& company);

}  // namespace admin
