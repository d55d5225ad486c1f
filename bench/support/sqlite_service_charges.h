// The record work of a service-charge run, done in SQLite for comparison: the same customers
// and items, the customers stepped through in number order (one search for the next number
// each), each customer's items read along its chain and netted as our run nets them, a
// register line written to a file, and each charge posted as ours is (the item linked after
// the last not dated later, its transaction, the journal record, the open-item total and the
// customer's four totals), one statement each, prepared, outside any transaction, with
// synchronous=OFF. The netting itself is done in memory: SQLite has no work file to match ours.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace bench {

struct SqliteItem {
    const char* reference;
    int kind;
    double amount;
    int32_t days_before_cutoff;  // of its date; due 30 days later
};

class SqliteServiceCharges {
public:
    // Creates the file afresh with `customers` customers, each with the items given.
    SqliteServiceCharges(const std::string& path, const char* journal_mode, int customers, const SqliteItem* items,
                         int item_count, int32_t cutoff);
    ~SqliteServiceCharges();
    SqliteServiceCharges(const SqliteServiceCharges&) = delete;
    SqliteServiceCharges& operator=(const SqliteServiceCharges&) = delete;

    // The run over every customer, its register to `register_path`; the charges posted.
    double run(const std::string& register_path);

private:
    void step(sqlite3_stmt* statement);
    sqlite3* db_ = nullptr;
    sqlite3_stmt* statements_[12] = {};
    int32_t cutoff_ = 0;
};

}  // namespace bench
