// Stations killed in the middle of an invoice line, and what the others make of it: the line is
// finished as if the station had lived (its writes were in the recovery log before it made
// them), so that afterwards `check` finds nothing, every customer's balance is the sum of the
// lines the stations began, and every line has its transaction and its journal record.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "admin/repair.h"
#include "data/step_log.h"
#include "platform/dos_file.h"
#include "platform/fault_point.h"
#include "posting/kill_support.h"
#include "posting/posting_support.h"
#include "receivables/invoice_step.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
using posting_test::PostingCompany;
using posting_test::Station;

constexpr int CUSTOMERS = 3;

InvoiceLine merchandise(double amount, uint8_t type = LINE_MERCHANDISE) {
    InvoiceLine line;
    line.type = type;
    line.amount = amount;
    line.salesperson = 1;
    return line;
}

// Each line a station begins is noted before it is posted, and once posted noted again, by
// writes the kernel holds at once (a kill cannot lose them): "B customer amount", "C ...".
void note_line(int log, char what, int32_t customer, double amount) {
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%c %d %.2f\n", what, customer, amount);
    if (::write(log, text, static_cast<size_t>(length)) != length) _exit(30);
}

void note_begun(int log, int32_t customer, double amount) { note_line(log, 'B', customer, amount); }

struct Begun {
    std::map<int32_t, double> balances;
    size_t lines = 0;
};

// Every line the stations noted in their logs, in the order noted: what, customer, amount.
template <typename Noted>
void for_each_noted_line(const std::vector<std::string>& logs, Noted noted) {
    for (const std::string& path : logs) {
        std::ifstream in(path);
        char what = 0;
        int32_t customer = 0;
        double amount = 0;
        while (in >> what >> customer >> amount) noted(what, customer, amount);
    }
}

Begun read_begun(const std::vector<std::string>& logs) {
    Begun begun;
    for_each_noted_line(logs, [&](char, int32_t customer, double amount) {
        begun.balances[customer] += amount;
        ++begun.lines;
    });
    return begun;
}

// What every begun line must have left once the dead stations' lines are finished.
void expect_books_whole(const PostingCompany& company, const Begun& begun, const std::string& when) {
    {
        Station station(company.folder());
        ar_register_step_finishers();
        ut_step_recover(station.handle(CUSTOMER_FILE));
        EXPECT_EQ(ut_step_unfinished(station.handle(CUSTOMER_FILE)), 0) << when;
        double total = 0;
        for (int32_t customer = 1; customer <= CUSTOMERS; ++customer) {
            const double balance = station.number(CUSTOMER_FILE, customer, CU_BALANCE);
            EXPECT_NEAR(balance, begun.balances.count(customer) ? begun.balances.at(customer) : 0, 0.005)
                << when << ": customer " << customer;
            total += balance;
        }
        EXPECT_NEAR(station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL), total, 0.005) << when;
        EXPECT_EQ(station.records(ITEM_TRANSACTION_FILE).size(), begun.lines) << when;
        EXPECT_EQ(station.records(POSTING_JOURNAL_FILE).size(), begun.lines) << when;
    }
    EXPECT_EQ(company.check(), std::vector<std::string>{}) << when;
}

// A two-line document posted by a station killed before its `write`th write from the start of
// line `killed_line` (1 or 2). True when the kill came.
bool post_killed_at(const std::string& folder, const std::string& log_path, int killed_line, int write) {
    const pid_t child = fork();
    if (child == 0) {
        dos::reset_handles();
        const int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        {
            Station station(folder);
            station.start_document(2, "KILL", "02.05.26");
            for (int line = 1; line <= 2; ++line) {
                if (line == killed_line) dos::kill_before_write(write);
                note_begun(log, 2, 10.0 * line);
                if (station.post(merchandise(10.0 * line)) != 0) _exit(2);
            }
        }
        _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) ? WEXITSTATUS(status) == 0 : WTERMSIG(status) == SIGKILL);
    return WIFSIGNALED(status);
}

