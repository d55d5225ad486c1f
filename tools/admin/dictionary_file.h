// A company's dictionary file ("%4s%2sFR.DAT") and its source: the description the data
// layer writes the file from, and the file read back for dumps.
#pragma once

#include <string>

#include "admin/dictionary_source.h"
#include "admin/file_builder.h"

namespace admin {

// The data layer's description of the dictionary of a source.
data_files::DictionarySpec dictionary_spec(const DictionarySource& dictionary);

// Reads a dictionary file back into its source form. Names and capacities are not stored in
// it: files are named File<number> and fields F<data number>, capacities are 0.
DictionarySource read_dictionary_file(const std::string& path);

// The text form parse_dictionary reads.
std::string format_dictionary(const DictionarySource& dictionary);

}  // namespace admin
