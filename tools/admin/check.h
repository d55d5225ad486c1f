// Checking a company's files: every data file's header against its records, every key index
// against the records in use, and for the receivables application its chains (customer to
// open items in date order, open item to transactions, customer to budgets, salesperson to
// detail codes, linked both ways) and its books (item balances against their transactions,
// customer balances against their items, the open-item total against the customers).
#pragma once

#include <string>
#include <vector>

namespace admin {

// One line per problem, naming the file and record; empty when all is sound.
std::vector<std::string> check_company(const std::string& folder);

// The companies of an installation directory: (application, company code) of each
// dictionary file found there.
std::vector<std::pair<std::string, std::string>> companies_in(const std::string& folder);

}  // namespace admin
