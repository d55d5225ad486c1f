#include "admin/rebuild.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "admin/check.h"
#include "admin/company_builder.h"
#include "admin/company_files.h"
#include "admin/verify_data.h"
#include "data/key_index_create.h"
#include "data/record.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "sys/service.h"

namespace admin {

namespace fs = std::filesystem;

namespace {

// Sets the index up empty again, in the shape its header had where that still fits.
void format_index(const FileSource& index, int16_t handle, uint32_t data_capacity, const std::string& name) {
    KeyIndexShape shape = index_shape(index, data_capacity, index.capacity);
    int16_t result = ut_key_format(handle, shape);
    if (result != SR_OK) throw SourceError(name + ": cannot be set up again (result " + std::to_string(result) + ")");
}

// A rebuild empties index files that stations search and keep in step, so it needs the files
// to itself. Each file is tried exclusively before anything is changed; one that a station
// has open stops the rebuild with nothing done.
void refuse_while_open_at_a_station(const fs::path& root, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (!fs::exists(root / name)) continue;  // an index file that is gone is made again
        const int16_t handle = dos::open_file((root / name).string().c_str(), dos::Share::EXCLUSIVE);
        if (handle >= 0) {
            dos::close_handle(handle);
            continue;
        }
        if (dos::g_doserrno == dos::DE_SHARING_VIOLATION)
            throw SourceError(name + " is open at a station: a rebuild needs the company's files to itself. Nothing was "
                              "changed; sign the stations off (tmar-admin stations " + root.string() + " lists them) and try again");
        throw SourceError(name + ": cannot be opened (DOS error " + std::to_string(dos::g_doserrno) + ")");
    }
}

}  // namespace

std::vector<std::string> rebuild_indexes(const std::string& folder, const std::string& only) {
    std::vector<std::string> done;
    fs::path root(folder);
    const std::string wanted = upper_case(only);
    for (const auto& [application, code] : companies_in(folder)) {
        DictionarySource dictionary = read_dictionary((root / company_file_name(application, code, "FR")).string());
        for (const FileSource& data : dictionary.files) {
            if (data.is_index() || data.indexes.empty()) continue;
            std::vector<std::pair<const FileSource*, int>> targets;  // index file and its link
            for (size_t k = 0; k < data.indexes.size(); ++k) {
                const FileSource* index = dictionary.file(data.indexes[k].file_number);
                std::string name = company_file_name(application, code, data.indexes[k].file_number);
                if (index && (wanted.empty() || wanted == name)) targets.push_back({index, static_cast<int>(k)});
            }
            if (targets.empty()) continue;
            std::string data_name = company_file_name(application, code, data.number);
            data_files::DataFileCheck check = data_files::verify_data_file((root / data_name).string(), data.record_length);
            if (!check.readable) throw SourceError(data_name + ": cannot be read, so its indexes cannot be rebuilt");
            // The indexes are sized for the data file's capacity: a damaged one would set up
            // index files of thousands of millions of nodes, or leave out the keys of the
            // records in use beyond it.
            if (check.header.capacity < 0 || check.header.capacity > check.records_in_file ||
                check.in_use_beyond_capacity > 0)
                throw SourceError(data_name + ": its header gives a capacity of " + std::to_string(check.header.capacity) +
                                  " records, but the file holds " + std::to_string(check.records_in_file) +
                                  ", so its indexes cannot be rebuilt");

            std::vector<uint8_t> numbers{data.number};
            for (const auto& target : targets) numbers.push_back(target.first->number);
            std::sort(numbers.begin(), numbers.end());
            std::vector<std::string> names;
            for (uint8_t n : numbers) names.push_back(company_file_name(application, code, n));
            refuse_while_open_at_a_station(root, names);
            // An index file that is gone is made again as well: empty, it is formatted below.
            for (const auto& target : targets) {
                const fs::path index_path = root / company_file_name(application, code, target.first->number);
                if (!fs::exists(index_path)) std::ofstream(index_path, std::ios::binary);
            }
            CompanyFiles files(folder, application, code, numbers, 1);
            for (const auto& [index, link] : targets) {
                std::string name = company_file_name(application, code, index->number);
                format_index(*index, files.handle(index->number), static_cast<uint32_t>(check.header.capacity), name);
                for (int32_t r : check.in_use) {
                    int32_t number = r;
                    if (ut_rec_access(2, &number, files.handle(data.number), REC_READ_WAIT) != 0 ||
                        ut_rec_update_indexes(r, files.handle(data.number), static_cast<int16_t>(link), KEYS_ADD) != 0)
                        throw SourceError(name + ": the key of record " + std::to_string(r) + " of " + data_name + " cannot be added");
                }
                done.push_back(name + ": rebuilt with " + std::to_string(check.in_use.size()) + " keys");
            }
        }
    }
    if (!only.empty() && done.empty()) throw SourceError(only + ": no key index file of that name in " + folder);
    return done;
}

}  // namespace admin
