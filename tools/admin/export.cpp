/*
 * Reads the records in use of one company data file and writes them as CSV, TSV or JSON text.
 * export_records finds the dictionary in the same folder, takes the fields of section 2 as
 * columns, and fetches the records one by one through the data layer. cell_of turns each value
 * into a text and a mark for JSON quoting, and Writer joins the cells in the chosen form. The text
 * is built in memory and returned whole, so an error halfway leaves no partial result.
 */
#include "admin/export.h"

#include <charconv>
#include <cstring>
#include <filesystem>

#include "admin/company_files.h"
#include "admin/field_text.h"
#include "data/field.h"
#include "data/record.h"
#include "platform/cp437.h"
#include "sys/date.h"
#include "sys/service.h"

namespace admin {

namespace fs = std::filesystem;

// The names are matched exactly, so "CSV" in capitals is refused.
ExportFormat export_format_named(const std::string& name) {
    if (name == "csv") return ExportFormat::CSV;
    if (name == "tsv") return ExportFormat::TSV;
    if (name == "json") return ExportFormat::JSON;
    throw SourceError("--format takes csv, tsv or json, not '" + name + "'");
}

// A text without any of the four special characters comes back unchanged. With one it is enclosed
// in quotes: 5" disk becomes "5"" disk".
std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

namespace {

constexpr int LEAST_AMOUNT_DECIMALS = 2;

// One value of a record: its text, and whether JSON writes it as a quoted string (texts,
// dates, bytes) or bare (numbers; an empty date is null).
struct Cell {
    // When quoted is false the text goes into JSON as it stands, so it must be a valid number
    // there, or empty for null.
    std::string text;
    bool quoted = false;
};

// The char is taken as unsigned, so that codes from 0x80 up reach the table as 128 to 255 and not
// as negative numbers.
std::string utf8_of_cp437(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) out += static_cast<char>(c);
        else tmar::append_utf8(out, tmar::cp437_to_unicode(c));
    }
    return out;
}

// The shortest text that reads back as the same double, with at least two decimals.
std::string amount_text(double value) {
    // Minus zero compares equal to zero, so this assignment removes its sign.
    if (value == 0) value = 0;  // no "-0.00"
    char text[64];
    // The fixed form keeps exponents out of the output, and without a precision to_chars gives the
    // fewest digits that still read back as the same value.
    auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    std::string out(text, end);
    size_t dot = out.find('.');
    // A whole number has no dot yet: 3 becomes "3." here and "3.00" after the padding. 12.5
    // becomes 12.50, and 0.125 stays as it is.
    if (dot == std::string::npos) {
        out += '.';
        dot = out.size() - 1;
    }
    while (out.size() - dot - 1 < LEAST_AMOUNT_DECIMALS) out += '0';
    return out;
}

// MM/DD/YY of the system (a "." in place of "/" for 2000-2099) as YYYY-MM-DD.
std::string iso_date(int32_t days) {
    // Zero or less stands for no date; cell_of turns the empty text into an unquoted cell.
    if (days <= 0) return "";
    const std::string text = ut_date_from_days(days);
    // The separator at position 2 decides the century: "03.15.24" gives 2024-03-15 and "03/15/99"
    // gives 1999-03-15.
    const char* century = text[2] == '.' ? "20" : "19";
    return century + text.substr(6, 2) + "-" + text.substr(0, 2) + "-" + text.substr(3, 2);
}

