/*
 * Builds an installation directory from its text sources in one pass. All sources are read first;
 * the installation-wide files and then each company's files are written into a staging directory,
 * which is renamed to the target at the end. Terminal records are made once and serve both the
 * station configuration and the terminal-type table.
 */
#include "admin/installation_builder.h"

#include <filesystem>

#include "admin/config_writer.h"
#include "admin/printer_record.h"
#include "sys/station_record.h"

namespace admin {

namespace fs = std::filesystem;

namespace {

// types runs parallel to the terminals of the sources: types[t] is the record of terminals[t]. A
// station is joined to its record by the type's name; an undefined one gets a record of its own
// kind instead of being left out.
std::vector<StationEntry> station_entries(const InstallationSources& sources, const std::vector<Bytes>& types) {
    std::vector<StationEntry> stations;
    for (int s = 0; s < INSTALLATION_STATIONS; ++s) {
        const std::string& type = sources.installation.stations[s];
        if (type == UNDEFINED_TERMINAL) {
            stations.push_back({s, undefined_station_record()});
            continue;
        }
        for (size_t t = 0; t < sources.installation.terminals.size(); ++t)
            if (sources.installation.terminals[t].name == type) stations.push_back({s, types[t]});
    }
    return stations;
}

void write_installation_files(const InstallationSources& sources, const fs::path& folder) {
    std::vector<Bytes> types;
    // The order of the terminals must be kept here, as station_entries finds a record by the
    // terminal's index.
    for (const TerminalTypeSource& terminal : sources.installation.terminals)
        types.push_back(terminal_record(terminal, sources.folder));

    std::vector<PrinterEntry> printers;
    for (const PrinterSource& p : sources.installation.printers) printers.push_back({p.number, printer_record(p)});
    write_station_config((folder / "UTCONFIG.DAT").string(), station_entries(sources, types), printers);
    write_table((folder / TERMINAL_TYPE_FILE).string(), types, STATION_RECORD_SIZE);

    std::vector<ApplicationEntry> applications;
    for (const ApplicationSource& a : sources.installation.applications) applications.push_back({a.code, a.companies});
    write_application_table((folder / "UTAPPLTB.DAT").string(), applications);
    write_path_table((folder / "UTPATHTB.DAT").string(), sources.installation.paths);

    std::vector<MessageEntry> messages;
    for (const MessageSource& m : sources.messages) messages.push_back({m.number, m.type, m.display, m.lines});
    write_message_file((folder / "UTMESSAG.DAT").string(), messages);

    for (const auto& [name, screens] : sources.screens) write_screen_file((folder / name).string(), screens);
    for (const auto& [name, layouts] : sources.layouts) write_layout_file((folder / name).string(), layouts);
    for (const auto& [name, help] : sources.help) write_help_file((folder / name).string(), help);
}

}  // namespace

void build_installation(const std::string& sources_folder, const std::string& target, const Capacities& capacities) {
    // Reading comes before any change on disk, so an error in the sources leaves no directory
    // behind.
    InstallationSources sources = read_installation_sources(sources_folder);
    fs::path final_folder = fs::absolute(target);
    if (fs::exists(final_folder)) throw SourceError(target + ": already exists; build into a new directory");
    fs::path staging = final_folder;
    // Appends to the last name instead of adding a level: /data/inst becomes /data/inst.partial.
    // Both names have the same parent, which lets the final rename work without copying.
    staging += ".partial";
    // Clears what an interrupted earlier build may have left, so old files cannot end up in the
    // new installation.
    fs::remove_all(staging);
    fs::create_directories(staging);
    try {
        write_installation_files(sources, staging);
        for (const CompanySources& company : sources.companies) build_company(company, staging.string(), capacities);
    } catch (...) {
        // The error code form of remove_all does not throw, so a failing clean-up cannot replace
        // the exception that is passed on.
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        throw;
    }
    fs::rename(staging, final_folder);
}

}  // namespace admin
