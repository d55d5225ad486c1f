// The records in use of a data file for spreadsheets and scripts: a header row of field names,
// then one row per record, its number first. Texts are UTF-8 (the files hold code page 437)
// without their trailing blanks, dates ISO 8601 (YYYY-MM-DD; empty, or null in JSON, for no
// date), amounts with a dot and at least two decimals (more where the value has them, so
// nothing is lost), whole numbers as they are, other bytes as hexadecimal.
//   csv   RFC 4180, CR LF rows, a field quoted when it holds a comma, quote, CR or LF
//   tsv   one row a line, tab-separated; a tab, CR, LF or backslash in a text escaped as in C
//   json  an array of objects, one per record, keyed by the field names
#pragma once

#include <string>

namespace admin {

enum class ExportFormat { CSV, TSV, JSON };

// "csv", "tsv" or "json"; anything else fails with the forms it takes.
ExportFormat export_format_named(const std::string& name);

std::string export_records(const std::string& path, ExportFormat format);

// One CSV field: quoted when it holds a comma, a quote, CR or LF; quotes doubled.
std::string csv_field(const std::string& text);

}  // namespace admin
