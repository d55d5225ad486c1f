// All the text sources of an installation, read and checked together before anything is
// written, so that a source with an error leaves no file behind.
//
// The folder of sources holds:
//   installation.txt            terminal types, stations, printers, path and application tables
//   messages.txt                the message file
//   terminals/*.term            the terminal types named by installation.txt
//   companies/NN/company.txt    company NN: its application, record, program paths and codes
//   companies/NN/dictionary.txt the company's dictionary
//   companies/NN/data/FF.txt    the records of the company's data file FF
#pragma once

#include <map>
#include <string>
#include <vector>

#include "admin/data_source.h"
#include "admin/dictionary_source.h"
#include "admin/installation_source.h"

namespace admin {

struct CompanySources {
    CompanySource company;
    DictionarySource dictionary;
    std::map<uint8_t, DataSource> data;  // by file number; files without a source are empty
};

struct InstallationSources {
    std::string folder;
    InstallationSource installation;
    std::vector<MessageSource> messages;
    std::vector<CompanySources> companies;
};

// Reads and checks every source of the folder; throws SourceError naming file and line.
InstallationSources read_installation_sources(const std::string& folder);

// The station record of a terminal type, from its file or from its settings given inline.
std::vector<uint8_t> terminal_record(const TerminalTypeSource& terminal, const std::string& folder);

}  // namespace admin
