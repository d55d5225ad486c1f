#include "admin/installation_sources.h"

#include <algorithm>
#include <filesystem>

#include "admin/terminal_source.h"

namespace admin {

namespace fs = std::filesystem;

namespace {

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

}  // namespace

InstallationSources read_installation_sources(const std::string& folder) {
    InstallationSources sources;
    sources.folder = folder;
    fs::path root(folder);
    sources.installation = parse_installation(read_source((root / "installation.txt").string()));
    for (const TerminalTypeSource& terminal : sources.installation.terminals)
        if (!terminal.file.empty() && !fs::is_regular_file(root / terminal.file))
            throw SourceError((root / "installation.txt").string() + ": terminal type '" + terminal.name + "' names " +
                              terminal.file + ", which is not there");
    sources.messages = parse_messages(read_source((root / "messages.txt").string()));
    for (const fs::path& company : sorted_entries(root / "companies"))
        if (fs::is_directory(company)) sources.companies.push_back(read_company(company));
    return sources;
}

std::vector<uint8_t> terminal_record(const TerminalTypeSource& terminal, const std::string& folder) {
    if (terminal.file.empty()) return parse_terminal(terminal.settings, terminal.name);
    return read_terminal_template((fs::path(folder) / terminal.file).string(), terminal.name);
}

}  // namespace admin
