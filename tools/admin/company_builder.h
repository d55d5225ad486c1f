// Building the files of one company: its company file, dictionary, every data file at its
// capacity with the free records marked deleted, every key index file, and the records of
// the data sources, written through the record layer so that the indexes hold their keys.
#pragma once

#include <map>
#include <string>

#include "admin/installation_sources.h"

namespace admin {

// File number -> capacity, overriding the dictionary's capacities of data files.
using Capacities = std::map<uint8_t, uint32_t>;

// Builds the company's files in `folder`, the installation's directory, which also holds the
// path table the dictionary refers to.
void build_company(const CompanySources& company, const std::string& folder, const Capacities& capacities);

// The name of a company's file: "%4s%2s%02d.DAT", or the dictionary "%4s%2sFR.DAT" for FR and
// the company file "%4s%2sDS.DAT" for DS.
std::string company_file_name(const std::string& application, const std::string& company, const std::string& suffix);

}  // namespace admin
