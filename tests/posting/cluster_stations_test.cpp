// Stations on several machines sharing one company on a network file system: the company on a
// GlusterFS volume, each "machine" one FUSE client of it (scripts/cluster sets them up and
// names their mounts). Without the cluster these tests are skipped.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "admin/check.h"
#include "data/record.h"
#include "posting/posting_support.h"
#include "posting/stations_support.h"
#include "sys/service.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
using posting_test::PostingCompany;
using posting_test::Station;
using tmar_test::ChildProcess;

constexpr int32_t HELD_CUSTOMER = 1;
constexpr uint32_t ROOM = 4 * (400 + 5);

// The mount of machine n, or "" when the cluster is not up.
std::string machine(int n) {
    const char* mount = std::getenv(("TMAR_CLUSTER_MACHINE_" + std::to_string(n)).c_str());
    return mount ? mount : "";
}

class ClusterStations : public ::testing::Test {
protected:
    void SetUp() override {
        if (machine(1).empty()) GTEST_SKIP() << "no cluster: run the tests under scripts/cluster";
        // The company is made on this machine's disk and copied onto the volume, as an
        // administrator would move an installation onto the file server.
        company_ = std::make_unique<PostingCompany>(posting_test::standard_customers(),
                                                    admin::Capacities{{OPEN_ITEM_FILE, ROOM}, {ITEM_TRANSACTION_FILE, ROOM},
                                                                      {POSTING_JOURNAL_FILE, ROOM}});
        name_ = "company-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::copy(company_->folder(), machine(1) + name_, fs::copy_options::recursive);
    }
    void TearDown() override {
        if (!name_.empty()) fs::remove_all(machine(1) + name_);
    }
    // The company as machine n sees it, with a trailing "/".
    std::string on(int n) const { return machine(n) + name_ + "/"; }

    std::unique_ptr<PostingCompany> company_;
    std::string name_;
};

TEST_F(ClusterStations, TwoStationsOnEachOfTwoMachinesPostToTheSameCustomers) {
    posting_test::StationsRun run{{on(1), on(2), on(1), on(2)}, company_->folder()};
    run.most_lines = 400;
    EXPECT_GT(posting_test::expect_stations_post_exactly(run, on(2)), 4 * 10);
    EXPECT_EQ(admin::check_company(on(1)), std::vector<std::string>{});
}

TEST_F(ClusterStations, ACustomerHeldOnOneMachineIsSkippedAndWaitedForOnTheOther) {
    ChildProcess holder([&](ChildProcess& self) {
        Station station(on(1));
        if (ut_rec_lock(HELD_CUSTOMER, station.handle(CUSTOMER_FILE)) != 0) return 1;
        self.tell_parent();
        self.wait_for_parent();
        ut_rec_unlock(HELD_CUSTOMER, station.handle(CUSTOMER_FILE));
        self.tell_parent();
        self.wait_for_parent();
        return 0;
    });
    ASSERT_TRUE(holder.wait_for_child());
    {
        // A list skips what another station holds: the read that does not wait says so.
        Station station(on(2));
        int32_t record = HELD_CUSTOMER;
        EXPECT_EQ(ut_rec_access(SECTION_DATA, &record, station.handle(CUSTOMER_FILE), REC_READ), SR_LOCKED);
        record = HELD_CUSTOMER + 1;
        EXPECT_EQ(ut_rec_access(SECTION_DATA, &record, station.handle(CUSTOMER_FILE), REC_READ), 0);
    }
    // A posting to the held customer waits, in the kernel of the file server, until it is free.
    ChildProcess poster([&](ChildProcess& self) {
        Station station(on(2));
        station.start_document(HELD_CUSTOMER, "WAITED", "03.10.26");
        InvoiceLine line;
        line.type = LINE_MERCHANDISE;
        line.amount = 25.00;
        line.salesperson = 1;
        line.tax_code = 1;
        line.class_number = 1;
        const int16_t result = station.post(line);
        self.tell_parent();
        return result == 0 ? 0 : 2;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    int status = 0;
    EXPECT_EQ(waitpid(poster.pid(), &status, WNOHANG), 0) << "the posting did not wait for the held customer";
    holder.tell_child();
    ASSERT_TRUE(holder.wait_for_child());
    EXPECT_TRUE(poster.wait_for_child()) << "the posting never went on after the customer was free";
    EXPECT_EQ(poster.wait_for_exit(), 0);
    holder.tell_child();
    EXPECT_EQ(holder.wait_for_exit(), 0);
    Station check(on(1));
    EXPECT_NEAR(check.number(CUSTOMER_FILE, HELD_CUSTOMER, CU_BALANCE), 25.00, 0.005);
}

// Machine 3's client daemon is killed while its station holds a customer: the file server
// drops the dead client's locks, and machine 2 goes on. Machine 3 is gone for good afterwards,
// which is why this is the only test that uses it.
TEST_F(ClusterStations, AMachineThatCrashesWhileHoldingACustomerReleasesIt) {
    const char* client = std::getenv("TMAR_CLUSTER_CLIENT_3");
    ASSERT_NE(client, nullptr);
    ChildProcess holder([&](ChildProcess& self) {
        Station station(on(3));
        if (ut_rec_lock(HELD_CUSTOMER, station.handle(CUSTOMER_FILE)) != 0) return 1;
        self.tell_parent();
        self.wait_for_parent();
        return 0;
    });
    ASSERT_TRUE(holder.wait_for_child());
    Station station(on(2));
    EXPECT_EQ(ut_rec_lock(HELD_CUSTOMER, station.handle(CUSTOMER_FILE)), SR_LOCKED);

    ASSERT_EQ(::kill(static_cast<pid_t>(std::atol(client)), SIGKILL), 0);
    int16_t result = SR_LOCKED;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (result == SR_LOCKED && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        result = ut_rec_lock(HELD_CUSTOMER, station.handle(CUSTOMER_FILE));
    }
    EXPECT_EQ(result, 0) << "the dead machine's lock was never released";
    ut_rec_unlock(HELD_CUSTOMER, station.handle(CUSTOMER_FILE));
    ::kill(holder.pid(), SIGKILL);
    holder.wait_for_exit();
}

}  // namespace
