// Mending a company's files where a check finds damage that no station's recovery can know of
// (from before, or from outside): each file's header counts from its records in use, the
// chains of customers and open items from their members' owner fields (repair_chains.h), each
// open item's balance from its transactions, each customer's balance from its open items, and
// the open-item total from the customers' balances. Before any change is made, every change is
// written to TMARREPR.LOG in the installation with the value it replaces, and every record to be
// changed to TMARREPR.DMP as tmar-admin dump prints it; each change is returned as a line.
#pragma once

#include <string>
#include <vector>

namespace admin {

// Refused (SourceError) while any station is signed on: a station's own step may be in flight.
std::vector<std::string> repair_installation(const std::string& folder);

}  // namespace admin