TEST(RecoveryKill, ALineKilledBetweenAnyTwoWritesIsFinishedByTheNextStation) {
    PostingCompany company;
    const tmar_test::FolderCopy start(company.folder());
    const std::string log = (fs::path(start.path()).parent_path() / "begun").string();
    for (int killed_line : {1, 2}) {
        int kills = 0;
        for (int write = 1;; ++write) {
            start.put_back();
            fs::remove(log);
            const bool killed = post_killed_at(company.folder(), log, killed_line, write);
            // Another station posts to the same customer first: whatever of the dead line it
            // meets under a lock is finished before it goes on.
            {
                Station station(company.folder());
                station.start_document(2, "NEXT", "02.06.26");
                const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
                note_begun(fd, 2, 5);
                ::close(fd);
                ASSERT_EQ(station.post(merchandise(5)), 0);
            }
            const std::string when = "line " + std::to_string(killed_line) + " killed before write " + std::to_string(write);
            expect_books_whole(company, read_begun({log}), when);
            if (!killed) break;
            ++kills;
        }
        // A line's writes: its records, their headers, the chains, the customer, the total.
        EXPECT_GE(kills, killed_line == 1 ? 10 : 6);
    }
}

// The lines on file once the dead stations' steps are finished (see the test below).
void expect_files_hold_the_lines(const PostingCompany& company, const std::map<long, int32_t>& begun_lines,
                                 const std::map<long, bool>& confirmed_lines, int kills, const std::string& when) {
    std::map<long, int32_t> begun = begun_lines;
    std::map<long, bool> confirmed = confirmed_lines;
    Station station(company.folder());
    ar_register_step_finishers();
    ut_step_recover(station.handle(CUSTOMER_FILE));
    EXPECT_EQ(ut_step_unfinished(station.handle(CUSTOMER_FILE)), 0) << when;
    std::map<long, int> on_file;
    std::map<int32_t, double> balances;
    for (int32_t transaction : station.records(ITEM_TRANSACTION_FILE)) {
        const long cents = std::lround(station.number(ITEM_TRANSACTION_FILE, transaction, IT_AMOUNT) * 100);
        ++on_file[cents];
        EXPECT_TRUE(begun.count(cents)) << when << ": a line nobody began, " << cents;
        if (begun.count(cents)) balances[begun[cents]] += cents / 100.0;
    }
    int finished_for_the_dead = 0;
    for (const auto& [cents, customer] : begun) {
        EXPECT_LE(on_file[cents], 1) << when << ": line " << cents << " posted twice";
        if (confirmed[cents]) {
            EXPECT_EQ(on_file[cents], 1) << when << ": confirmed line " << cents << " lost";
        }
        if (!confirmed[cents] && on_file[cents] == 1) ++finished_for_the_dead;
    }
    double total = 0;
    for (int32_t customer = 1; customer <= CUSTOMERS; ++customer) {
        const double balance = station.number(CUSTOMER_FILE, customer, CU_BALANCE);
        EXPECT_NEAR(balance, balances[customer], 0.005) << when << ": customer " << customer;
        total += balance;
    }
    EXPECT_NEAR(station.number(OPEN_ITEM_FILE, 0, OH_OPEN_ITEM_TOTAL), total, 0.005) << when;
    EXPECT_EQ(station.records(POSTING_JOURNAL_FILE).size(), station.records(ITEM_TRANSACTION_FILE).size()) << when;
    // Most kills fall inside a line's writes, whose step is then finished.
    EXPECT_GE(finished_for_the_dead, kills / 2) << when;
}

// Kills a station in its document's second line at the first write after which check finds
// the line half posted (a problem that names `problem`).
void kill_until_half_posted(const PostingCompany& company, const std::string& log, const std::string& problem = "") {
    const tmar_test::FolderCopy start(company.folder());
    for (int write = 1;; ++write) {
        ASSERT_LT(write, 40) << "no kill left the line half posted";
        start.put_back();
        ASSERT_TRUE(post_killed_at(company.folder(), log, 2, write));
        for (const std::string& found : company.check())
            if (found.find(problem) != std::string::npos) return;
    }
}

