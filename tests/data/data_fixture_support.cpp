/*
 * Builds a small company on disk for the data-layer tests and takes it down again. SetUp makes the
 * directory, the path table and the hooks; a test then calls build_company with a dictionary,
 * which may be an altered copy of customer_dictionary, and open_customer_files to load it. The
 * request list stays in the fixture because closing needs the same list as opening. TearDown
 * undoes the process-wide state, so that one test leaves nothing for the next.
 */
#include "data_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "admin/config_writer.h"
#include "data/key_index_create.h"
#include "host/program.h"
#include "menu/message.h"
#include "sys/memory.h"
#include "sys/service.h"

namespace data_test {

using data_files::FieldSpec;
using data_files::FileSpec;
using data_files::SectionSpec;

// Section 1 takes 4 * 4 + 2 + 4 = 22 bytes and section 2 takes 56, and each has to fit the 64-byte
// record on its own because they overlay each other.
FileSpec customer_file() {
    FileSpec file;
    file.number = CUSTOMER_FILE;
    file.record_length = CUSTOMER_RECORD_LENGTH;
    file.links = {{NUMBER_INDEX, 'P'}, {NAME_INDEX, 'S'}};
    file.sections = {
        {1, {{1, 'L', 4}, {2, 'L', 4}, {3, 'L', 4}, {4, 'L', 4}, {5, 'I', 2}, {6, 'F', 4}}},
        {2,
         {{1, 'T', 10, 'P'},
          {2, 'T', 20, 'S'},
          {3, 'F', 4},
          {4, 'D', 8},
          {5, 'I', 2},
          {6, 'J', 4},
          {7, 'L', 4},
          {8, 'Y', 1},
          {9, 'X', 3}}},
    };
    return file;
}

namespace {

// An index file of nodes of four keys over the given key fields (its section 1).
FileSpec index_file(uint8_t number, uint16_t key_length, std::vector<FieldSpec> key_fields) {
    FileSpec file;
    file.number = number;
    file.kind = 'K';
    // Room for four keys, each with 4 more bytes, after 6 bytes of node: 6 + 4 * (14 + 4) = 78 for
    // the number index and 6 + 4 * (34 + 4) = 158 for the name index.
    file.record_length = static_cast<uint16_t>(6 + 4 * (key_length + 4));
    file.sections = {{1, std::move(key_fields)}};
    return file;
}

}  // namespace

FileSpec number_index_file() { return index_file(NUMBER_INDEX, NUMBER_KEY_LENGTH, {{1, 'T', 10}}); }

FileSpec name_index_file() { return index_file(NAME_INDEX, NAME_KEY_LENGTH, {{2, 'T', 20}, {1, 'T', 10}}); }

data_files::DictionarySpec customer_dictionary() {
    data_files::DictionarySpec dictionary;
    dictionary.files = {customer_file(), number_index_file(), name_index_file()};
    return dictionary;
}

void DataTest::SetUp() {
    // mkdtemp writes the name it chose over the X's, so this must be a writable array.
    char pattern[] = "/tmp/tmar-data-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = std::string(pattern) + "/";
    setenv("AUSER", directory_.c_str(), 1);
    admin::write_path_table(path("UTPATHTB.DAT"), {directory_});
    std::snprintf(g_program.application, sizeof g_program.application, "TMAR");
    std::snprintf(g_program.company, sizeof g_program.company, "01");
    // A failure that leaves the program goes back to the test as the host's return point,
    // instead of ending the test process.
    ut_prog_set_goto([](const char*) { ut_prog_return(1); });
    clear_messages();
}

void DataTest::clear_messages() {
    messages_.clear();
    // The observer holds this fixture's address, so TearDown has to remove it before the fixture
    // goes away.
    ut_msg_set_observer([this](const ShownMessage& shown) {
        messages_.push_back({shown.location, shown.number, shown.argument.text ? shown.argument.text : ""});
    });
}

void DataTest::TearDown() {
    // Files are closed first, while the handle table and the memory their rows use still exist;
    // the directory goes last.
    close_customer_files();
    ut_msg_set_observer(nullptr);
    ut_prog_set_goto(nullptr);
    ut_dict_clear_table();
    ut_mem_reset();
    std::filesystem::remove_all(directory_);
}

void DataTest::build_company(const data_files::DictionarySpec& dictionary, int32_t capacity) {
    ASSERT_TRUE(data_files::write_dictionary(path("TMAR01FR.DAT"), dictionary));
    for (const FileSpec& file : dictionary.files) {
        char name[16];
        std::snprintf(name, sizeof name, "TMAR01%02d.DAT", file.number);
        if (file.kind == 'M') {
            ASSERT_TRUE(data_files::write_data_file(path(name), file.record_length, capacity));
            continue;
        }
        // A key is its fields plus 4 bytes: 4 + 10 = 14 for the number index, 4 + 20 + 10 = 34 for
        // the name index.
        int16_t key_length = 4;
        for (const SectionSpec& section : file.sections)
            for (const FieldSpec& field : section.fields) key_length = static_cast<int16_t>(key_length + field.length);
        const int16_t max_keys = ut_key_max_keys(static_cast<int16_t>(file.record_length), key_length);
        ASSERT_TRUE(data_files::write_key_index_file(path(name), file.record_length,
                                                     ut_key_capacity_for(capacity, max_keys), key_length, max_keys, 12));
    }
}

int16_t DataTest::open_customer_files(uint8_t option) {
    requests_[0] = {CUSTOMER_FILE, option, 0, &customer_};
    requests_[1] = {NUMBER_INDEX, 0, 0, &number_index_};
    requests_[2] = {NAME_INDEX, 0, 0, &name_index_};
    // File number 0 ends the list.
    requests_[3] = {0, 0, 0, nullptr};
    return ut_dict_open_files("TMAR", "01", requests_);
}

void DataTest::close_customer_files() {
    // A null handle pointer marks the list as not open, so TearDown may call this after a test has
    // already closed the files, or when none were opened.
    if (requests_[0].handle == nullptr) return;
    ut_dict_close_files(requests_);
    requests_[0].handle = nullptr;
}

}  // namespace data_test
