// The record work of posting invoice lines, done in SQLite for comparison: the same records
// added and changed as our posting adds and changes them (the open item, its chain links, one
// transaction and its link, the item's amounts, the customer's totals, the open-item total, a
// journal record; tax lines journalled per document), one statement each, prepared, with the
// best settings of sqlite_settings.h; outside any transaction, or one transaction per posted
// line or per document, as a program written for SQLite would post.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace bench {

enum class Transactions { NONE, PER_LINE, PER_DOCUMENT };

class SqlitePosting {
public:
    // Creates the file afresh with `customers` customers, or (create false) opens it as a
    // further station. `journal_mode` is "OFF" or "WAL".
    SqlitePosting(const std::string& path, const char* journal_mode, bool create, int customers,
                  Transactions transactions = Transactions::NONE);
    ~SqlitePosting();
    SqlitePosting(const SqlitePosting&) = delete;
    SqlitePosting& operator=(const SqlitePosting&) = delete;

    void start_document(int64_t customer, int32_t date);
    // type 1-8 as invoice entry keys them; tax lines are summed until end_document.
    void post_line(int type, double amount, double secondary);
    void end_document();

private:
    void begin();
    void commit();

    sqlite3* db_ = nullptr;
    Transactions transactions_ = Transactions::NONE;
    sqlite3_stmt* statements_[14] = {};
    int64_t customer_ = 0;
    int32_t date_ = 0;
    int64_t item_ = 0;
    int64_t last_transaction_ = 0;
    double tax_ = 0;
    bool has_tax_ = false;
};

}  // namespace bench
