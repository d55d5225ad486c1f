// For the tests that kill stations in the middle of a posting step: the books as text, and a
// station of a process of its own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace posting_test {

// Customers 1 to `last_customer` with their balances and chains of items and transactions,
// the open-item total, the counts of items and transactions and the journal.
std::string books(const std::string& folder, int32_t last_customer);
// Runs `work` as a station of its own process, which has not posted nor locked before; the
// process's wait status.
int in_new_station(const std::function<int()>& work);
bool exited_well(int status);

// Keeps `stations` stations at work, each the process `start(number)` forks (numbered on from
// 0), and starts a new one in the place of each that is killed, until `kills` kills or
// `most_time`; then makes the file `stop`, which tells the stations to end, and waits for
// them. A station that ends by itself fails the test. The kills made.
int kill_stations_one_after_another(int stations, int kills, std::chrono::seconds most_time,
                                    const std::function<pid_t(int)>& start, const std::string& stop);

}  // namespace posting_test
