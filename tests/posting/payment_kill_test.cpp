// Stations killed in the middle of a payment application, and what the others make of it: the
// application is finished as if the station had lived (its writes were in the recovery log
// before it made them), so that afterwards `check` finds nothing, every application a station
// began is on file once with its items, transactions and journal records, and every balance
// is what the applications and the invoice lines on file make it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "data/record.h"
#include "data/step_log.h"
#include "platform/dos_file.h"
#include "platform/fault_point.h"
#include "posting/receipt_step.h"
#include "posting/kill_support.h"
#include "posting/receipt_support.h"
#include "receivables/invoice_step.h"
#include "support/scratch.h"
#include "sys/service.h"

namespace {

namespace fs = std::filesystem;
using namespace posting_test;

constexpr int32_t CORBIN = 3;  // 2 % discount within 10 days
constexpr int32_t CARD_COMPANY = 4;
constexpr int CUSTOMERS = 3;
// Card type 2 is the company on file.
const char CARD_HEADER[] = "  7 3.5\n  13 \"009900\"\n";

std::vector<Customer> customers_with_card_company() {
    auto customers = standard_customers();
    customers.push_back({"009900", "Harbor Card Services", "(555) 990-0000"});
    return customers;
}

void register_finishers() {
    ar_register_step_finishers();
    ar_register_payment_finishers();
}

// An application of each kind: what it pays and how.
struct Application {
    const char* name;
    uint8_t type;
    double amount;
    bool on_invoice;
    const char* date = "03.15.26";
    bool deposit = false;  // program 18's Deposit mode
};
const Application APPLICATIONS[] = {
    {"a check on an invoice in its discount days", PAYMENT_CHECK, 60, true},
    {"a card payment on account", 2, 40, false},
    {"a payment out of a deposit on an invoice", PAYMENT_FROM_DEPOSIT, 30, true},
    {"a deposit on account", PAYMENT_CASH, 70, false, "03.15.26", true},
};

// Applies a payment to the customer's invoice or on account, the customer held as program 18
// holds it; `kill_at` arms the kill before that write of the posting (0: none).
int16_t apply(const std::string& folder, const Application& application, int32_t invoice_item, int kill_at) {
    Station station(folder);
    const int16_t customers = station.handle(CUSTOMER_FILE);
    if (ut_rec_lock_wait(CORBIN, customers) != 0) return SR_LOCKED;
    ReceiptContext c = payment(station, CORBIN, application.date, application.amount, application.type);
    c.customer_held = true;
    c.deposit_mode = application.deposit;
    if (application.type == PAYMENT_FROM_DEPOSIT) {
        std::strcpy(c.deposit_reference, DEPOSIT_REFERENCE);
        std::strcpy(c.description, "Deposit Used As ROI");
    }
    if (application.on_invoice)
        apply_to(c, invoice_item);
    else
        on_account(c);
    dos::kill_before_write(kill_at);
    const int16_t result = post(c);
    ut_rec_unlock(CORBIN, customers);
    return result;
}

// The application posted by a station killed before its `write`th write; then another station
// applies a payment to the same customer, and a third recovers the step log. True when the
// kill came.
bool apply_killed_then_recover(const std::string& folder, const Application& application, int32_t invoice_item, int write) {
    const int status = in_new_station([&] { return apply(folder, application, invoice_item, write) == 0 ? 0 : 2; });
    EXPECT_TRUE(WIFEXITED(status) ? WEXITSTATUS(status) == 0 : WTERMSIG(status) == SIGKILL) << status;
    // The next station holds the customer from its look-up: what of the dead step it meets under
    // a lock is finished before it goes on, the rest when the step log is recovered. Its payment
    // is of a later date, so that its place in the customer's chain is the same either way.
    const Application next{"the next station's payment on account", PAYMENT_CHECK, 5, false, "03.16.26"};
    EXPECT_TRUE(exited_well(in_new_station([&] { return apply(folder, next, invoice_item, 0) == 0 ? 0 : 2; })));
    EXPECT_TRUE(exited_well(in_new_station([&] {
        Station station(folder);
        register_finishers();
        ut_step_recover(station.handle(CUSTOMER_FILE));
        return ut_step_unfinished(station.handle(CUSTOMER_FILE)) == 0 ? 0 : 3;
    })));
    return WIFSIGNALED(status);
}

TEST(PaymentKill, AnApplicationKilledBetweenAnyTwoWritesIsFinishedAsIfTheStationHadLived) {
    PostingCompany company(customers_with_card_company(), {}, CARD_HEADER);
    // This process posts nothing itself: each station starts as a new one would.
    ASSERT_TRUE(exited_well(in_new_station([&] {
        Station station(company.folder());
        invoice(station, CORBIN, "K1", "03.10.26", 100);  // discount date 03.20.26
        ReceiptContext deposit = payment(station, CORBIN, "03.01.26", 300);
        deposit.deposit_mode = true;
        on_account(deposit);
        return post(deposit) == 0 ? 0 : 2;
    })));
    int32_t invoice_item = 0;
    {
        Station station(company.folder());
        for (int32_t item : items_of(station, CORBIN))
            if (station.number(OPEN_ITEM_FILE, item, OI_KIND) == double{KIND_INVOICE}) invoice_item = item;
    }
    ASSERT_NE(invoice_item, 0);
    const tmar_test::FolderCopy start(company.folder());
    for (const Application& application : APPLICATIONS) {
        start.put_back();
        ASSERT_FALSE(apply_killed_then_recover(company.folder(), application, invoice_item, 0));
        const std::string expected = books(company.folder(), CARD_COMPANY);
        ASSERT_EQ(company.check(), std::vector<std::string>{}) << application.name;
        int kills = 0;
        for (int write = 1;; ++write) {
            start.put_back();
            const bool killed = apply_killed_then_recover(company.folder(), application, invoice_item, write);
            const std::string when = std::string(application.name) + " killed before write " + std::to_string(write);
            EXPECT_EQ(books(company.folder(), CARD_COMPANY), expected) << when;
            EXPECT_EQ(company.check(), std::vector<std::string>{}) << when;
            if (!killed) break;
            ++kills;
        }
        // The credit item, its transactions and journal records, the customer, the total.
        EXPECT_GE(kills, 12) << application.name;
    }
}

// Notes of a station, written at once by the kernel (a kill cannot lose them): "B" before a
// posting, "C" once it is confirmed; "L customer cents" for an invoice line, "P customer
// applied-cents total-cents card" for an application.
void note(int log, const std::string& text) {
    const std::string line = text + "\n";
    if (::write(log, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(30);
}

long cents(double amount) { return std::lround(amount * 100); }

struct Posting {
    char what = 0;  // 'L' or 'P'
    int32_t customer = 0;
    long total = 0;  // of an application: applied and discount
    bool card = false;
    bool confirmed = false;
};

// A debit item of the customer, from a random place of its chain; 0 for none.
int32_t some_invoice(Station& station, std::mt19937& random, int32_t customer) {
    std::vector<int32_t> debits;
    for (int32_t item : items_of(station, customer))
        if (is_debit_kind(static_cast<uint8_t>(station.number(OPEN_ITEM_FILE, item, OI_KIND)))) debits.push_back(item);
    if (debits.empty()) return 0;
    return debits[std::uniform_int_distribution<size_t>(0, debits.size() - 1)(random)];
}

[[noreturn]] void run_station(const std::string& folder, const std::string& stop, const std::string& log_path, int number) {
    dos::reset_handles();
    const int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    std::mt19937 random(static_cast<unsigned>(number * 7919 + 23));
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    Station station(folder);
    register_finishers();
    dos::kill_before_write(pick(1, 600));
    for (int sequence = 1; !fs::exists(stop); ++sequence) {
        const int32_t customer = pick(1, CUSTOMERS);
        // Every posting carries an amount of its own: invoice lines from 2000.00 up, payments
        // below (so that one applied to an invoice is applied whole).
        if (pick(0, 1) == 0) {
            station.start_document(customer, "RAND", pick(0, 1) ? "03.10.26" : "02.20.26");
            const double amount = (200000 + number * 1000 + sequence) / 100.0;
            const std::string text = "L " + std::to_string(customer) + " " + std::to_string(cents(amount)) + " 0 0";
            note(log, "B " + text);
            if (station.post(line(amount, LINE_MERCHANDISE)) != 0) _exit(2);
            note(log, "C " + text);
            continue;
        }
        const int16_t customers = station.handle(CUSTOMER_FILE);
        if (ut_rec_lock_wait(customer, customers) != 0) _exit(3);
        const uint8_t type = pick(0, 2) == 0 ? 2 : PAYMENT_CHECK;
        ReceiptContext c = payment(station, customer, pick(0, 1) ? "03.12.26" : "04.01.26", (number * 1000 + sequence) / 100.0, type);
        c.customer_held = true;
        const int32_t item = pick(0, 1) ? some_invoice(station, random, customer) : 0;
        if (item != 0) apply_to(c, item);
        // An invoice whose lines a dead station has not all posted yet may be paid in part.
        if (item == 0 || c.applied != c.remaining) on_account(c);
        const std::string text = "P " + std::to_string(customer) + " " + std::to_string(cents(c.applied)) + " " +
                                 std::to_string(cents(c.total)) + " " + (type == 2 ? "1" : "0");
        note(log, "B " + text);
        if (post(c) != 0) _exit(4);
        note(log, "C " + text);
        ut_rec_unlock(customer, customers);
    }
    _exit(0);
}

// Stations invoice and apply payments at once while one after another is killed at a random
// write; a new station takes the place of each. An application confirmed to its station must
// be on file; one begun and not confirmed is on file once its step began (it is then finished
// for the dead station), never twice, and never half.
TEST(PaymentKill, StationsKilledAtRandomWhileApplyingPaymentsLeaveNothingHalfPosted) {
    constexpr int STATIONS = 4;
    constexpr int KILLS = 150;
    constexpr auto MOST_TIME = std::chrono::seconds(40);
    PostingCompany company(customers_with_card_company(),
                           {{OPEN_ITEM_FILE, 4000}, {ITEM_TRANSACTION_FILE, 6000}, {POSTING_JOURNAL_FILE, 6000}}, CARD_HEADER);
    const std::string stop = company.file("STOP");
    std::vector<std::string> logs;
    auto start_station = [&](int number) {
        logs.push_back(company.file("POSTINGS" + std::to_string(number)));
        const pid_t child = fork();
        if (child == 0) run_station(company.folder(), stop, logs.back(), number);
        return child;
    };
    const int kills = posting_test::kill_stations_one_after_another(STATIONS, KILLS, MOST_TIME, start_station, stop);
    EXPECT_GE(kills, KILLS / 2);

    // What the stations say, by the amount that names each posting: a line's, or an
    // application's applied amount.
    std::map<long, Posting> lines, applications;
    for (const std::string& path : logs) {
        std::ifstream in(path);
        char state = 0;
        Posting posting;
        long amount = 0;
        int card = 0;
        while (in >> state >> posting.what >> posting.customer >> amount >> posting.total >> card) {
            Posting& noted = (posting.what == 'L' ? lines : applications)[amount];
            const bool confirmed = noted.confirmed || state == 'C';
            noted = posting;
            noted.card = card != 0;
            noted.confirmed = confirmed;
        }
    }
    const std::string when = std::to_string(kills) + " kills";
    {
        Station station(company.folder());
        register_finishers();
        ut_step_recover(station.handle(CUSTOMER_FILE));
        EXPECT_EQ(ut_step_unfinished(station.handle(CUSTOMER_FILE)), 0) << when;
        std::map<long, int> lines_on_file, applications_on_file;
        std::map<int32_t, long> balances;  // in cents
        size_t journal_records = 0;
        for (int32_t transaction : station.records(ITEM_TRANSACTION_FILE)) {
            const long amount = cents(station.number(ITEM_TRANSACTION_FILE, transaction, IT_AMOUNT));
            const auto type = static_cast<uint8_t>(station.number(ITEM_TRANSACTION_FILE, transaction, IT_LINE_TYPE));
            if (type == LINE_MERCHANDISE) {
                ++lines_on_file[amount];
                ++journal_records;
                EXPECT_TRUE(lines.count(amount)) << when << ": a line nobody began, " << amount;
                balances[lines[amount].customer] += amount;
            } else if (type == 0) {
                ++applications_on_file[amount];
                EXPECT_TRUE(applications.count(amount)) << when << ": an application nobody began, " << amount;
                const Posting& posting = applications[amount];
                balances[posting.customer] -= posting.total;
                if (posting.card) balances[CARD_COMPANY] += amount;
                journal_records += 1 + (posting.total != amount ? 1 : 0) + (posting.card ? 1 : 0);
            }
        }
        int finished_for_the_dead = 0;
        for (auto* noted : {&lines, &applications}) {
            auto& on_file = noted == &lines ? lines_on_file : applications_on_file;
            for (const auto& [amount, posting] : *noted) {
                EXPECT_LE(on_file[amount], 1) << when << ": " << posting.what << " " << amount << " posted twice";
                if (posting.confirmed) {
                    EXPECT_EQ(on_file[amount], 1) << when << ": confirmed " << posting.what << " " << amount << " lost";
                }
                if (!posting.confirmed && on_file[amount] == 1) ++finished_for_the_dead;
            }
        }
        for (int32_t customer = 1; customer <= CARD_COMPANY; ++customer)
            EXPECT_EQ(cents(station.number(CUSTOMER_FILE, customer, CU_BALANCE)), balances[customer]) << when << ": customer " << customer;
        EXPECT_EQ(station.records(POSTING_JOURNAL_FILE).size(), journal_records) << when;
        EXPECT_GE(finished_for_the_dead, kills / 2) << when;
        size_t confirmed_applications = 0;
        for (const auto& [amount, posting] : applications) confirmed_applications += posting.confirmed ? 1 : 0;
        EXPECT_GE(confirmed_applications, 20u) << when;
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{}) << when;
}

}  // namespace
