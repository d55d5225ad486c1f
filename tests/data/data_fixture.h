// A company in a temporary directory for the data-layer tests: the path table, a dictionary
// and the data and index files it describes, with the messages the operations report captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/file_builder.h"
#include "data/dictionary.h"

namespace data_test {

struct Captured {
    int16_t location;
    int16_t number;
    std::string text;
};

// The customer-like file the tests share: file 1 with two key index files, 2 (primary key
// field 1) and 3 (secondary key field 2 then field 1).
//   section 1 (record 0): 1-4 the FileHeader numbers (L), 5 decimals (I), 6 total (F)
//   section 2: 1 number T10 P, 2 name T20 S, 3 balance F, 4 limit D, 5 count I, 6 date J,
//              7 sequence L, 8 flag Y, 9 raw bytes X3
constexpr int16_t CUSTOMER_FILE = 1;
constexpr int16_t NUMBER_INDEX = 2;
constexpr int16_t NAME_INDEX = 3;
constexpr uint16_t CUSTOMER_RECORD_LENGTH = 64;
constexpr uint16_t NUMBER_KEY_LENGTH = 14;
constexpr uint16_t NAME_KEY_LENGTH = 34;

data_files::FileSpec customer_file();
data_files::FileSpec number_index_file();
data_files::FileSpec name_index_file();
data_files::DictionarySpec customer_dictionary();

class DataTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Full name of a file in the company directory.
    std::string path(const std::string& name) const { return directory_ + name; }
    // Writes the dictionary and, for every file in it, the data or index file at `capacity`
    // (index nodes hold as many keys as their records do).
    void build_company(const data_files::DictionarySpec& dictionary, int32_t capacity);
    // Loads files 1, 2 and 3 with ut_dict_open_files; the result.
    int16_t open_customer_files(uint8_t option = 0);
    void close_customer_files();
    // Forgets the captured messages and clears the message line, so that the next report is
    // shown (and captured) again.
    void clear_messages();

    std::string directory_;
    std::vector<Captured> messages_;
    int16_t customer_ = -1;
    int16_t number_index_ = -1;
    int16_t name_index_ = -1;
    FileRequest requests_[4] = {};
};

}  // namespace data_test
