// Several stations adding and deleting records of one file at once, each through its own
// handles, as separate processes. Afterwards the file and its indexes must describe exactly
// the records the stations kept, and no record may have been handed to two stations.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "admin/verify_data.h"
#include "admin/verify_index.h"
#include "data/field.h"
#include "data/record.h"
#include "data_fixture.h"
#include "platform/bytes.h"
#include "sys/memory.h"

namespace data_test {
namespace {

// Eight processes make 3000 steps each, 24000 in all, against one file of 2000 records. Adds and
// deletes are equally likely once a station holds ten records, so its holding grows far more
// slowly than its steps.
constexpr int STATIONS = 8;
constexpr int OPERATIONS = 3000;
constexpr int32_t CAPACITY = 2000;

class StationsTest : public DataTest {
protected:
    // One station's run: random adds and deletes of its own records, every record read back
    // before it is deleted. Writes the records it keeps, "record number" per line. Exit 0 when
    // every record read back was its own.
    [[noreturn]] void station(int number) {
        // The files are opened after the fork, so each station works through its own handles. It
        // leaves through _exit, which skips the exit handlers and stream buffers copied from the
        // parent; each failure has its own code from 10 to 15.
        if (open_customer_files() != 0) _exit(10);
        // The seed depends on the station alone, 1 for station 0 and 15839 for station 2, so each
        // station repeats its choices from run to run. Only the interleaving of the processes
        // varies.
        std::mt19937 random(static_cast<unsigned>(number) * 7919u + 1u);
        std::vector<std::pair<int32_t, std::string>> kept;
        int serial = 0;
        for (int step = 0; step < OPERATIONS; ++step) {
            // Below ten records a station must add, so the modulo by kept.size() further down
            // never divides by zero.
            const bool add = kept.size() < 10 || random() % 2 == 0;
            if (add) {
                char customer[11];
                // Station 3 with serial 12 gives "S3N0012". The serial is not reused after a
                // delete, so no two adds of the whole run share a customer number.
                std::snprintf(customer, sizeof customer, "S%dN%04d", number, serial++);
                char name[21];
                // Names are drawn at random and may repeat, unlike the customer numbers, so the
                // name index can meet equal names.
                std::snprintf(name, sizeof name, "NAME%06u", static_cast<unsigned>(random() % 1000000));
                // The section may still hold the fields of the record read last, so it is cleared
                // before the new values go in.
                ut_fld_clear_section(SECTION_DATA, customer_);
                ut_fld_put(SECTION_DATA, 1, customer, customer_);
                ut_fld_put(SECTION_DATA, 2, name, customer_);
                // The add stores the number of the record it took here; the station remembers it
                // to find the record again.
                int32_t record = 0;
                if (const int16_t r = ut_rec_access(SECTION_DATA, &record, customer_, REC_ADD); r != 0) {
                    std::fprintf(stderr, "station %d add %d: %d\n", number, step, r);
                    _exit(11);
                }
                kept.emplace_back(record, customer);
                continue;
            }
            const size_t pick = random() % kept.size();
            int32_t record = kept[pick].first;
            if (ut_rec_access(SECTION_DATA, &record, customer_, REC_READ_WAIT) != 0) _exit(12);
            char customer[11];
            ut_fld_get(SECTION_DATA, 1, customer, customer_);
            // A mismatch means that the record no longer holds what this station put there. Only
            // the length of the remembered number is compared, so padding after it in the field
            // does not matter.
            if (std::strncmp(customer, kept[pick].second.c_str(), kept[pick].second.size()) != 0) _exit(13);
            if (ut_rec_access(SECTION_DATA, &record, customer_, REC_DELETE) != 0) _exit(14);
            kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(pick));
        }
        std::ofstream out(path("KEPT" + std::to_string(number)));
        for (const auto& [record, customer] : kept) out << record << ' ' << customer << '\n';
        // The stream is closed before it is tested, so that a failed flush shows as exit 15. _exit
        // would not run the destructor that otherwise writes the buffer out.
        out.close();
        _exit(out ? 0 : 15);
    }

