/*
 * Starts posting stations as separate processes, outlives their deaths by SIGKILL and renders a
 * company's files as text, so that two sets of books can be compared as strings. Stations are
 * forked children of the test, and what is known of their end is the wait status. A run of kills
 * replaces each station as it dies, then creates the stop file and waits for those still running.
 */
#include "posting/kill_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/dos_file.h"
#include "posting/receipt_support.h"

namespace posting_test {

// The books as text: each customer's balance and chain of items with their transactions in
// chain order, the open-item total and the journal. Record numbers are left out: a step
// finished for a dead station adds its records after those of the station that came next.
std::string books(const std::string& folder, int32_t last_customer) {
    Station station(folder);
    std::ostringstream out;
    out.precision(2);
    out << std::fixed;
    for (int32_t customer = 1; customer <= last_customer; ++customer) {
        out << "customer " << customer << " balance " << station.number(CUSTOMER_FILE, customer, CU_BALANCE) << " other "
            << station.number(CUSTOMER_FILE, customer, CU_OTHER_CHARGES) << "\n";
        for (int32_t item : items_of(station, customer)) {
            out << "  item " << station.number(OPEN_ITEM_FILE, item, OI_KIND) << " '" << station.text(OPEN_ITEM_FILE, item, OI_REFERENCE)
                << "' " << station.number(OPEN_ITEM_FILE, item, OI_DATE) << " " << station.number(OPEN_ITEM_FILE, item, OI_AMOUNT) << " "
                << station.number(OPEN_ITEM_FILE, item, OI_BALANCE) << "\n";
            for (int32_t t : chain_of(station, item))
                out << "    " << station.number(ITEM_TRANSACTION_FILE, t, IT_AMOUNT) << " type "
                    << station.number(ITEM_TRANSACTION_FILE, t, IT_LINE_TYPE) << " class " << station.number(ITEM_TRANSACTION_FILE, t, IT_CLASS)
                    << " code " << station.number(ITEM_TRANSACTION_FILE, t, IT_CODE) << "\n";
        }
    }
    out << "total " << station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL) << "\n";
    // Counted over the files, not along the chains, so a record that hangs on no customer still
    // changes the text.
    out << "items " << station.records(OPEN_ITEM_FILE).size() << " transactions " << station.records(ITEM_TRANSACTION_FILE).size()
        << "\n";
    // Sorted by text, the lines no longer depend on record order; a multiset keeps equal lines, so
    // an entry journaled twice shows twice.
    std::multiset<std::string> journal;
    for (int32_t r : station.records(POSTING_JOURNAL_FILE)) {
        std::ostringstream line;
        line.precision(2);
        line << std::fixed << station.number(POSTING_JOURNAL_FILE, r, JR_CUSTOMER) << " '" << station.text(POSTING_JOURNAL_FILE, r, JR_REFERENCE)
             << "' " << station.number(POSTING_JOURNAL_FILE, r, JR_AMOUNT) << " kind " << station.number(POSTING_JOURNAL_FILE, r, JR_KIND)
             << " code " << station.number(POSTING_JOURNAL_FILE, r, JR_CODE) << " class " << station.number(POSTING_JOURNAL_FILE, r, JR_CLASS);
        journal.insert(line.str());
    }
    for (const std::string& line : journal) out << "journal " << line << "\n";
    return out.str();
}

int in_new_station(const std::function<int()>& work) {
    std::fflush(stdout);  // the station must not write out what the test has buffered
    const pid_t child = fork();
    if (child == 0) {
        dos::reset_handles();
        // _exit skips the exit handlers and stdio buffers copied from the test process.
        _exit(work());
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    // The raw wait status, not the exit code: work returning 2 gives 512 on Linux.
    return status;
}

// WIFEXITED must come first: a SIGKILL leaves status 9, whose exit code part reads 0.
bool exited_well(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Numbers are not reused: with 3 stations and 2 kills, start gets 0 to 4. The signal comes from
// elsewhere; deaths are only counted here.
int kill_stations_one_after_another(int stations, int kills, std::chrono::seconds most_time,
                                    const std::function<pid_t(int)>& start, const std::string& stop) {
    std::fflush(stdout);  // the stations must not write out what the test has buffered
    std::map<pid_t, int> running;
    int started = 0;
    for (; started < stations; ++started) running[start(started)] = started;
    int killed = 0;
    const auto end = std::chrono::steady_clock::now() + most_time;
    while (killed < kills && std::chrono::steady_clock::now() < end) {
        int status = 0;
        // Takes any child, so the caller may have no others running.
        const pid_t ended = waitpid(-1, &status, 0);
        if (!running.count(ended) || !(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
            ADD_FAILURE() << "a station ended by itself: " << status;
            break;
        }
        // Erased before the next start, which could be given the same pid.
        running.erase(ended);
        ++killed;
        running[start(started)] = started;
        ++started;
    }
    std::ofstream(stop).put('\n');
    for (const auto& [child, number] : running) {
        int status = 0;
        waitpid(child, &status, 0);
        // A signal is accepted too, as a station may be killed before it sees the stop file.
        EXPECT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) == 0) << "station " << number;
    }
    return killed;
}

}  // namespace posting_test
