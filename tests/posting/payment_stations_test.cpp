// Eight stations at once, each a process with its own files open: four post invoices, four
// apply payments to the same customers as program 18 does (the customer held from its
// selection, several applications posted, some by card). Afterwards every customer's
// balance is what was invoiced less what was credited, the card company's what was charged
// to it, and the company passes the administrator's check (chains, item balances, the
// open-item total as the sum of the balances).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include "data/record.h"
#include "posting/receipt_support.h"
#include "sys/service.h"

namespace {

using namespace posting_test;

constexpr int STATIONS = 8;
constexpr int CUSTOMERS = 3;
constexpr int32_t CARD_COMPANY = CUSTOMERS + 1;
constexpr auto POSTING_TIME = std::chrono::seconds(3);
constexpr int MOST_POSTINGS = 600;
constexpr uint32_t ROOM = STATIONS * (MOST_POSTINGS * 3 + 10);

std::vector<Customer> customers() {
    auto list = standard_customers();
    list.push_back({"009900", "Harbor Card Services", "(555) 990-0000"});
    return list;
}

// What a station changed: each customer's balance.
using Balances = std::array<double, CARD_COMPANY + 1>;

int pick(std::mt19937& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

int16_t post_invoice(Station& station, std::mt19937& random, Balances& changed) {
    const int32_t customer = pick(random, 1, CUSTOMERS);
    station.start_document(customer, "MULTI", pick(random, 0, 1) ? "03.10.26" : "02.20.26");
    const double amount = pick(random, 100, 50000) / 100.0;
    const int16_t result = station.post(line(amount));
    if (result == 0) changed[customer] += amount;
    return result;
}

// The customer's first debit item not yet looked at, from a random place of its chain.
int32_t some_invoice(Station& station, std::mt19937& random, int32_t customer) {
    std::vector<int32_t> debits;
    ChainWalk walk;
    for (int32_t item = static_cast<int32_t>(station.number(CUSTOMER_FILE, customer, CU_FIRST_ITEM)); item > 0 && walk.goes_on(item);
         item = static_cast<int32_t>(station.number(OPEN_ITEM_FILE, item, CHAIN_NEXT)))
        if (is_debit_kind(static_cast<uint8_t>(station.number(OPEN_ITEM_FILE, item, OI_KIND)))) debits.push_back(item);
    return debits.empty() ? 0 : debits[static_cast<size_t>(pick(random, 0, static_cast<int>(debits.size()) - 1))];
}

// One payment, held as program 18 holds its customer: applied to one or two invoices and the
// rest on account.
int16_t post_payment(Station& station, std::mt19937& random, Balances& changed, int& postings) {
    const int32_t customer = pick(random, 1, CUSTOMERS);
    const int16_t customers_file = station.handle(CUSTOMER_FILE);
    if (ut_rec_lock_wait(customer, customers_file) != 0) return SR_LOCKED;
    const uint8_t type = pick(random, 0, 3) == 0 ? 2 : PAYMENT_CHECK;
    ReceiptContext c = payment(station, customer, pick(random, 0, 1) ? "03.12.26" : "04.01.26", pick(random, 100, 80000) / 100.0, type);
    c.customer_held = true;
    int16_t result = 0;
    for (int application = 0; application < 3 && c.remaining > 0 && result == 0; ++application) {
        const int32_t item = application < 2 ? some_invoice(station, random, customer) : 0;
        if (item != 0) {
            apply_to(c, item);
            if (c.applied <= 0) continue;
        } else {
            on_account(c);
        }
        result = post(c);
        if (result != 0) break;
        ++postings;
        changed[customer] -= c.total;
        if (c.card_item != 0) changed[CARD_COMPANY] += c.applied;
    }
    ut_rec_unlock(customer, customers_file);
    return result;
}

[[noreturn]] void run_station(const std::string& folder, int number) {
    Balances changed{};
    int postings = 0;
    {
        Station station(folder);
        std::mt19937 random(static_cast<unsigned>(2000 + number));
        const auto end = std::chrono::steady_clock::now() + POSTING_TIME;
        while (std::chrono::steady_clock::now() < end && postings < MOST_POSTINGS) {
            const int16_t result = number % 2 == 0 ? post_invoice(station, random, changed) : post_payment(station, random, changed, postings);
            if (result != 0) {
                std::fprintf(stderr, "station %d: posting ended with %d\n", number, result);
                _exit(20);
            }
            if (number % 2 == 0) ++postings;
        }
    }
    std::ofstream out(folder + "POSTED" + std::to_string(number));
    out.precision(17);
    out << postings;
    for (double value : changed) out << " " << value;
    out << "\n";
    out.close();  // _exit flushes nothing
    _exit(out ? 0 : 21);
}

TEST(PaymentStations, InvoicesAndPaymentsPostedAtOnceKeepEveryBalance) {
    PostingCompany company(customers(), {{OPEN_ITEM_FILE, ROOM}, {ITEM_TRANSACTION_FILE, ROOM}, {POSTING_JOURNAL_FILE, ROOM}},
                           "  7 2.5\n  13 \"009900\"\n");
    std::vector<pid_t> children;
    for (int s = 0; s < STATIONS; ++s) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) run_station(company.folder(), s);
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "station exit " << WEXITSTATUS(status);
    }
    Balances expected{};
    int payments = 0, invoices = 0;
    for (int s = 0; s < STATIONS; ++s) {
        std::ifstream in(company.file("POSTED" + std::to_string(s)));
        int postings = 0;
        ASSERT_TRUE(in >> postings) << "station " << s;
        (s % 2 == 0 ? invoices : payments) += postings;
        for (double& balance : expected) {
            double value = 0;
            in >> value;
            balance += value;
        }
    }
    EXPECT_GT(invoices, 20);
    EXPECT_GT(payments, 20);
    {
        Station station(company.folder());
        for (int32_t c = 1; c <= CARD_COMPANY; ++c)
            EXPECT_NEAR(station.number(CUSTOMER_FILE, c, CU_BALANCE), expected[static_cast<size_t>(c)], 0.005) << "customer " << c;
        EXPECT_GT(station.number(CUSTOMER_FILE, CARD_COMPANY, CU_BALANCE), 0);
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

}  // namespace
