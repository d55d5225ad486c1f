// A company's files as the tool meets them: their names, the dictionary with the names and
// capacities that the dictionary file does not store, and the files opened through the
// library from inside the installation's directory, as a station opens them.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "admin/dictionary_source.h"
#include "data/dictionary.h"

namespace admin {

// "TMAR01FR.DAT" -> application TMAR, company 01, suffix FR; "TMAR0106.DAT" -> suffix 06.
struct CompanyFileName {
    bool valid = false;
    std::string application;
    std::string code;
    std::string suffix;  // "DS", "FR" or the two-digit file number
    int file_number() const { return std::stoi(suffix); }
};
CompanyFileName parse_company_file_name(const std::string& file_name);

// The name of a company's file: "%4s%2s" and the suffix (the two-digit file number, "FR" for
// the dictionary, "DS" for the company file), then ".DAT".
std::string company_file_name(const std::string& application, const std::string& code, const std::string& suffix);
std::string company_file_name(const std::string& application, const std::string& code, int file_number);

// The names of the dictionary source the installation was built from, kept beside the
// dictionary file as "%4s%2sFR.TXT": the dictionary file itself has no room for them.
std::string dictionary_names_file(const std::string& dictionary_path);

// The dictionary of the file at `path` with the names of its source (when kept beside it)
// and each file's capacity read from its header.
DictionarySource read_dictionary(const std::string& path);

// The library works in the installation's directory: files are named relative to it.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& folder);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::string previous_;
};

// The files of a company opened through the dictionary loader (mode 0 shared, 1 exclusive,
// option 1 = no key tracking); closed and their memory released when the object goes.
class CompanyFiles {
public:
    CompanyFiles(const std::string& folder, const std::string& application, const std::string& code,
                 const std::vector<uint8_t>& file_numbers, uint8_t mode, uint8_t option = 0);
    ~CompanyFiles();
    CompanyFiles(const CompanyFiles&) = delete;
    CompanyFiles& operator=(const CompanyFiles&) = delete;

    int16_t handle(uint8_t file_number) const;  // -1 when not open

private:
    WorkingDirectory inside_;
    std::vector<uint8_t> numbers_;
    std::vector<int16_t> handles_;
    std::vector<FileRequest> requests_;
};

// Record 0's counts of the data file at `path` (open at `handle`), for a walk over records 1 to the highest in use. A header whose highest record lies
// outside the records the file holds is refused, naming the file: a damaged count would send
// the walk through two thousand million records that are not there.
FileHeader read_walk_header(const std::string& path, int16_t handle);

// The text of a data file's control record and of those of `records` in use, in the form of
// the dump of the whole file.
std::string dump_records(const FileSource& file, int16_t handle, const std::set<int32_t>& records);

// The text of a data file (through its dictionary) or of a key index file (its keys in order).
std::string dump_company_file(const std::string& path, const CompanyFileName& name);

}  // namespace admin