    // Gathers the keys in the order the verifier hands them over and turns each problem it names
    // into a test failure. The length is given explicitly because a packed key may contain zero
    // bytes.
    std::vector<std::string> index_keys(int16_t index, int16_t key_length, bool* sound) {
        std::vector<std::string> keys;
        const IndexCheck check =
            ut_verify_index(index, static_cast<int16_t>(ut_dict_row(index)->record_length), [&](const uint8_t* key) {
                keys.emplace_back(reinterpret_cast<const char*>(key), key_length);
            });
        *sound = check.ok();
        for (const std::string& problem : check.problems) ADD_FAILURE() << problem;
        return keys;
    }
};

TEST_F(StationsTest, EightStationsAddingAndDeletingKeepFileAndIndexesInStep) {
    build_company(customer_dictionary(), CAPACITY);
    std::vector<pid_t> children;
    for (int s = 0; s < STATIONS; ++s) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // station() does not return, so a child cannot go on with this loop and fork stations of
        // its own.
        if (child == 0) station(s);
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "station exit " << WEXITSTATUS(status);
    }

    // No record is kept by two stations, and each holds what its station wrote.
    std::map<int32_t, std::string> kept;
    for (int s = 0; s < STATIONS; ++s) {
        // The children's memory is gone with them, so their lists come back through the files.
        // emplace reports false when the record number is already in the map, which means two
        // stations were given the same record.
        std::ifstream in(path("KEPT" + std::to_string(s)));
        int32_t record;
        std::string customer;
        while (in >> record >> customer) EXPECT_TRUE(kept.emplace(record, customer).second) << "record " << record;
    }
    const data_files::DataFileCheck file = data_files::verify_data_file(path("TMAR0101.DAT"), CUSTOMER_RECORD_LENGTH);
    EXPECT_TRUE(file.ok()) << (file.problems.empty() ? "" : file.problems[0]);
    EXPECT_EQ(file.records_in_use, static_cast<int32_t>(kept.size()));
    // The map is ordered by record number, so this list is ascending, as file.in_use must be to
    // match it.
    std::vector<int32_t> kept_numbers;
    for (const auto& entry : kept) kept_numbers.push_back(entry.first);
    EXPECT_EQ(file.in_use, kept_numbers);

    ASSERT_EQ(open_customer_files(), 0);
    std::set<std::string> expected_numbers, expected_names;
    for (const auto& [record, customer] : kept) {
        int32_t r = record;
        ASSERT_EQ(ut_rec_access(SECTION_DATA, &r, customer_, REC_READ_WAIT), 0);
        char number[11];
        ut_fld_get(SECTION_DATA, 1, number, customer_);
        EXPECT_EQ(std::string(number, customer.size()), customer);
        uint8_t key[KEY_MAX_LENGTH];
        int16_t length = 0;
        // The expected keys are packed from the record just read, so the read has to come first in
        // each round.
        ut_fld_pack_key(key, record, customer_, number_index_, &length);
        expected_numbers.emplace(reinterpret_cast<char*>(key), length);
        ut_fld_pack_key(key, record, customer_, name_index_, &length);
        expected_names.emplace(reinterpret_cast<char*>(key), length);
    }
    bool sound = false;
    const std::vector<std::string> numbers = index_keys(number_index_, NUMBER_KEY_LENGTH, &sound);
    EXPECT_TRUE(sound);
    EXPECT_EQ(std::set<std::string>(numbers.begin(), numbers.end()), expected_numbers);
    // The set hides a key that stands in the index twice; comparing the counts brings it to light.
    EXPECT_EQ(numbers.size(), expected_numbers.size());
    const std::vector<std::string> names = index_keys(name_index_, NAME_KEY_LENGTH, &sound);
    EXPECT_TRUE(sound);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected_names);
    EXPECT_EQ(names.size(), expected_names.size());
}

}  // namespace
}  // namespace data_test
