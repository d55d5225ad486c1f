/*
 * Exercises record access on a customer file of six records with a number index and a name index,
 * all real files on disk. A test fills the section buffer behind the customer handle, calls
 * ut_rec_access with a letter that picks the action, and then compares the header in record 0, the
 * record bytes, the index keys and the collected messages. The buffer and the message list are
 * shared by all calls of a test, so a read replaces what was filled in, and messages are cleared
 * where a later check looks at the first one. Lock tests fork a child process that plays a second
 * station, with pipes setting the order of events.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <chrono>
#include <thread>

#include "admin/verify_data.h"
#include "admin/verify_index.h"
#include "data/field.h"
#include "data/record.h"
#include "data_fixture.h"
#include "platform/bytes.h"
#include "sys/messages.h"
#include "sys/service.h"

namespace data_test {
namespace {

// Each test starts with an empty, open company of capacity 6. TMAR0101.DAT is the customer file,
// TMAR0102.DAT the number index and TMAR0103.DAT the name index.
class RecordTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        build_company(customer_dictionary(), 6);
        ASSERT_EQ(open_customer_files(), 0);
    }

    // Clearing first keeps values of the record handled before, such as the balance in field 3,
    // out of the new one. Nothing reaches the file until a later ut_rec_access call.
    void fill(const char* number, const char* name) {
        ut_fld_clear_section(SECTION_DATA, customer_);
        ut_fld_put(SECTION_DATA, 1, number, customer_);
        ut_fld_put(SECTION_DATA, 2, name, customer_);
    }
    // Returns the record number that the add stores through its pointer. The check is an EXPECT
    // because a googletest ASSERT cannot be used in a function that returns a value.
    int32_t add(const char* number, const char* name) {
        fill(number, name);
        int32_t record = 0;
        EXPECT_EQ(ut_rec_access(SECTION_DATA, &record, customer_, REC_ADD), 0);
        return record;
    }
    // The record number is a copy, so a number written back through the pointer is lost here. Adds
    // therefore go through add() or call ut_rec_access directly.
    int16_t access(int32_t record, char letter, int16_t section = SECTION_DATA) {
        return ut_rec_access(section, &record, customer_, letter);
    }
    // Reads the record into the shared section buffer, so values put there before are gone. The
    // text is cut at its first blank, which lets a padded number compare equal to "C2".
    std::string number_of(int32_t record) {
        EXPECT_EQ(access(record, REC_READ_WAIT), 0);
        char text[11];
        ut_fld_get(SECTION_DATA, 1, text, customer_);
        return std::string(text, std::strcspn(text, " "));
    }
    FileHeader header() {
        FileHeader h{};
        EXPECT_EQ(ut_rec_read_header(&h, customer_), 0);
        return h;
    }
    // Works from the path and not from the open handle, so it judges what has reached the file.
    data_files::DataFileCheck check_file() {
        return data_files::verify_data_file(path("TMAR0101.DAT"), CUSTOMER_RECORD_LENGTH);
    }
    // The keys of an index as "field bytes/record number", after checking the index.
    std::vector<std::string> keys(int16_t index) {
        std::vector<std::string> found;
        const int16_t node_size = static_cast<int16_t>(ut_dict_row(index)->record_length);
        // Any handle other than the number index is taken for the name index, so a third index
        // would need its own key length here.
        const int16_t key_length = index == number_index_ ? NUMBER_KEY_LENGTH : NAME_KEY_LENGTH;
        const IndexCheck check = ut_verify_index(index, node_size, [&](const uint8_t* key) {
            // The last 4 bytes of a key are the record number, big-endian; the rest is field text.
            // A name key holds the name padded to 20 characters and then the customer number, so
            // equal names sort by number.
            std::string fields(reinterpret_cast<const char*>(key), key_length - 4);
            // For a key of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so
            // the whole text is erased.
            fields.erase(fields.find_last_not_of(' ') + 1);
            found.push_back(fields + "/" + std::to_string(tmar::get_be32(key + key_length - 4)));
        });
        EXPECT_TRUE(check.ok()) << (check.problems.empty() ? "" : check.problems[0]);
        return found;
    }
    std::string file_bytes(const std::string& name) {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void mark_damaged(const std::string& name) {
        // Opening for both input and output keeps the existing bytes; output alone would truncate
        // the file. The stream closes on return, so the changed byte is written before the next
        // index call.
        std::fstream file(path(name), std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(28);
        file.put('Y');
    }
};

TEST_F(RecordTest, AddedRecordsAreCountedReadBackAndKeyed) {
    EXPECT_EQ(add("C1", "ZULU"), 1);
    EXPECT_EQ(add("C2", "ALPHA"), 2);
    EXPECT_EQ(add("C3", "MIKE"), 3);
    const FileHeader h = header();
    EXPECT_EQ(h.in_use, 3);
    EXPECT_EQ(h.highest_used, 3);
    EXPECT_EQ(h.next_free, 4);
    EXPECT_EQ(number_of(2), "C2");
    EXPECT_TRUE(check_file().ok());
    EXPECT_EQ(keys(number_index_), (std::vector<std::string>{"C1/1", "C2/2", "C3/3"}));
    EXPECT_EQ(keys(name_index_), (std::vector<std::string>{"ALPHA               C2/2", "MIKE                C3/3",
                                                          "ZULU                C1/1"}));
    // Capacity 6 less 3 records in use.
    int32_t room = 0;
    EXPECT_EQ(ut_rec_free_count(&room, customer_), 0);
    EXPECT_EQ(room, 3);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(RecordTest, ADamagedHeaderCountsNoFreeRecords) {
    add("C1", "ZULU");
    struct Case {
        int32_t in_use;
        uint32_t capacity;
    };
    // Read as signed, 0x80000000 is a negative capacity. With -5 in use plain subtraction would
    // promise 10 + 5 = 15 records, and with 12 of 10 it would give -2. The answer has to be 0 for
    // all three, without an error.
    for (Case c : {Case{1, 0x80000000u}, Case{-5, 10}, Case{12, 10}}) {
        uint8_t bytes[FILE_HEADER_SIZE];
        ASSERT_EQ(ut_service(SVC_READ, {.buffer = bytes, .record = 0, .length = FILE_HEADER_SIZE, .handle = customer_}), SR_OK);
        tmar::put_be32(bytes + FH_IN_USE, static_cast<uint32_t>(c.in_use));
        tmar::put_be32(bytes + FH_CAPACITY, c.capacity);
        ASSERT_EQ(ut_service(SVC_WRITE, {.buffer = bytes, .record = 0, .length = FILE_HEADER_SIZE, .handle = customer_}), SR_OK);
        // Starting at -1 shows that the call itself stores the 0.
        int32_t room = -1;
        EXPECT_EQ(ut_rec_free_count(&room, customer_), 0) << c.capacity;
        EXPECT_EQ(room, 0) << c.capacity << " " << c.in_use;
    }
}

// Reading record 0 through the control section puts the header counts into ordinary fields: field
// 2 is the number in use, field 3 the capacity.
TEST_F(RecordTest, TheControlRecordIsSectionOneOfRecordZero) {
    add("C1", "ZULU");
    EXPECT_EQ(access(0, REC_READ_WAIT, SECTION_CONTROL), 0);
    int32_t in_use = 0, capacity = 0;
    ut_fld_get(SECTION_CONTROL, 2, &in_use, customer_);
    ut_fld_get(SECTION_CONTROL, 3, &capacity, customer_);
    EXPECT_EQ(in_use, 1);
    EXPECT_EQ(capacity, 6);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(RecordTest, RecordNumbersBelowOneNeedSectionOne) {
    for (const char letter : {REC_READ_WAIT, REC_READ, REC_WRITE, REC_WRITE_KEYS, REC_DELETE}) {
        SCOPED_TRACE(letter);
        // Without this, messages_[0] would still be the message of the first letter in the loop.
        clear_messages();
        EXPECT_EQ(access(0, letter), MSG_BAD_RECORD_NUMBER);
        EXPECT_EQ(access(-3, letter), MSG_BAD_RECORD_NUMBER);
        ASSERT_FALSE(messages_.empty());
        EXPECT_EQ(messages_[0].location, 58);
        EXPECT_EQ(messages_[0].number, MSG_BAD_RECORD_NUMBER);
        EXPECT_EQ(messages_[0].text, "TMAR0101.DAT");
    }
    EXPECT_EQ(access(1, 'Z'), 0);  // an unknown letter does nothing
}

// A read and a write are refused for the missing fields, while an add answers with a different
// number. The header check shows that the refused add took no record.
TEST_F(RecordTest, ASectionWithoutFieldsTransfersNothing) {
    EXPECT_EQ(access(1, REC_READ_WAIT, 5), MSG_SECTION_WITHOUT_FIELDS);
    clear_messages();
    EXPECT_EQ(access(1, REC_WRITE, 5), MSG_SECTION_WITHOUT_FIELDS);
    clear_messages();
    int32_t record = 0;
    EXPECT_EQ(ut_rec_access(5, &record, customer_, REC_ADD), MSG_FIELD_NOT_IN_DICTIONARY);
    EXPECT_EQ(header().in_use, 0);
    EXPECT_TRUE(check_file().ok());
}

TEST_F(RecordTest, AFullFileRefusesAnAddAndStaysAsItWas) {
    for (int i = 1; i <= 6; ++i) add(("C" + std::to_string(i)).c_str(), "NAME");
    // Taken after the sixth add, so the comparison covers the header as well as the records: a
    // refused add must not even move the next-free hint.
    const std::string before = file_bytes("TMAR0101.DAT");
    fill("C7", "NAME");
    int32_t record = 0;
    EXPECT_EQ(ut_rec_access(SECTION_DATA, &record, customer_, REC_ADD), MSG_FILE_FULL);
    EXPECT_EQ(file_bytes("TMAR0101.DAT"), before);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].number, MSG_FILE_FULL);
    EXPECT_EQ(messages_[0].location, 58);
}

TEST_F(RecordTest, DeletingADeletedRecordChangesNothing) {
    add("C1", "A");
    const std::string before = file_bytes("TMAR0101.DAT");
    // Record 2 was never added; a free record counts as deleted. Equal bytes afterwards show that
    // the in-use count was not lowered a second time.
    EXPECT_EQ(access(2, REC_DELETE), 0);
    EXPECT_EQ(file_bytes("TMAR0101.DAT"), before);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(RecordTest, DeletesLowerTheHighestUsedPastDeletedRecords) {
    for (int i = 1; i <= 4; ++i) add(("C" + std::to_string(i)).c_str(), "N");
    EXPECT_EQ(access(2, REC_DELETE), 0);
    EXPECT_EQ(access(3, REC_DELETE), 0);
    // Record 4 is still in use, so the highest used stays at 4, and the hint stays at 2 although 3
    // was freed later. Deleting 4 then steps down over 3 and 2 to record 1.
    EXPECT_EQ(header().highest_used, 4);
    EXPECT_EQ(header().next_free, 2);
    EXPECT_EQ(access(4, REC_DELETE), 0);
    EXPECT_EQ(header().highest_used, 1);
    EXPECT_EQ(access(1, REC_DELETE), 0);
    const FileHeader h = header();
    EXPECT_EQ(h.highest_used, 0);
    EXPECT_EQ(h.in_use, 0);
    EXPECT_EQ(h.next_free, 1);
    EXPECT_TRUE(check_file().ok());
    EXPECT_TRUE(keys(number_index_).empty());
    EXPECT_TRUE(keys(name_index_).empty());
}

struct ScanCase {
    const char* used;  // records 1-6: 'u' in use, '.' free
    int32_t next_free;
    int32_t expected;  // the record the scan takes, or -31
};

// Each case writes a whole new file under the open handle and runs the scan alone. For "uu.uuu"
// from 5 it passes 5 and 6, wraps, passes 1 and 2 and takes 3. With no free record it must end
// after one round.
TEST_F(RecordTest, TheFreeRecordScanWrapsOnceToRecordOne) {
    const ScanCase cases[] = {
        {"uu.uuu", 5, 3},   // passes the capacity and wraps
        {"uuuuu.", 6, 6},
        {".uu.u.", 4, 4},
        {"u.uu.u", 0, 2},   // a hint below 1 starts at record 1
        {"uuuuuu", 3, -31},  // the header promised room the records do not have
        {"......", 9, 1},   // a hint past the capacity wraps at once
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.used + std::string(" from ") + std::to_string(c.next_free));
        std::vector<data_files::Record> records(1, data_files::Record(CUSTOMER_RECORD_LENGTH, 0));
        // A record full of 0xFF is a free one; any other content, here the letter A, counts as in
        // use.
        for (const char* u = c.used; *u; ++u) records.emplace_back(CUSTOMER_RECORD_LENGTH, *u == 'u' ? 'A' : 0xFF);
        // The values are next free, in use, capacity and highest used. Zero in use promises room
        // in every case, so only the records themselves can tell the scan that the file is full.
        ut_rec_header_to_bytes({c.next_free, 0, 6, 6}, records[0].data());
        ASSERT_TRUE(data_files::write_records(path("TMAR0101.DAT"), records, CUSTOMER_RECORD_LENGTH));
        clear_messages();
        const FileHeader h = header();
        const int32_t found = ut_rec_find_free(&h, customer_);
        EXPECT_EQ(found, c.expected);
        if (found > 0) {
            // The scan hands back its record locked, so the lock is released before the next case
            // rewrites the file.
            ut_rec_unlock(found, customer_);
        } else {
            ASSERT_EQ(messages_.size(), 1u);
            EXPECT_EQ(messages_[0].number, MSG_FILE_FULL);
        }
    }
}

TEST_F(RecordTest, AHeaderWhoseCapacityPointsPastTheFileStopsAtTheEnd) {
    add("C1", "A");
    add("C2", "B");
    std::vector<data_files::Record> records(1, data_files::Record(CUSTOMER_RECORD_LENGTH, 0));
    for (int i = 1; i <= 6; ++i) records.emplace_back(CUSTOMER_RECORD_LENGTH, 'A');
    // Next free 3, 6 in use, capacity 2000000000. The header promises room, so the add goes on to
    // the scan, but all six records are taken and nothing follows them. The end of the file has to
    // stop the scan, not the capacity.
    ut_rec_header_to_bytes({3, 6, 2000000000, 6}, records[0].data());
    ASSERT_TRUE(data_files::write_records(path("TMAR0101.DAT"), records, CUSTOMER_RECORD_LENGTH));
    fill("C3", "C");
    int32_t record = 0;
    EXPECT_EQ(ut_rec_access(SECTION_DATA, &record, customer_, REC_ADD), MSG_FILE_FULL);
    EXPECT_FALSE(check_file().ok());
}

TEST_F(RecordTest, ATruncatedFileReportsTheShortRead) {
    // The temporary stream is destroyed at the end of this statement, so the five bytes are in the
    // file before the add starts.
    std::ofstream(path("TMAR0101.DAT"), std::ios::binary | std::ios::trunc) << "short";
    fill("C1", "A");
    int32_t record = 0;
    EXPECT_EQ(ut_rec_access(SECTION_DATA, &record, customer_, REC_ADD), SR_SHORT);
    ASSERT_FALSE(messages_.empty());
    // The add and the plain read both meet the short file but report it under different locations,
    // 72 here and 58 below.
    EXPECT_EQ(messages_[0].location, 72);
    clear_messages();
    EXPECT_EQ(access(1, REC_READ_WAIT), SR_SHORT);
    EXPECT_EQ(messages_[0].location, 58);
    EXPECT_EQ(access(1, REC_DELETE), SR_SHORT);
}

// The number index is damaged only after the add, which needs both indexes. A write that touched
// it would leave a message, so an empty list proves that it was left alone.
TEST_F(RecordTest, AWriteReKeysOnlyTheIndexWhoseKeyFieldsChanged) {
    const int32_t record = add("C1", "ALPHA");
    // A damaged index refuses every update with a message: the messages show which index a
    // write touched.
    ASSERT_EQ(access(record, REC_READ_WAIT), 0);
    const double balance = 12.5;
    ut_fld_put(SECTION_DATA, 3, &balance, customer_);
    mark_damaged("TMAR0102.DAT");
    EXPECT_EQ(access(record, REC_WRITE), 0);
    EXPECT_TRUE(messages_.empty());  // no key field changed: no index touched

    ut_fld_put(SECTION_DATA, 2, "BRAVO", customer_);
    EXPECT_EQ(access(record, REC_WRITE), 0);
    EXPECT_TRUE(messages_.empty());  // only the name index was re-keyed
    // A single entry shows that the old ALPHA key was removed and not just joined by the new one.
    EXPECT_EQ(keys(name_index_), std::vector<std::string>{"BRAVO               C1/1"});
    // The write resets the mark of the field, so a later write without a new name has no reason to
    // re-key.
    EXPECT_EQ(ut_dict_find(SECTION_DATA, 2, customer_)->key_mark, MARK_UNCHANGED);
    double read_back = 0;
    ASSERT_EQ(access(record, REC_READ_WAIT), 0);
    ut_fld_get(SECTION_DATA, 3, &read_back, customer_);
    EXPECT_EQ(read_back, 12.5);
}

TEST_F(RecordTest, AWriteWithKeysAddsToEveryLinkedIndexWithoutRemoving) {
    // SetUp has already opened a company with the usual links, so its files are closed before the
    // company is built again with other ones.
    close_customer_files();
    data_files::DictionarySpec dictionary = customer_dictionary();
    dictionary.files[0].links = {{NUMBER_INDEX, 'N'}, {NAME_INDEX, 'N'}};  // not kept by add and delete
    build_company(dictionary, 6);
    ASSERT_EQ(open_customer_files(), 0);
    const int32_t record = add("C1", "ALPHA");
    EXPECT_TRUE(keys(number_index_).empty());
    EXPECT_EQ(access(record, REC_WRITE_KEYS), 0);
    EXPECT_EQ(keys(number_index_), std::vector<std::string>{"C1/1"});
    EXPECT_EQ(keys(name_index_), std::vector<std::string>{"ALPHA               C1/1"});
    ut_fld_put(SECTION_DATA, 2, "BRAVO", customer_);
    EXPECT_EQ(access(record, REC_WRITE_KEYS), 0);
    // The old name key stays, so record 1 now appears under both names. The number key C1/1 was
    // there already, and the second write still answers 0.
    EXPECT_EQ(keys(name_index_), (std::vector<std::string>{"ALPHA               C1/1", "BRAVO               C1/1"}));
}

// Only the name index is damaged, so the number index could have taken the key for C2. Its absence
// there, the unchanged counts and the free record 2 show that the whole add was undone.
TEST_F(RecordTest, AnAddThatAnIndexRefusesLeavesNoRecordAndNoKey) {
    add("C1", "ALPHA");
    mark_damaged("TMAR0103.DAT");
    fill("C2", "BRAVO");
    int32_t record = 0;
    EXPECT_NE(ut_rec_access(SECTION_DATA, &record, customer_, REC_ADD), 0);
    // The number is filled in although the add failed, so a caller must go by the return value and
    // not by the record number.
    EXPECT_EQ(record, 2);
    const FileHeader h = header();
    EXPECT_EQ(h.in_use, 1);
    EXPECT_EQ(h.highest_used, 1);
    EXPECT_TRUE(check_file().ok());
    EXPECT_EQ(keys(number_index_), std::vector<std::string>{"C1/1"});
    EXPECT_EQ(ut_rec_is_deleted(2, customer_), SR_OK);
}

TEST_F(RecordTest, AnIndexFileThatIsNotOpenIsError12) {
    close_customer_files();
    // Only the customer file is requested; the entry of zeros after it ends the list. Both indexes
    // stay closed although the dictionary still links them.
    requests_[0] = {CUSTOMER_FILE, 0, 0, &customer_};
    requests_[1] = {0, 0, 0, nullptr};
    ASSERT_EQ(ut_dict_open_files("TMAR", "01", requests_), 0);
    fill("C1", "ALPHA");
    int32_t record = 0;
    EXPECT_EQ(ut_rec_access(SECTION_DATA, &record, customer_, REC_ADD), MSG_INDEX_NOT_OPEN);
    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(messages_[0].location, 58);
    EXPECT_EQ(messages_[0].number, MSG_INDEX_NOT_OPEN);
    EXPECT_EQ(header().in_use, 0);
    EXPECT_TRUE(check_file().ok());
}

// Another station: a child process with its own handle on the customer file.
class OtherStation {
public:
    // Returns only after the child has reported its lock through the pipe, so the record is held
    // when the next line of a test runs. The child then blocks until release() sends its byte,
    // unlocks and exits. It leaves by _exit, which keeps it from running the exit handlers and
    // flushing the output buffers copied from the test process.
    OtherStation(const std::string& file, int32_t record, int16_t record_length) {
        EXPECT_EQ(pipe(locked_), 0);
        EXPECT_EQ(pipe(release_), 0);
        child_ = fork();
        if (child_ == 0) {
            std::string name = file;
            int16_t handle = -1;
            char go = 0;
            if (ut_service(SVC_OPEN, {.name = name.data(), .mode = 0, .handle_out = &handle}) != SR_OK ||
                ut_service(SVC_LOCK, {.record = record, .length = record_length, .handle = handle}) != SR_OK)
                _exit(2);
            if (write(locked_[1], "L", 1) != 1 || read(release_[0], &go, 1) != 1) _exit(3);
            ut_service(SVC_UNLOCK, {.record = record, .length = record_length, .handle = handle});
            _exit(0);
        }
        char ready = 0;
        EXPECT_EQ(read(locked_[0], &ready, 1), 1);
    }
    void release() { EXPECT_EQ(write(release_[1], "G", 1), 1); }
    // Call release() first, or the child keeps waiting and waitpid does not return. The result is
    // 0 after a normal run, 2 if the open or lock failed, 3 if a pipe failed and -1 if the child
    // did not exit by itself.
    int finish() {
        int status = 0;
        waitpid(child_, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // In each pair, element 0 is the end to read from and element 1 the end to write to.
    int locked_[2] = {};
    int release_[2] = {};
    pid_t child_ = -1;
};

TEST_F(RecordTest, AReadOfARecordAnotherStationHoldsWaitsOrAnswersSix) {
    const int32_t record = add("C1", "ALPHA");
    OtherStation other(path("TMAR0101.DAT"), record, CUSTOMER_RECORD_LENGTH);
    EXPECT_EQ(access(record, REC_READ), SR_LOCKED);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(ut_rec_lock(record, customer_), SR_LOCKED);
    // This must come before the waiting read: both run on the same thread, and the read would
    // otherwise block with nobody left to send the byte.
    other.release();
    EXPECT_EQ(access(record, REC_READ_WAIT), 0);  // returns once the other station lets go
    EXPECT_EQ(other.finish(), 0);
    EXPECT_EQ(number_of(record), "C1");
    EXPECT_TRUE(messages_.empty());
}

TEST_F(RecordTest, TheScanPassesAFreeRecordAnotherStationHolds) {
    add("C1", "A");
    OtherStation other(path("TMAR0101.DAT"), 2, CUSTOMER_RECORD_LENGTH);
    // Record 2 is the next free one, but the scan goes past the locked record and takes 3 without
    // waiting.
    EXPECT_EQ(add("C3", "C"), 3);
    other.release();
    EXPECT_EQ(other.finish(), 0);
    EXPECT_EQ(ut_rec_is_deleted(2, customer_), SR_OK);  // still free for the next scan that meets it
    EXPECT_TRUE(check_file().ok());
}

TEST_F(RecordTest, AnAddWaitsForTheHeaderLock) {
    OtherStation other(path("TMAR0101.DAT"), 0, CUSTOMER_RECORD_LENGTH);
    // The add blocks this thread, so the release has to come from another one. The 50 ms give the
    // add time to reach the lock; a slower add finds record 0 free and still passes.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        other.release();
    });
    EXPECT_EQ(add("C1", "A"), 1);  // blocks until the other station lets record 0 go
    // The join makes sure that the byte has been sent before finish() waits for the child.
    releaser.join();
    EXPECT_EQ(other.finish(), 0);
    EXPECT_EQ(header().in_use, 1);
}

// Two records are in use when the child takes record 0, and it leaves 1 in the header. The delete
// here must look at the record only once it holds record 0 itself; a decision made before the wait
// would lower the count again, to 0.
TEST_F(RecordTest, ARecordDeletedByAnotherStationWhileThisOneWaitedIsCountedOnce) {
    add("C1", "A");
    const int32_t record = add("C2", "B");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The other station deletes the record while it holds record 0, as a delete does.
        std::string name = path("TMAR0101.DAT");
        int16_t handle = -1;
        if (ut_service(SVC_OPEN, {.name = name.data(), .mode = 0, .handle_out = &handle}) != SR_OK ||
            ut_service(SVC_LOCK, {.record = 0, .length = CUSTOMER_RECORD_LENGTH, .handle = handle}) != SR_OK)
            _exit(2);
        if (write(ready[1], "L", 1) != 1) _exit(3);
        // Keeps record 0 locked long enough for the parent to start its delete and wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        uint8_t bytes[CUSTOMER_RECORD_LENGTH];
        std::memset(bytes, 0xFF, sizeof bytes);
        ut_service(SVC_WRITE, {.buffer = bytes, .record = record, .length = CUSTOMER_RECORD_LENGTH, .handle = handle});
        // Next free 2, 1 in use, capacity 6, highest used 1: the header that a finished delete of
        // record 2 leaves. The buffer is used again, and only its header part is written below.
        ut_rec_header_to_bytes({record, 1, 6, 1}, bytes);
        ut_service(SVC_WRITE, {.buffer = bytes, .record = 0, .length = FILE_HEADER_SIZE, .handle = handle});
        ut_service(SVC_UNLOCK, {.record = 0, .length = CUSTOMER_RECORD_LENGTH, .handle = handle});
        _exit(0);
    }
    char locked = 0;
    ASSERT_EQ(read(ready[0], &locked, 1), 1);
    EXPECT_EQ(access(record, REC_DELETE), 0);  // waits for record 0, then finds the record free
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(header().in_use, 1);
    EXPECT_TRUE(check_file().ok());
}

// Whether another station (a child process with its own handle) could lock the record now.
bool another_station_can_lock(const std::string& file, int32_t record, int16_t record_length) {
    const pid_t child = fork();
    if (child == 0) {
        std::string name = file;
        int16_t handle = -1;
        if (ut_service(SVC_OPEN, {.name = name.data(), .mode = 0, .handle_out = &handle}) != SR_OK) _exit(2);
        // The lock call has to answer at once when the record is held. The parent may hold it
        // while it waits for this child, so a waiting lock would stop both.
        const int16_t locked = ut_service(SVC_LOCK, {.record = record, .length = record_length, .handle = handle});
        // A lock gained here is not given back by a call; it ends with the process. Only exit code
        // 0 makes the function answer true.
        _exit(locked == SR_OK ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(RecordTest, ARecordLockHoldsItsRecordForItsScopeAndGivesItBackOnEveryWayOut) {
    const int32_t record = add("C1", "ALPHA");
    const std::string file = path("TMAR0101.DAT");
    // The lambda gives the lock a scope of its own. The return destroys it, and the check after
    // the call shows that the record is free again.
    auto leave_early = [&]() -> int16_t {
        RecordLock lock(record, customer_);
        EXPECT_EQ(lock.result(), SR_OK);
        EXPECT_FALSE(another_station_can_lock(file, record, CUSTOMER_RECORD_LENGTH));
        return MSG_FILE_FULL;  // an error path with no unlock of its own
    };
    EXPECT_EQ(leave_early(), MSG_FILE_FULL);
    EXPECT_TRUE(another_station_can_lock(file, record, CUSTOMER_RECORD_LENGTH));

    // Here the lock is given back while its object still exists. The destructor runs at the end of
    // the test body, before the fixture is torn down.
    RecordLock lock(record, customer_);
    lock.release();  // before a message that waits for the operator
    EXPECT_TRUE(another_station_can_lock(file, record, CUSTOMER_RECORD_LENGTH));
    EXPECT_TRUE(messages_.empty());
}

}  // namespace
}  // namespace data_test
