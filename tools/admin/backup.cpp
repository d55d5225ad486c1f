/*
 * Turns the binary files of an installation into a tree of text sources, each holding the dumps of
 * one or more files in the order given. The shared files come first, then help, screens and
 * layouts picked out by file name, then each company found through its dictionary. All of it is
 * written by one SourceWriter, which also keeps the list that is returned, into a temporary folder
 * that takes the target's name as the last step.
 */
#include "admin/backup.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "admin/check.h"
#include "admin/company_files.h"
#include "admin/dump.h"

namespace admin {

namespace fs = std::filesystem;

namespace {

class SourceWriter {
public:
    SourceWriter(const fs::path& installation, const fs::path& target) : installation_(installation), target_(target) {}

    // The dumps of `files` of the installation, one after the other, as the source `source`.
    void write(const std::string& source, const std::vector<std::string>& files) {
        // The text is complete before the output is opened, so a dump that throws leaves no
        // half-written source.
        std::string text;
        for (const std::string& file : files) text += dump_file((installation_ / file).string());
        fs::path path = target_ / source;
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << text;
        // Flushing here brings a full disk to light while it can still be reported; the stream's
        // destructor would drop the error.
        if (!out.flush()) throw SourceError(path.string() + ": cannot be written");
        written_.push_back(source);
    }

    std::vector<std::string> written() const { return written_; }

private:
    fs::path installation_;
    fs::path target_;
    std::vector<std::string> written_;
};

// The length is tested first, which keeps `at` inside the name so that compare cannot throw.
// "ABCDHELP.DAT" has 12 characters and reads "HELP.DAT" from position 4.
bool named(const std::string& name, size_t length, size_t at, const char* ending) {
    return name.size() == length && name.compare(at, std::string::npos, ending) == 0;
}

}  // namespace

std::vector<std::string> back_up_installation(const std::string& folder, const std::string& target) {
    if (!fs::is_directory(folder)) throw SourceError(folder + ": not an installation directory");
    if (fs::exists(target)) throw SourceError(target + ": already exists; a backup goes into a new folder");
    // Written beside the target and renamed at the end, so that a failed backup never looks
    // like a whole one.
    const fs::path partial = fs::path(target).string() + ".partial";
    fs::remove_all(partial);
    SourceWriter sources(folder, partial);
    try {
        sources.write("installation.txt", {"UTCONFIG.DAT", "UTPATHTB.DAT", "UTAPPLTB.DAT"});
        sources.write("messages.txt", {"UTMESSAG.DAT"});
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(upper_case(entry.path().filename().string()));
        // Directory order is unspecified; sorting gives the returned list the same order on each
        // run.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            if (named(name, 12, 4, "HELP.DAT")) sources.write("help/" + name.substr(0, 4) + ".txt", {name});
            else if (named(name, 12, 4, "SCFM.DAT")) sources.write("screens/" + name.substr(0, 4) + ".txt", {name});
            else if (named(name, 12, 6, "PL.DAT")) sources.write("layouts/" + name.substr(0, 6) + ".txt", {name});
        }
        for (const auto& [application, code] : companies_in(folder)) {
            const std::string company = "companies/" + code + "/";
            sources.write(company + "company.txt", {company_file_name(application, code, "DS")});
            const std::string dictionary = company_file_name(application, code, "FR");
            sources.write(company + "dictionary.txt", {dictionary});
            for (const FileSource& file : read_dictionary((fs::path(folder) / dictionary).string()).files) {
                // Index files get no source: a build makes their keys again from the records.
                if (file.is_index()) continue;
                // File 7 becomes "data/07.txt", file 12 "data/12.txt".
                const std::string number = (file.number < 10 ? "0" : "") + std::to_string(file.number);
                sources.write(company + "data/" + number + ".txt", {company_file_name(application, code, file.number)});
            }
        }
    } catch (...) {
        fs::remove_all(partial);
        throw;
    }
    fs::rename(partial, target);
    return sources.written();
}

}  // namespace admin
