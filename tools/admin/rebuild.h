// Rebuilding key index files from the records of their data files: the index is set up empty
// again and the key of every record in use added.
#pragma once

#include <string>
#include <vector>

namespace admin {

// Rebuilds every key index file of the companies in `folder`, or only `file` (an index file's
// name, e.g. TMAR0102.DAT). Returns one line per index rebuilt.
std::vector<std::string> rebuild_indexes(const std::string& folder, const std::string& file);

}  // namespace admin
