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
//   screens/AAAA*.txt           screen formats of application AAAA: "AAAASCFM.DAT"
//   layouts/AAAANN*.txt         print layouts of application AAAA and company NN (00: the
//                               layouts every company falls back to): "AAAANNPL.DAT"
//   help/AAAA*.txt              help texts: "AAAAHELP.DAT" (UTIL: the library's own texts)
// Files of screens/, layouts/ and help/ whose names begin alike make one file together, so a
// program's screens, layouts and help texts can each have a file of their own.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "admin/data_source.h"
#include "admin/dictionary_source.h"
#include "admin/help_source.h"
#include "admin/installation_source.h"
#include "admin/layout_source.h"
#include "admin/screen_source.h"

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
    std::map<std::string, ScreenSource> screens;  // by the file's name: "TMARSCFM.DAT"
    std::map<std::string, LayoutSource> layouts;  // "TMAR00PL.DAT"
    std::map<std::string, HelpSource> help;       // "UTILHELP.DAT"
};

// Reads and checks every source of the folder; throws SourceError naming file and line.
InstallationSources read_installation_sources(const std::string& folder);

// The station record of a terminal type, from its file or from its settings given inline.
std::vector<uint8_t> terminal_record(const TerminalTypeSource& terminal, const std::string& folder);

}  // namespace admin
