/*
 * Reads a folder of text sources into one InstallationSources value and writes nothing. The
 * installation table and the messages are parsed first, then each company folder, then the
 * screens, layouts and help texts, whose files are joined by name before parsing. Within a company
 * the dictionary has to come before the data, because each data file is parsed against its
 * dictionary entry. The checks made here throw SourceError, so a caller gets no partly filled
 * result from them.
 */
#include "admin/installation_sources.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "admin/terminal_source.h"

namespace admin {

namespace fs = std::filesystem;

namespace {

// Directory iteration has no defined order, so the paths are sorted to give the same company order
// and the same joined sources on each run. A folder that does not exist counts as an empty one.
std::vector<fs::path> sorted_entries(const fs::path& folder) {
    std::vector<fs::path> entries;
    if (!fs::is_directory(folder)) return entries;
    for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    return entries;
}

CompanySources read_company(const fs::path& folder) {
    std::string code = folder.filename().string();
    if (code.size() != 2) throw SourceError(folder.string() + ": a company folder is named by its two-character code");
    CompanySources sources;
    sources.company = parse_company(read_source((folder / "company.txt").string()), code);
    sources.dictionary = parse_dictionary(read_source((folder / "dictionary.txt").string()));
    for (const fs::path& path : sorted_entries(folder / "data")) {
        if (path.extension() != ".txt") continue;
        std::string stem = path.stem().string();
        // isdigit is undefined for negative char values, hence the casts. Once both characters are
        // digits, stoi below yields 0 to 99, which fits the uint8_t file number: "07" looks up
        // file 7.
        if (stem.size() != 2 || !std::isdigit(static_cast<unsigned char>(stem[0])) ||
            !std::isdigit(static_cast<unsigned char>(stem[1])))
            throw SourceError(path.string() + ": a data source is named by its two-digit file number");
        const FileSource* file = sources.dictionary.file(static_cast<uint8_t>(std::stoi(stem)));
        if (!file || file->is_index())
            throw SourceError(path.string() + ": the dictionary has no data file " + stem);
        sources.data[file->number] = parse_data(read_source(path.string()), *file);
    }
    return sources;
}

// The text sources of a folder grouped by the file each group makes: the first `prefix`
// characters of a source's name (upper case) followed by `suffix`.
std::map<std::string, std::vector<SourceLine>> grouped_sources(const fs::path& folder, size_t prefix, const std::string& suffix) {
    std::map<std::string, std::vector<SourceLine>> groups;
    for (const fs::path& path : sorted_entries(folder)) {
        if (path.extension() != ".txt") continue;
        std::string stem = path.stem().string();
        if (stem.size() < prefix) throw SourceError(path.string() + ": the name begins with the " + std::to_string(prefix) +
                                                    " characters of the file it belongs to");
        // Upper-casing joins files whose names differ only in case: with a prefix of 4,
        // "tmar1.txt" and "TMARB.txt" both add to the group "TMAR" plus suffix.
        std::string name = upper_case(stem.substr(0, prefix));
        std::vector<SourceLine> lines = read_source(path.string());
        std::vector<SourceLine>& group = groups[name + suffix];
        // Lines are appended in path order and parsed as one source, so parser state carries over
        // from file to file. A layouts file that opens with a section line continues the last
        // layout of the file before it.
        group.insert(group.end(), lines.begin(), lines.end());
    }
    return groups;
}

}  // namespace

InstallationSources read_installation_sources(const std::string& folder) {
    InstallationSources sources;
    sources.folder = folder;
    fs::path root(folder);
    sources.installation = parse_installation(read_source((root / "installation.txt").string()));
    // Only the presence of a terminal's file is checked here; terminal_record reads its content
    // later. Types with inline settings have an empty file name and pass.
    for (const TerminalTypeSource& terminal : sources.installation.terminals)
        if (!terminal.file.empty() && !fs::is_regular_file(root / terminal.file))
            throw SourceError((root / "installation.txt").string() + ": terminal type '" + terminal.name + "' names " +
                              terminal.file + ", which is not there");
    sources.messages = parse_messages(read_source((root / "messages.txt").string()));
    for (const fs::path& company : sorted_entries(root / "companies"))
        if (fs::is_directory(company)) sources.companies.push_back(read_company(company));
    for (const auto& [name, lines] : grouped_sources(root / "screens", 4, "SCFM.DAT")) sources.screens[name] = parse_screen_source(lines);
    for (const auto& [name, lines] : grouped_sources(root / "layouts", 6, "PL.DAT")) sources.layouts[name] = parse_layout_source(lines);
    for (const auto& [name, lines] : grouped_sources(root / "help", 4, "HELP.DAT")) sources.help[name] = parse_help_source(lines);
    return sources;
}

std::vector<uint8_t> terminal_record(const TerminalTypeSource& terminal, const std::string& folder) {
    if (terminal.file.empty()) return parse_terminal(terminal.settings, terminal.name);
    return read_terminal_template((fs::path(folder) / terminal.file).string(), terminal.name);
}

}  // namespace admin
