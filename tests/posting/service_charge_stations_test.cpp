// Service-charge runs on two stations while two other stations post invoices to the same
// customers, each station its own process with its own files open: every customer is charged
// once by each run, every invoice is kept, and the chains, item balances and the open-item
// total stay sound.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>

#include "posting/posting_support.h"
#include "posting/service_charge_support.h"
#include "sys/date.h"
#include "sys/system.h"

namespace service_charge_test {
namespace {

constexpr int CUSTOMERS = 40;
constexpr int RUN_STATIONS = 2;
constexpr int RUNS_EACH = 2;
constexpr int POSTING_STATIONS = 2;
constexpr auto POSTING_TIME = std::chrono::milliseconds(2500);
constexpr uint32_t ROOM = 20000;  // records of the open-item, transaction and journal files
// A posting station stops before it could fill the open-item file with its documents: the
// runs' charges and the customers' own items need room beside them.
constexpr int MOST_DOCUMENTS_EACH = static_cast<int>(ROOM) / POSTING_STATIONS - 1000;
constexpr double CHARGE = 10;  // 1% of the 1000 past due of every customer

// Every customer owes 1000 past due and 500 due after the cutoff, so the charges, dated on the
// cutoff, go between its two items.
std::vector<Customer> customers() {
    std::vector<Customer> list;
    for (int c = 1; c <= CUSTOMERS; ++c) {
        char number[8];
        std::snprintf(number, sizeof number, "%06d", c * 10);
        list.push_back({number, "Customer " + std::string(number), "RETAIL", 1,
                        {{"OLD", KIND_INVOICE, 1000, "11.01.26", "12.01.26"}, {"NEW", KIND_INVOICE, 500, "01.20.27", "02.19.27"}}});
    }
    return list;
}

// The station's own number, so that each has a work file of its own.
void become_station(int number) {
    setenv("TERMNO", std::to_string(number).c_str(), 1);
    ut_sys_release();
}

[[noreturn]] void run_charges(const std::string& folder, int number) {
    become_station(10 + number);
    int status = 0;
    {
        Station station(folder);
        for (int r = 0; r < RUNS_EACH && status == 0; ++r) {
            if (station.start() != 0 || !station.messages.empty()) status = 20;
            if (station.lines().size() != CUSTOMERS) status = 21;
        }
    }
    _exit(status);
}

// Invoices dated after the cutoff (not past due), each one line, to random customers, for the
// posting time or up to the most documents a station posts; what each customer got goes to a
// file of the station's.
[[noreturn]] void post_invoices(const std::string& folder, int number) {
    become_station(20 + number);
    std::vector<double> posted(CUSTOMERS + 1);
    {
        posting_test::Station station(folder);
        std::mt19937 random(static_cast<unsigned>(77 + number));
        const auto end = std::chrono::steady_clock::now() + POSTING_TIME;
        for (int documents = 0; documents < MOST_DOCUMENTS_EACH && std::chrono::steady_clock::now() < end; ++documents) {
            const int customer = std::uniform_int_distribution<int>(1, CUSTOMERS)(random);
            station.start_document(customer, "MULTI", random() % 2 ? "01.16.27" : "01.25.27");
            InvoiceLine line;
            line.type = LINE_MERCHANDISE;
            line.amount = std::uniform_int_distribution<int>(1, 10000)(random) / 100.0;
            line.salesperson = 1;
            if (station.post(line) != 0) _exit(30);
            posted[static_cast<size_t>(customer)] += line.amount;
        }
    }
    std::ofstream out(folder + "POSTED" + std::to_string(number));
    out.precision(17);
    for (int c = 1; c <= CUSTOMERS; ++c) out << posted[static_cast<size_t>(c)] << "\n";
    out.close();  // _exit flushes nothing
    _exit(out ? 0 : 31);
}

TEST(ServiceChargeStations, RunsAndInvoicePostingAtOnceKeepEveryTotal) {
    Company company(customers(), {{OPEN_ITEM_FILE, ROOM}, {ITEM_TRANSACTION_FILE, ROOM}, {POSTING_JOURNAL_FILE, ROOM}});
    std::vector<pid_t> children;
    for (int s = 0; s < RUN_STATIONS + POSTING_STATIONS; ++s) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (s < RUN_STATIONS) run_charges(company.folder(), s);
            post_invoices(company.folder(), s - RUN_STATIONS);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "station exit " << WEXITSTATUS(status);
    }

    std::vector<double> invoiced(CUSTOMERS + 1);
    for (int s = 0; s < POSTING_STATIONS; ++s) {
        std::ifstream in(company.folder() + "POSTED" + std::to_string(s));
        for (int c = 1; c <= CUSTOMERS; ++c) {
            double amount = 0;
            ASSERT_TRUE(in >> amount) << "station " << s;
            invoiced[static_cast<size_t>(c)] += amount;
        }
    }
    {
        Station station(company.folder());
        const int32_t cutoff = ut_date_to_days(CUTOFF);
        std::vector<int> charges(CUSTOMERS + 1);
        for (int32_t item : station.records(OPEN_ITEM_FILE))
            if (station.number(OPEN_ITEM_FILE, item, OI_KIND) == double{KIND_SERVICE_CHARGE} &&
                station.number(OPEN_ITEM_FILE, item, OI_DATE) == cutoff) {
                EXPECT_DOUBLE_EQ(station.number(OPEN_ITEM_FILE, item, OI_BALANCE), CHARGE);
                ++charges[static_cast<size_t>(station.number(OPEN_ITEM_FILE, item, OI_CUSTOMER))];
            }
        for (int c = 1; c <= CUSTOMERS; ++c) {
            SCOPED_TRACE(c);
            EXPECT_EQ(charges[static_cast<size_t>(c)], RUN_STATIONS * RUNS_EACH);
            EXPECT_NEAR(station.number(CUSTOMER_FILE, c, CU_BALANCE),
                        1500 + RUN_STATIONS * RUNS_EACH * CHARGE + invoiced[static_cast<size_t>(c)], 0.005);
            EXPECT_NEAR(station.number(CUSTOMER_FILE, c, CU_SERVICE_THIS_YEAR), RUN_STATIONS * RUNS_EACH * CHARGE, 0.005);
        }
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

}  // namespace
}  // namespace service_charge_test
