// The stations of one directory wait for each other's record locks through the wait entries
// of their recovery log: a waiter's mark shows in the log while it waits, a waiter killed
// there leaves its mark, and the next station to take its slot wipes it.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "data/record.h"
#include "data/station_log.h"
#include "sys/service.h"
#include "data_fixture.h"
#include "support/scratch.h"

namespace data_test {
namespace {

using tmar_test::ChildProcess;

class StationWaitsTest : public DataTest {
protected:
    // The marks of every wait entry of the directory's log, as the file holds them.
    uint64_t all_marks() const {
        const int descriptor = ::open(path(SL_FILE_NAME).c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) return 0;
        uint64_t marks = 0;
        uint8_t entry[dos::REGION_WAIT_ENTRY_SIZE];
        for (size_t i = 0; i < SL_WAIT_ENTRIES; ++i) {
            const off_t at = static_cast<off_t>(SL_WAITS + i * dos::REGION_WAIT_ENTRY_SIZE);
            if (::pread(descriptor, entry, sizeof entry, at) != static_cast<ssize_t>(sizeof entry)) break;
            uint64_t these;
            std::memcpy(&these, entry + dos::REGION_WAIT_MARKS, sizeof these);
            marks |= these;
        }
        ::close(descriptor);
        return marks;
    }

    bool marks_become(uint64_t wanted) const {
        return tmar_test::comes_true([&] { return all_marks() == wanted; });
    }

    // A station with the customer file open and its slot in the log: ends with its slot + 10.
    int station_slot() {
        if (open_customer_files() != 0) return 1;
        StationLog* log = ut_log_of(customer_);
        return log == nullptr ? 2 : ut_log_own_slot(*log) + 10;
    }
};

TEST_F(StationWaitsTest, AKilledWaitersMarkStaysUntilTheNextOwnerOfItsSlotWipesIt) {
    build_company(customer_dictionary(), 20);
    ChildProcess holder([&](ChildProcess& self) {
        const int slot = station_slot();
        if (slot != 10 || ut_rec_lock(1, customer_) != SR_OK) return slot;
        self.tell_parent();
        self.wait_for_parent();
        return 0;
    });
    ASSERT_TRUE(holder.wait_for_child());

    ChildProcess waiter([&](ChildProcess& self) {
        const int slot = station_slot();
        if (slot != 11) return slot;
        self.tell_parent();
        return ut_rec_lock_wait(1, customer_) == SR_OK ? 0 : 3;
    });
    ASSERT_TRUE(waiter.wait_for_child());
    ASSERT_TRUE(marks_become(uint64_t{1} << 1)) << "the waiter's mark never showed: " << all_marks();
    ::kill(waiter.pid(), SIGKILL);
    EXPECT_EQ(waiter.wait_for_exit(), 128 + SIGKILL);
    EXPECT_EQ(all_marks(), uint64_t{1} << 1);

    ChildProcess next([&](ChildProcess&) { return station_slot(); });
    EXPECT_EQ(next.wait_for_exit(), 11) << "the next station should take the killed waiter's slot";
    EXPECT_EQ(all_marks(), 0u);
    holder.tell_child();
    EXPECT_EQ(holder.wait_for_exit(), 0);
}

}  // namespace
}  // namespace data_test
