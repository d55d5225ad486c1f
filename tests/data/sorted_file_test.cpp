/*
 * Builds small record files on disk and checks the record layer's binary search, slot test and
 * header read against them. write() lays the file down and opens it through the service calls,
 * leaving the handle in handle_; search() then probes that handle and leaves the last record read
 * in buffer_. The tests compare the returned record number with the messages gathered in
 * messages_, so a test must call write() before anything that uses the handle.
 */
#include <cstring>

#include "data_fixture.h"
#include "sys/service.h"

namespace data_test {
namespace {

constexpr int16_t RECORD = 16;

// A sorted file of 16-byte records whose keys are the first two bytes; "--" marks a deleted
// record. Record 0 carries the header.
class SortedFileTest : public DataTest {
protected:
    void write(const std::vector<std::string>& keys) {
        // Record 0 starts as zeros and only holds the place of the header, so that the first key
        // lands in record 1.
        std::vector<data_files::Record> records(1, data_files::Record(RECORD, 0));
        for (const std::string& key : keys) {
            data_files::Record record(RECORD, 0);
            // Only the marker bytes are set to 0xFF; the rest of a deleted record stays zero.
            if (key == "--")
                std::memset(record.data(), 0xFF, DELETED_MARKER_LENGTH);
            else
                std::memcpy(record.data(), key.data(), 2);
            records.push_back(record);
        }
        const auto last = static_cast<int32_t>(keys.size());
        // The order is next free, in use, capacity, highest used. Five keys give {6, 5, 5, 5}: a
        // "--" record is counted as in use here too.
        ut_rec_header_to_bytes({last + 1, last, last, last}, records[0].data());
        ASSERT_TRUE(data_files::write_records(path("SORTED.DAT"), records, RECORD));
        // The table test calls write() once per case, so the handle of the case before is closed
        // here before handle_ is overwritten.
        if (handle_ >= 0) ut_service(SVC_CLOSE, {.handle = handle_});
        std::string name = path("SORTED.DAT");
        ASSERT_EQ(ut_service(SVC_OPEN, {.name = name.data(), .mode = 0, .handle_out = &handle_}), SR_OK);
    }
    void TearDown() override {
        if (handle_ >= 0) ut_service(SVC_CLOSE, {.handle = handle_});
        DataTest::TearDown();
    }
    // The low bound is 1, which keeps the header out of the search. 44 and 55 are the location and
    // number the message for a key not found must carry.
    int32_t search(const char* key, int32_t high, bool first = false) {
        return first ? ut_rec_search_first(1, high, key, 2, buffer_, RECORD, 0, handle_, 44, 55)
                     : ut_rec_search(1, high, key, 2, buffer_, RECORD, 0, handle_, 44, 55);
    }

    // -1 means that no file has been opened yet.
    int16_t handle_ = -1;
    uint8_t buffer_[RECORD] = {};
};

// expected is a record number, or 0 for a key that is not there. With first set, the lowest of
// several equal keys is wanted: for AA BB BB BB CC that is record 2, not the middle record 3.
struct SearchCase {
    std::vector<std::string> records;
    const char* key;
    bool first;
    int32_t expected;
};

TEST_F(SortedFileTest, TheSearchStepsOverDeletedRecords) {
    const SearchCase cases[] = {
        {{"AA", "BB", "CC", "DD", "EE"}, "AA", false, 1},
        {{"AA", "BB", "CC", "DD", "EE"}, "EE", false, 5},
        {{"AA", "BB", "CC", "DD", "EE"}, "CD", false, 0},
        // The middle record is deleted: the next one in use is compared in its place.
        {{"AA", "BB", "--", "DD", "EE"}, "DD", false, 4},
        {{"AA", "BB", "--", "DD", "EE"}, "AA", false, 1},
        {{"AA", "--", "--", "--", "EE"}, "EE", false, 5},
        // Every record from the middle to the high bound is deleted: not found, even though
        // the key lies below the middle.
        {{"AA", "BB", "--", "--", "--"}, "AA", false, 0},
        {{"AA", "BB", "BB", "BB", "CC"}, "BB", true, 2},
        {{"BB", "BB", "BB", "BB", "BB"}, "BB", true, 1},
        {{"AA", "--", "BB", "BB", "CC"}, "BB", true, 3},
    };
    for (const SearchCase& c : cases) {
        std::string shown;
        for (const std::string& r : c.records) shown += r + " ";
        SCOPED_TRACE(shown + c.key);
        write(c.records);
        // Without this, the message of an earlier case that found nothing would be counted again
        // in this one.
        clear_messages();
        const int32_t found = search(c.key, 5, c.first);
        EXPECT_EQ(found, c.expected);
        if (found > 0) {
            EXPECT_EQ(std::memcmp(buffer_, c.key, 2), 0);  // the record found is in the buffer
            EXPECT_TRUE(messages_.empty());
        } else {
            ASSERT_EQ(messages_.size(), 1u);
            EXPECT_EQ(messages_[0].location, 44);
            EXPECT_EQ(messages_[0].number, 55);
        }
    }
}

TEST_F(SortedFileTest, AReadFailureIsReportedAndReturnedNegative) {
    write({"AA", "BB"});
    // The file ends after record 2, while the middle of 1 to 40 is about 20, so the first probe
    // already fails to read.
    EXPECT_EQ(search("ZZ", 40), -SR_SHORT);  // the bound lies past the end of the file
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].location, 44);
    // The message carries the service's result, not the 55 passed for a key not found.
    EXPECT_EQ(messages_[0].number, SR_SHORT);
}

TEST_F(SortedFileTest, NotFoundWithMessageZeroShowsNothing) {
    write({"AA", "BB"});
    EXPECT_EQ(ut_rec_search(1, 2, "QQ", 2, buffer_, RECORD, 0, handle_, 44, 0), 0);
    EXPECT_TRUE(messages_.empty());
}

// Three answers are told apart: in use, free (SR_OK) and past the end. Record 3 is the first one
// past the end, and a number far beyond it must give the same answer.
TEST_F(SortedFileTest, TheSlotTestTellsFreeFromUsedAndNeverCountsPastTheEnd) {
    write({"AA", "--"});
    EXPECT_EQ(ut_rec_slot_test(1, RECORD, handle_), SR_RECORD_IN_USE);
    EXPECT_EQ(ut_rec_slot_test(2, RECORD, handle_), SR_OK);
    EXPECT_EQ(ut_rec_slot_test(3, RECORD, handle_), SR_SHORT);
    EXPECT_EQ(ut_rec_slot_test(1000000, RECORD, handle_), SR_SHORT);
}

TEST_F(SortedFileTest, TheHeaderIsReadInMachineOrder) {
    write({"AA", "BB", "CC"});
    FileHeader header{};
    ASSERT_EQ(ut_rec_read_header(&header, handle_), 0);
    EXPECT_EQ(header.next_free, 4);
    EXPECT_EQ(header.in_use, 3);
    EXPECT_EQ(header.capacity, 3);
    EXPECT_EQ(header.highest_used, 3);
    // Handle 17 was not opened by this test, so the read must fail with a message of its own.
    EXPECT_EQ(ut_rec_read_header(&header, 17), SR_BAD_HANDLE);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].location, 72);
}

}  // namespace
}  // namespace data_test
