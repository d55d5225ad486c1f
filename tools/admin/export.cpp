#include "admin/export.h"

#include <filesystem>

#include "admin/company_files.h"
#include "admin/field_text.h"
#include "data/field.h"
#include "data/record.h"
#include "sys/service.h"

namespace admin {

namespace fs = std::filesystem;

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

// The value of one field as a CSV cell: texts as they are (their trailing blanks dropped),
// everything else in its source form.
std::string cell(const FieldSource& field, const std::vector<uint8_t>& form) {
    if (field.type != 'T') return field_to_text(field, form.data());
    std::string text(reinterpret_cast<const char*>(form.data()), field.length);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

}  // namespace

std::string export_csv(const std::string& path) {
    CompanyFileName name = parse_company_file_name(upper_case(fs::path(path).filename().string()));
    if (!name.valid || name.suffix == "DS" || name.suffix == "FR") throw SourceError(path + ": not a data file of a company");
    fs::path folder = fs::absolute(path).parent_path();
    DictionarySource dictionary = read_dictionary((folder / (name.application + name.code + "FR.DAT")).string());
    const FileSource* file = dictionary.file(static_cast<uint8_t>(name.file_number()));
    if (!file || file->is_index() || !file->section(2)) throw SourceError(path + ": the dictionary describes no data records for it");
    const SectionSource& section = *file->section(2);

    std::string out = "record";
    for (const FieldSource& field : section.fields) out += "," + csv_field(field.name);
    out += "\r\n";

    CompanyFiles files(folder.string(), name.application, name.code, {file->number}, 0, 1);
    int16_t handle = files.handle(file->number);
    FileHeader header{};
    if (ut_rec_read_header(&header, handle) != 0) throw SourceError(path + ": its header cannot be read");
    for (int32_t r = 1; r <= header.highest_used; ++r) {
        if (ut_rec_is_deleted(r, handle) != SR_RECORD_IN_USE) continue;
        int32_t number = r;
        if (ut_rec_access(2, &number, handle, REC_READ_WAIT) != 0) throw SourceError(path + ": record " + std::to_string(r) + " cannot be read");
        out += std::to_string(r);
        for (const FieldSource& field : section.fields) {
            std::vector<uint8_t> form(program_form_size(field) + 1, 0);
            ut_fld_get(2, field.data_number, form.data(), handle);
            out += "," + csv_field(cell(field, form));
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace admin
