// The records in use of a data file as CSV (RFC 4180): a header row of field names, then one
// row per record, its number first, values in the form of the sources (texts unquoted where
// CSV allows, dates MM/DD/YY).
#pragma once

#include <string>

namespace admin {

std::string export_csv(const std::string& path);

// One CSV field: quoted when it holds a comma, a quote, CR or LF; quotes doubled.
std::string csv_field(const std::string& text);

}  // namespace admin
