/*
 * Checks the data file verifier with files whose header and records are chosen separately. check()
 * writes records from a short picture string, puts the given header in front and returns the
 * verifier's findings, so one wrong header count at a time can be tried. Other tests cover a
 * freshly written file, a partial record at the end and a missing file.
 */
#include "admin/verify_data.h"
#include "data_fixture.h"

namespace data_test {
namespace {

class VerifyDataTest : public DataTest {
protected:
    // Records 1..n: 'u' in use, '.' free; then the header as given.
    data_files::DataFileCheck check(const char* records, FileHeader header, uint16_t length = 32) {
        std::vector<data_files::Record> file(1, data_files::Record(length, 0));
        // Every byte of a record gets the same value. "u.u.." makes five records after the header,
        // with 1 and 3 in use.
        for (const char* r = records; *r; ++r) file.emplace_back(length, *r == 'u' ? 'A' : 0xFF);
        ut_rec_header_to_bytes(header, file[0].data());
        EXPECT_TRUE(data_files::write_records(path("FILE.DAT"), file, length));
        return data_files::verify_data_file(path("FILE.DAT"), length);
    }
};

TEST_F(VerifyDataTest, AFreshFileAtItsCapacityIsSound) {
    ASSERT_TRUE(data_files::write_data_file(path("FILE.DAT"), 32, 5));
    const data_files::DataFileCheck fresh = data_files::verify_data_file(path("FILE.DAT"), 32);
    EXPECT_TRUE(fresh.ok());
    EXPECT_EQ(fresh.records_in_file, 5);
    EXPECT_EQ(fresh.header.capacity, 5);
    EXPECT_EQ(fresh.header.next_free, 1);
}

struct Case {
    const char* name;
    const char* records;
    FileHeader header;
    bool sound;
};

TEST_F(VerifyDataTest, HeaderCountsAreCheckedAgainstTheRecords) {
    // The header order is next free, in use, capacity, highest used. For "u.u.." the sound header
    // is {2, 2, 5, 3}; the faulty cases with that picture change one number of it.
    const Case cases[] = {
        {"sound", "u.u..", {2, 2, 5, 3}, true},
        {"next free past the last", "uuuuu", {6, 5, 5, 5}, true},
        {"in use too high", "u.u..", {2, 3, 5, 3}, false},
        {"highest used too low", "u.u..", {2, 2, 5, 1}, false},
        {"capacity past the file", "u.u..", {2, 2, 9, 3}, false},
        {"next free zero", "u.u..", {0, 2, 5, 3}, false},
        {"a record in use past the capacity", "u.u.u", {2, 3, 4, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(c.records, c.header).ok(), c.sound);
    }
}

TEST_F(VerifyDataTest, AFileThatEndsInAPartialRecordIsNotSound) {
    // This header fits "u.", so only the tail can make the file unsound: the three records take 96
    // bytes, and four more leave a remainder.
    check("u.", {2, 1, 2, 1});
    std::FILE* file = std::fopen(path("FILE.DAT").c_str(), "ab");
    std::fputs("tail", file);
    std::fclose(file);
    EXPECT_FALSE(data_files::verify_data_file(path("FILE.DAT"), 32).ok());
    EXPECT_FALSE(data_files::verify_data_file(path("NONE.DAT"), 32).readable);
}

}  // namespace
}  // namespace data_test
