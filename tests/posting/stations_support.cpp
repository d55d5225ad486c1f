/*
 * Forks one process for each station, lets them all post random documents to the same few
 * customers, and then compares the company's files with what the stations say they posted. Each
 * child opens its own Station and tallies in memory what every accepted line should add to each
 * customer total. Processes do not share that memory, so the child writes its tally to a report
 * file and exits. The parent waits for all children before it reads the reports, adds them up and
 * opens a station of its own to check the result.
 */
#include "posting/stations_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

#include "posting/posting_support.h"

namespace posting_test {

namespace {

// What one station posted to one customer: the fields it changes, in one order.
constexpr std::array<uint16_t, 8> TOTALS = {CU_BALANCE,   CU_MERCHANDISE,  CU_OTHER_CHARGES,     CU_DISCOUNTS,
                                            CU_RETURNED_1_2, CU_RETURNED_3_4, CU_SERVICE_THIS_YEAR, CU_SECONDARY_TOTAL};
using Sums = std::array<double, TOTALS.size()>;

// The sums are indexed by customer number, so slot 0 stays unused. The inner index follows the
// order of TOTALS: 0 is the balance, 1 the merchandise, and so on.
struct Posted {
    std::array<Sums, POSTING_CUSTOMERS + 1> sums{};
    int lines = 0;
};

// One document of random lines; what it adds to each total goes into `posted`.
int16_t post_document(Station& station, std::mt19937& random, Posted& posted) {
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const int32_t customer = pick(1, POSTING_CUSTOMERS);
    // One document in five, on average, is a returned check; the others are invoices. Both bounds
    // of pick are included.
    station.context.mode = pick(0, 4) == 0 ? MODE_RETURNED_CHECK : MODE_POST_INVOICES;
    const bool invoices = station.context.mode == MODE_POST_INVOICES;
    station.start_document(customer, "MULTI", pick(0, 1) ? "03.10.26" : "02.20.26");
    Sums& sums = posted.sums[customer];
    const int lines = pick(1, 5);
    for (int n = 0; n < lines; ++n) {
        InvoiceLine line;
        line.type = static_cast<uint8_t>(pick(1, 9));
        line.amount = pick(1, 50000) / 100.0;
        line.secondary = pick(0, 100);
        line.salesperson = 1;
        line.tax_code = static_cast<uint8_t>(pick(1, 3));
        line.class_number = static_cast<int16_t>(pick(1, 2));
        // A service charge may only be the first line of an invoice, where it also ends the
        // document. Drawn anywhere else, it becomes a merchandise line.
        if (line.type == LINE_SERVICE_CHARGE && (n > 0 || !invoices)) line.type = LINE_MERCHANDISE;
        // A discount needs a merchandise line just before it and may not exceed that line: after a
        // line of 20.00, a drawn discount of 35.00 becomes 20.00. Without such a line it is turned
        // into merchandise.
        if (line.type == LINE_DISCOUNT) {
            if (!is_merchandise_line(station.context.previous.type)) line.type = LINE_TAXABLE_MERCHANDISE;
            else line.amount = std::min(line.amount, station.context.previous.amount);
        }
        const int16_t result = station.post(line);
        if (result != 0) return result;
        ++posted.lines;
        const uint8_t t = line.type;
        const double amount = line.amount;
        const double secondary = invoices && t <= LINE_FREIGHT ? line.secondary : 0;
        // The tally is made only after the line was accepted. It works out the effect from the
        // line itself and not from the files, or a lost update would go unnoticed. A line of 20.00
        // with a discount of 5.00 adds 15.00 to the balance.
        sums[0] += t == LINE_DISCOUNT ? -amount : amount;
        if (invoices) {
            if (is_merchandise_line(t)) sums[1] += amount;
            if ((t >= LINE_TAXABLE_FREIGHT && t <= LINE_TAX) || t == LINE_SERVICE_CHARGE) sums[2] += amount;
            if (t == LINE_DISCOUNT) sums[3] += amount;
            if (t == LINE_SERVICE_CHARGE) sums[6] += amount;
            if (t != LINE_TAX) sums[7] += secondary;
        } else {
            // Returned checks lower the returned totals, so these sums run negative while the
            // balance goes up.
            if (t == LINE_TAXABLE_MERCHANDISE || t == LINE_MERCHANDISE) sums[4] -= amount;
            if (t == LINE_TAXABLE_MERCHANDISE_3 || t == LINE_MERCHANDISE_4) sums[5] -= amount;
        }
        if (t == LINE_SERVICE_CHARGE) break;  // a service-charge document has one line
    }
    return ar_flush_tax_slots(station.context);
}

[[noreturn]] void run_station(const StationsRun& run, int number) {
    Posted posted;
    {
        Station station(run.folders[static_cast<size_t>(number)]);
        // Each station has its own repeatable sequence, though how far it gets within the time
        // differs from run to run.
        std::mt19937 random(static_cast<unsigned>(1000 + number));
        const auto end = std::chrono::steady_clock::now() + run.time;
        // The limits are tested between documents only. A station at 1499 of 1500 lines can still
        // post a document of five and end at 1504.
        while (std::chrono::steady_clock::now() < end && posted.lines < run.most_lines)
            if (const int16_t result = post_document(station, random, posted); result != 0) {
                std::fprintf(stderr, "station %d: posting ended with %d\n", number, result);
                _exit(20);
            }
    }
    std::ofstream out(run.report_folder + "POSTED" + std::to_string(number));
    // Seventeen digits bring a double back from text unchanged.
    out.precision(17);
    out << posted.lines << "\n";
    for (int c = 1; c <= POSTING_CUSTOMERS; ++c) {
        out << c;
        for (double value : posted.sums[c]) out << " " << value;
        out << "\n";
    }
    out.close();  // _exit flushes nothing
    _exit(out ? 0 : 21);
}

}  // namespace

int expect_stations_post_exactly(const StationsRun& run, const std::string& check_folder) {
    const int stations = static_cast<int>(run.folders.size());
    std::vector<pid_t> children;
    for (int s = 0; s < stations; ++s) {
        const pid_t child = fork();
        EXPECT_GE(child, 0);
        if (child < 0) return 0;
        // run_station never returns, so a child cannot go on to fork stations itself.
        if (child == 0) run_station(run, s);
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "station exit " << WEXITSTATUS(status);
    }

    std::array<Sums, POSTING_CUSTOMERS + 1> expected{};
    int lines = 0;
    for (int s = 0; s < stations; ++s) {
        std::ifstream in(run.report_folder + "POSTED" + std::to_string(s));
        int station_lines = 0;
        if (!(in >> station_lines)) {
            ADD_FAILURE() << "station " << s << " wrote no report";
            return 0;
        }
        lines += station_lines;
        for (int c = 1; c <= POSTING_CUSTOMERS; ++c) {
            int customer = 0;
            in >> customer;
            EXPECT_EQ(customer, c);
            for (double& total : expected[c]) {
                double value = 0;
                in >> value;
                total += value;
            }
        }
    }
    {
        Station station(check_folder);
        double balances = 0;
        // The totals must equal the posted sums alone, so these customers have to start at zero.
        // Half a cent absorbs the rounding of many additions, yet is less than the smallest line
        // of 0.01, so a single lost line still fails.
        for (int c = 1; c <= POSTING_CUSTOMERS; ++c)
            for (size_t f = 0; f < TOTALS.size(); ++f)
                EXPECT_NEAR(station.number(CUSTOMER_FILE, c, TOTALS[f]), expected[c][f], 0.005)
                    << "customer " << c << " field " << TOTALS[f];
        for (int c = 1; c <= POSTING_CUSTOMERS; ++c) balances += station.number(CUSTOMER_FILE, c, CU_BALANCE);
        EXPECT_NEAR(station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL), balances, 0.005);
        // Every posted line has one transaction, which also requires that the file held none
        // before the run.
        EXPECT_EQ(station.records(ITEM_TRANSACTION_FILE).size(), static_cast<size_t>(lines));
    }
    return lines;
}

}  // namespace posting_test
