// Checking a company's files: every data file's header against its records, every key index
// against the records in use, and for the receivables application its chains (customer to
// open items in date order, open item to transactions, customer to budgets, salesperson to
// detail codes, linked both ways) and its books (item balances against their transactions,
// customer balances against their items, the open-item total against the customers).
#pragma once

#include <string>
#include <vector>

namespace admin {

// What a check found: one line per problem, naming the file and record, and one line per part
// it could not check (a station held an index header for longer than the tool waits).
struct CompanyCheck {
    std::vector<std::string> problems;
    std::vector<std::string> not_checked;
    bool clean() const { return problems.empty() && not_checked.empty(); }
};
CompanyCheck check_installation(const std::string& folder);

// Both kinds of line of check_installation together; empty when all is sound and checked.
std::vector<std::string> check_company(const std::string& folder);

// The companies of an installation directory: (application, company code) of each
// dictionary file found there.
std::vector<std::pair<std::string, std::string>> companies_in(const std::string& folder);

}  // namespace admin
