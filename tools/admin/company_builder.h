// Building the files of one company: its company file, dictionary, every data file at its
// capacity with the free records marked deleted, every key index file, and the records of
// the data sources, written through the record layer so that the indexes hold their keys.
#pragma once

#include <map>
#include <string>

#include "admin/installation_sources.h"
#include "data/key_index_create.h"

namespace admin {

// File number -> capacity, overriding the dictionary's capacities of data files.
using Capacities = std::map<uint8_t, uint32_t>;

// Builds the company's files in `folder`, the installation's directory, which also holds the
// path table the dictionary refers to.
void build_company(const CompanySources& company, const std::string& folder, const Capacities& capacities);

// The shape of an empty key index: nodes of the dictionary's record length, as many keys a
// node as fit, and room for every record the data file can hold (at least `index_capacity`).
KeyIndexShape index_shape(const FileSource& index, uint32_t data_capacity, uint32_t index_capacity);

}  // namespace admin
