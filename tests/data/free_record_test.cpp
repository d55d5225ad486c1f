// Where an add puts its record: never behind records in use when none below are free, and
// into a record this station freed when the header's next free record is in use, checked
// against what other stations did to the file meanwhile.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "admin/verify_data.h"
#include "data/field.h"
#include "data/record.h"
#include "sys/messages.h"
#include "data_fixture.h"
#include "support/scratch.h"

namespace data_test {
namespace {

class FreeRecordTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        build_company(customer_dictionary(), 20);
        ASSERT_EQ(open_customer_files(), 0);
    }
    int32_t add(int n) {
        ut_fld_clear_section(SECTION_DATA, customer_);
        ut_fld_put(SECTION_DATA, 1, ("C" + std::to_string(n)).c_str(), customer_);
        ut_fld_put(SECTION_DATA, 2, "NAME", customer_);
        int32_t record = 0;
        EXPECT_EQ(ut_rec_access(SECTION_DATA, &record, customer_, REC_ADD), 0);
        return record;
    }
    void remove(int32_t record) { EXPECT_EQ(ut_rec_access(SECTION_DATA, &record, customer_, REC_DELETE), 0); }
    FileHeader header() {
        FileHeader h{};
        EXPECT_EQ(ut_rec_read_header(&h, customer_), 0);
        return h;
    }
    // Runs `work` in another station: a child process with its own handles on the files.
    void other_station(const std::function<void()>& work) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (open_customer_files() != 0) _exit(10);
            work();
            _exit(::testing::Test::HasFailure() ? 11 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    void expect_file_sound(int32_t in_use) {
        const data_files::DataFileCheck check = data_files::verify_data_file(path("TMAR0101.DAT"), CUSTOMER_RECORD_LENGTH);
        EXPECT_TRUE(check.ok()) << (check.problems.empty() ? "" : check.problems[0]);
        EXPECT_EQ(check.records_in_use, in_use);
        EXPECT_EQ(header().in_use, in_use);
    }
};

TEST_F(FreeRecordTest, AnAddIntoAFileInUseUpToItsHighestRecordSetsTheNextFreePastIt) {
    for (int n = 1; n <= 6; ++n) add(n);
    remove(3);
    EXPECT_EQ(header().next_free, 3);
    EXPECT_EQ(add(7), 3);
    // Records 1-6 are in use: a scan from 4 would pass them all and take 7.
    EXPECT_EQ(header().next_free, 7);
    EXPECT_EQ(add(8), 7);
    EXPECT_EQ(header().next_free, 8);
    expect_file_sound(7);
}

TEST_F(FreeRecordTest, AHeaderWhoseNextFreeLiesAmongRecordsAllInUseIsAddedPast) {
    for (int n = 1; n <= 5; ++n) add(n);
    // As another station's file may stand: next free 2 although records 1-5 are in use.
    FileHeader stale = header();
    stale.next_free = 2;
    ASSERT_EQ(ut_rec_lock_wait(0, customer_), 0);
    ASSERT_EQ(ut_rec_write_header(&stale, customer_), 0);
    EXPECT_EQ(add(6), 6);
    EXPECT_EQ(header().next_free, 7);
    expect_file_sound(6);
}

TEST_F(FreeRecordTest, ARecordThisStationFreedIsTakenWhenTheNextFreeIsInUse) {
    for (int n = 1; n <= 10; ++n) add(n);
    remove(3);
    remove(8);
    other_station([&] { remove(5); });
    EXPECT_EQ(add(11), 3);
    // Record 4 is in use; the record freed here comes before a scan to record 5.
    EXPECT_EQ(add(12), 8);
    // Nothing is known of the records between 4 and 8: the next free stays in front of them,
    // so the record the other station freed is found by the next add of any station.
    EXPECT_EQ(header().next_free, 4);
    other_station([&] { EXPECT_EQ(add(13), 5); });
    expect_file_sound(10);
}

// Freed in any order, the records are taken in the order a scan from the next free record
// would meet them.
TEST_F(FreeRecordTest, RecordsThisStationFreedAreTakenInTheScansOrder) {
    for (int n = 1; n <= 12; ++n) add(n);
    remove(7);
    remove(10);
    remove(3);
    EXPECT_EQ(add(13), 3);
    EXPECT_EQ(add(14), 7);
    EXPECT_EQ(add(15), 10);
    expect_file_sound(12);
}

TEST_F(FreeRecordTest, AFreedRecordAnotherStationHasAddedIntoIsPassedBy) {
    for (int n = 1; n <= 6; ++n) add(n);
    remove(2);
    remove(4);
    other_station([&] {
        EXPECT_EQ(add(7), 2);
        EXPECT_EQ(add(8), 4);
    });
    EXPECT_EQ(add(9), 7);
    EXPECT_EQ(add(10), 8);
    expect_file_sound(8);
}

// The one free record is held by another station for a moment (as a reader holds one to
// learn that it is let go): the add waits for it and takes it rather than report the file
// full; held for good, the file counts as full after a while, and nothing is added.
TEST_F(FreeRecordTest, TheOneFreeRecordHeldByAnotherStationIsWaitedForAWhile) {
    for (int n = 1; n <= 20; ++n) add(n);
    remove(7);
    for (const int held_ms : {-1, 150}) {
        tmar_test::ChildProcess holder([&](tmar_test::ChildProcess& self) {
            if (open_customer_files() != 0 || ut_rec_lock(7, customer_) != 0) return 1;
            self.tell_parent();
            if (held_ms < 0) {
                self.wait_for_parent();  // until the parent's add has given up
            } else {
                ::usleep(static_cast<useconds_t>(held_ms) * 1000);
            }
            ut_rec_unlock(7, customer_);
            return 0;
        });
        ASSERT_TRUE(holder.wait_for_child());
        ut_fld_clear_section(SECTION_DATA, customer_);
        ut_fld_put(SECTION_DATA, 1, "C21", customer_);
        int32_t record = 0;
        const int16_t result = ut_rec_access(SECTION_DATA, &record, customer_, REC_ADD);
        if (held_ms < 0) {
            EXPECT_EQ(result, MSG_FILE_FULL);
            holder.tell_child();
            expect_file_sound(19);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(record, 7);
            expect_file_sound(20);
        }
        EXPECT_EQ(holder.wait_for_exit(), 0);
    }
}

}  // namespace
}  // namespace data_test