// The administrator finishes a dead station's line when no other station comes to post.
TEST(RecoveryKill, TmarAdminRecoverFinishesALineThatNoStationCameBackTo) {
    PostingCompany company;
    const std::string log = company.file("BEGUN");
    kill_until_half_posted(company, log);
    const std::string tool = std::string(TMAR_BINARY_DIR) + "/tools/tmar-admin recover " + company.folder() + " 2>&1";
    std::string output;
    FILE* run = ::popen(tool.c_str(), "r");
    ASSERT_NE(run, nullptr);
    for (int c; (c = std::fgetc(run)) != EOF;) output += static_cast<char>(c);
    EXPECT_EQ(WEXITSTATUS(::pclose(run)), 0) << output;
    EXPECT_EQ(output, "TMAR01: 1 posting step(s) of stations that ended in them finished, 0 left\n");
    expect_books_whole(company, read_begun({log}), "after tmar-admin recover");
}

// Repair finishes the dead station's step before it mends totals from the records, which would
// otherwise count the step's rest twice once a station finished it.
TEST(RecoveryKill, RepairFinishesALineLeftInFlightBeforeItMendsTheTotals) {
    PostingCompany company;
    const std::string log = company.file("BEGUN");
    // The item counts the line and the customer does not yet: repair would set the customer's
    // balance from the item, and the line's rest would then count it again.
    kill_until_half_posted(company, log, "balance");
    admin::repair_installation(company.folder());
    expect_books_whole(company, read_begun({log}), "after repair");
}

// Stations post at once while one after another is killed at a random write; a new station
// takes the place of each. Every line carries an amount of its own, so that the transactions
// on file name the lines they are. A line confirmed to its station must be on file; a line
// begun and not confirmed is on file once its step began (it is then finished for the dead
// station), never twice, and never half.
TEST(RecoveryKill, StationsKilledAtRandomWhilePostingLeaveNothingHalfPosted) {
    constexpr int STATIONS = 4;
    constexpr int KILLS = 150;
    constexpr auto MOST_TIME = std::chrono::seconds(40);
    PostingCompany company(posting_test::standard_customers(),
                           {{OPEN_ITEM_FILE, 4000}, {ITEM_TRANSACTION_FILE, 6000}, {POSTING_JOURNAL_FILE, 6000}});
    const std::string stop = company.file("STOP");
    std::vector<std::string> logs;
    auto start_station = [&](int number) {
        logs.push_back(company.file("LINES" + std::to_string(number)));
        const std::string log_path = logs.back();
        const pid_t child = fork();
        if (child != 0) return child;
        dos::reset_handles();
        const int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        std::mt19937 random(static_cast<unsigned>(number * 7919 + 17));
        auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        Station station(company.folder());
        dos::kill_before_write(pick(1, 80));
        for (int sequence = 1; !fs::exists(stop);) {
            const int32_t customer = pick(1, CUSTOMERS);
            station.start_document(customer, "RAND", pick(0, 1) ? "03.10.26" : "02.20.26");
            for (int n = pick(1, 3); n > 0; --n, ++sequence) {
                const double amount = (number * 10000 + sequence) / 100.0;
                note_line(log, 'B', customer, amount);
                const auto type = static_cast<uint8_t>(pick(LINE_TAXABLE_MERCHANDISE, LINE_MERCHANDISE_4));
                if (station.post(merchandise(amount, type)) != 0) _exit(2);
                note_line(log, 'C', customer, amount);
            }
        }
        _exit(0);
    };
    const int kills = posting_test::kill_stations_one_after_another(STATIONS, KILLS, MOST_TIME, start_station, stop);
    EXPECT_GE(kills, KILLS / 2);

    // What the stations say: every line begun (its amount names it) and whether confirmed.
    std::map<long, int32_t> begun;  // amount in cents -> customer
    std::map<long, bool> confirmed;
    for_each_noted_line(logs, [&](char what, int32_t customer, double amount) {
        const long cents = std::lround(amount * 100);
        begun[cents] = customer;
        confirmed[cents] = confirmed[cents] || what == 'C';
    });
    const std::string when = std::to_string(kills) + " kills";
    expect_files_hold_the_lines(company, begun, confirmed, kills, when);
    EXPECT_EQ(company.check(), std::vector<std::string>{}) << when;
}



}  // namespace