// Copies the bytes instead of casting the pointer, as a byte buffer need not be aligned for T.
template <typename T>
T value_at(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Expects the value in the program form that ut_fld_get delivers, which for F is a double although
// the field takes 4 bytes in the record.
Cell cell_of(const FieldSource& field, const std::vector<uint8_t>& form) {
    switch (field.type) {
        case 'T': {
            std::string text(reinterpret_cast<const char*>(form.data()), field.length);
            // Cuts the text at its first NUL, if there is one, before the blanks are stripped;
            // blanks in front of the NUL would otherwise stay.
            text = text.substr(0, strnlen(text.c_str(), text.size()));
            while (!text.empty() && text.back() == ' ') text.pop_back();
            return {utf8_of_cp437(text), true};
        }
        case 'J': {
            std::string date = iso_date(value_at<int32_t>(form.data()));
            return date.empty() ? Cell{"", false} : Cell{date, true};
        }
        case 'D':
        case 'F': return {amount_text(value_at<double>(form.data())), false};
        case 'I':
        case 'L':
        case 'Y': {
            std::string text = field_to_text(field, form.data());
            // Whole numbers go out bare, and so does a Y field of one byte, which field_to_text
            // writes as a number. Longer Y fields come as "x:" and hex digits and need quotes in
            // JSON.
            return {text, text.compare(0, 2, "x:") == 0};
        }
        default: return {field_to_text(field, form.data()), true};
    }
}

// Tabs and line ends separate cells and rows, so inside a text they are written as a backslash and
// a letter. The backslash is doubled, which keeps a real tab distinct from a backslash followed by
// t.
std::string tsv_field(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
    return out;
}

std::string json_string(const std::string& text) {
    static const char* digits = "0123456789abcdef";
    std::string out = "\"";
    // Unsigned, so the bytes of UTF-8 characters, all 0x80 or more, do not fall into the branch
    // for control characters and are copied as they are.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            out += "\\u00";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Rows of cells in the chosen form; the first row is the names.
class Writer {
public:
    // JSON repeats the names in each object, so it gets only the opening bracket here; the other
    // forms get the names as their first row.
    Writer(ExportFormat format, std::vector<std::string> names) : format_(format), names_(std::move(names)) {
        if (format_ == ExportFormat::JSON) {
            out_ = "[";
            return;
        }
        std::vector<Cell> header;
        for (const std::string& name : names_) header.push_back({name, true});
        row(header);
    }

    // The cells must be in the order of the names, as JSON labels cell i with names_[i].
    void row(const std::vector<Cell>& cells) {
        if (format_ == ExportFormat::JSON) {
            // The comma goes before each object but the first, so none is left over after the
            // last.
            out_ += rows_++ == 0 ? "\n  {" : ",\n  {";
            for (size_t i = 0; i < cells.size(); ++i) {
                out_ += (i ? ", " : "") + json_string(names_[i]) + ": ";
                out_ += cells[i].quoted ? json_string(cells[i].text) : cells[i].text.empty() ? "null" : cells[i].text;
            }
            out_ += "}";
            return;
        }
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i) out_ += format_ == ExportFormat::CSV ? "," : "\t";
            out_ += format_ == ExportFormat::CSV ? csv_field(cells[i].text) : tsv_field(cells[i].text);
        }
        out_ += format_ == ExportFormat::CSV ? "\r\n" : "\n";
    }

    // Without rows JSON gives "[]" on one line. out_ is not changed, so the closing bracket is
    // only in the returned text.
    std::string finish() { return format_ == ExportFormat::JSON ? out_ + (rows_ ? "\n]\n" : "]\n") : out_; }

private:
    ExportFormat format_;
    std::vector<std::string> names_;
    std::string out_;
    // Counts JSON objects only; the branch for CSV and TSV does not touch it.
    int rows_ = 0;
};

}  // namespace

std::string export_records(const std::string& path, ExportFormat format) {
    CompanyFileName name = parse_company_file_name(upper_case(fs::path(path).filename().string()));
    if (!name.valid || name.suffix == "DS" || name.suffix == "FR") throw SourceError(path + ": not a data file of a company");
    const fs::path absolute = fs::absolute(path);
    fs::path folder = absolute.parent_path();
    // The dictionary has the same application and company code as the data file, with the suffix
    // FR.
    DictionarySource dictionary = read_dictionary((folder / (name.application + name.code + "FR.DAT")).string());
    const FileSource* file = dictionary.file(static_cast<uint8_t>(name.file_number()));
    // An index file is refused as well: its keys are in section 1, and only section 2 describes
    // data records.
    if (!file || file->is_index() || !file->section(2)) throw SourceError(path + ": the dictionary describes no data records for it");
    const SectionSource& section = *file->section(2);

    // The record number comes first, matching the first cell of each row below.
    std::vector<std::string> names{"record"};
    for (const FieldSource& field : section.fields) names.push_back(utf8_of_cp437(field.name));
    Writer writer(format, names);

    CompanyFiles files(folder.string(), name.application, name.code, {file->number}, 0, 1);
    int16_t handle = files.handle(file->number);
    const FileHeader header = read_walk_header(absolute.string(), handle);
    // Records count from 1, since record 0 holds the file header.
    for (int32_t r = 1; r <= header.highest_used; ++r) {
        if (ut_rec_is_deleted(r, handle) != SR_RECORD_IN_USE) continue;
        // The access call takes a pointer to the number, so it gets a copy and the loop counter
        // stays out of its reach.
        int32_t number = r;
        if (ut_rec_access(2, &number, handle, REC_READ_WAIT) != 0) throw SourceError(path + ": record " + std::to_string(r) + " cannot be read");
        std::vector<Cell> cells{{std::to_string(r), false}};
        for (const FieldSource& field : section.fields) {
            // A fresh buffer of zeros for each field, so nothing of the previous value is left in
            // it. ut_fld_get is told no size, which is why program_form_room decides it.
            std::vector<uint8_t> form(program_form_room(field, handle), 0);
            // Names the field but no record, so the ut_rec_access above has to come first.
            ut_fld_get(2, field.data_number, form.data(), handle);
            cells.push_back(cell_of(field, form));
        }
        writer.row(cells);
    }
    return writer.finish();
}

}  // namespace admin
