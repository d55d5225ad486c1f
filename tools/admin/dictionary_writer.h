// Writing a company's dictionary file ("%4s%2sFR.DAT") from its source.
#pragma once

#include <string>

#include "admin/dictionary_source.h"

namespace admin {

// Writes the dictionary: record 0 with the FileHeader, then for each file its header record
// and its descriptor records (at most 23 fields a record), sorted by file and section, and a
// closing record that names the directory of the station work files.
void write_dictionary_file(const std::string& path, const DictionarySource& dictionary);

// Reads a dictionary file back into its source form (the field names are not stored: each
// field is named F<data number>).
DictionarySource read_dictionary_file(const std::string& path);

}  // namespace admin
