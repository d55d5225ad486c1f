#include "admin/rebuild.h"

#include <algorithm>
#include <filesystem>

#include "admin/check.h"
#include "admin/company_builder.h"
#include "admin/company_files.h"
#include "data/key_index_create.h"
#include "data/record.h"
#include "data/verify_data.h"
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

            std::vector<uint8_t> numbers{data.number};
            for (const auto& target : targets) numbers.push_back(target.first->number);
            std::sort(numbers.begin(), numbers.end());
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
