// For the tests that kill stations in the middle of a posting step: the books as text, and a
// station of a process of its own.
#pragma once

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

}  // namespace posting_test
