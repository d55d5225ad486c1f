// The record work of applying a payment, done in SQLite for comparison: the credit item and
// its place at the end of the customer's chain, its cash transaction (and a discount
// transaction when there is a discount) with their links, the item's amounts, one journal
// record per transaction, the customer's balance and the open-item total; one transaction
// (BEGIN ... COMMIT) per application, prepared statements, synchronous=OFF.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace bench {

class SqliteReceipts {
public:
    // Creates the file afresh with `customers` customers, or (create false) opens it as a
    // further station. `journal_mode` is "OFF" or "WAL".
    SqliteReceipts(const std::string& path, const char* journal_mode, bool create, int customers);
    ~SqliteReceipts();
    SqliteReceipts(const SqliteReceipts&) = delete;
    SqliteReceipts& operator=(const SqliteReceipts&) = delete;

    void apply(int64_t customer, int32_t date, double applied, double discount);

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* statements_[12] = {};
};

}  // namespace bench
