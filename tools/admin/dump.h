// Printing any file of an installation in its source form: the installation-wide files, a
// company's file, dictionary and data files (through the dictionary, field by field), and key
// index files (their keys in order).
#pragma once

#include <string>

namespace admin {

std::string dump_file(const std::string& path);

}  // namespace admin
