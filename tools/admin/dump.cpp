/*
 * Picks the reader and the formatter for a file from its name alone and returns the source text.
 * Installation-wide files are matched by their full name, screen, help and layout files by their
 * ending and length, and the rest must parse as a company's file name. A name that fits none of
 * these throws SourceError.
 */
#include "admin/dump.h"

#include <algorithm>
#include <filesystem>

#include "admin/company_files.h"
#include "admin/dictionary_file.h"
#include "admin/help_source.h"
#include "admin/layout_source.h"
#include "admin/screen_source.h"
#include "admin/installation_reader.h"
#include "admin/record_file.h"
#include "admin/terminal_source.h"
#include "sys/station_record.h"

namespace admin {

namespace fs = std::filesystem;

namespace {

// The size test must come first: for a text shorter than the ending, the unsigned subtraction
// would wrap round.
bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Writes a "terminal" line with the quoted name for each record, then the record's settings below
// it.
std::string dump_terminal_types(const std::string& path) {
    std::string out;
    for (const auto& record : read_table(path, STATION_RECORD_SIZE)) {
        out += "terminal " + quote(text_at(record, ST_TERMINAL_NAME, STATION_TEXT_SLOT)) + "\n";
        std::string settings = format_terminal(record);
        // Indents each line of the settings by two blanks. It moves from newline to newline, so it
        // counts on the text ending with one.
        for (size_t at = 0; at < settings.size();) {
            size_t end = settings.find('\n', at);
            out += "  " + settings.substr(at, end - at) + "\n";
            at = end + 1;
        }
    }
    return out;
}

}  // namespace

std::string dump_file(const std::string& path) {
    // Only the name is put in capitals, for the comparisons; the file is opened by the path as
    // given.
    std::string name = upper_case(fs::path(path).filename().string());
    if (name == "UTCONFIG.DAT") {
        InstallationSource installation;
        // The station file fills both the installation and the terminals, and format_installation
        // needs the two together.
        std::vector<std::vector<uint8_t>> terminals;
        read_station_config(path, installation, terminals);
        return format_installation(installation, terminals);
    }
    if (name == "UTTERMTB.DAT") return dump_terminal_types(path);
    if (name == "UTAPPLTB.DAT") {
        InstallationSource installation;
        read_application_table(path, installation);
        return format_applications(installation);
    }
    if (name == "UTPATHTB.DAT") {
        InstallationSource installation;
        read_path_table(path, installation);
        return format_paths(installation);
    }
    if (name == "UTMESSAG.DAT") return format_messages(read_message_file(path));
    // The 12 characters leave exactly four before the ending of eight. For PL.DAT, whose ending
    // has six, they leave six.
    if (ends_with(name, "SCFM.DAT") && name.size() == 12) return format_screen_source(read_screen_file(path));
    if (ends_with(name, "HELP.DAT") && name.size() == 12) return format_help_source(read_help_file(path));
    if (ends_with(name, "PL.DAT") && name.size() == 12) return format_layout_source(read_layout_file(path));
    // Comes after the fixed names and endings, so those are never tried as company files.
    CompanyFileName company = parse_company_file_name(name);
    if (!company.valid) throw SourceError(path + ": not a file of an installation that this tool knows");
    if (company.suffix == "DS") return format_company(read_company_file(path, company.application, company.code));
    if (company.suffix == "FR") {
        // Unlike read_dictionary_file, which leaves the capacities 0, this reader supplies them,
        // and the source needs them.
        const DictionarySource dictionary = read_dictionary(path);
        // The capacities come from the files' headers. One beyond the most a file may hold
        // would go into the source, which tmar-admin build refuses: a backup that cannot be
        // restored.
        for (const FileSource& file : dictionary.files)
            if (file.capacity > MAX_FILE_CAPACITY)
                throw SourceError(company_file_name(company.application, company.code, file.number) +
                                  ": its header gives a capacity of " + std::to_string(file.capacity) +
                                  " records, more than the " + std::to_string(MAX_FILE_CAPACITY) + " a file may hold");
        return format_dictionary(dictionary);
    }
    // All other suffixes are the numbered data and index files of the company.
    return dump_company_file(path, company);
}

}  // namespace admin
