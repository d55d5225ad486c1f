/*
 * Applies payments to customers' open items in SQLite, one write transaction per payment. The
 * constructor opens or creates the file and has the SQL table prepared into statements_, which
 * apply then runs in a fixed order and the destructor hands back with the connection. Items and
 * transactions are chained by row id, with 0 meaning no neighbour, so the steps depend on ids
 * produced by earlier inserts.
 */
#include "support/sqlite_receipts.h"

#include <cstdio>
#include <cstdlib>

#include "support/sqlite_database.h"

namespace bench {
namespace {

// Each value indexes both SQL and statements_, so the order must match the strings below, and the
// twelve entries fill the twelve slots of statements_.
enum Statement {
    BEGIN,
    COMMIT,
    INSERT_ITEM,
    CUSTOMER_LAST_ITEM,
    LINK_ITEM_NEXT,
    CUSTOMER_CHAIN,
    INSERT_TRANSACTION,
    LINK_TRANSACTION_NEXT,
    ITEM_AMOUNTS,
    INSERT_JOURNAL,
    CUSTOMER_BALANCE,
    OPEN_ITEM_TOTAL,
};

// BEGIN IMMEDIATE takes the write lock at once, so no other station can change the tail between
// reading it and linking the new item. ITEM_AMOUNTS adds ?4 to the stored figures and overwrites
// the transaction links.
const char* const SQL[] = {
    "BEGIN IMMEDIATE",
    "COMMIT",
    "INSERT INTO open_item(customer, previous, reference, date, discount_date, due_date, kind, discount_percent, amount, balance) "
    "VALUES(?1, ?2, ' PAYMENT', ?3, ?3, ?3, 5, ?4, 0, 0)",
    "SELECT last_item FROM customer WHERE id = ?1",
    "UPDATE open_item SET next = ?2 WHERE id = ?1",
    "UPDATE customer SET first_item = CASE first_item WHEN 0 THEN ?2 ELSE first_item END, last_item = ?2 WHERE id = ?1",
    "INSERT INTO item_transaction(open_item, previous, amount, class, type, code) VALUES(?1, ?2, ?3, ?4, ?5, 1)",
    "UPDATE item_transaction SET next = ?2 WHERE id = ?1",
    "UPDATE open_item SET first_transaction = ?2, last_transaction = ?3, amount = amount + ?4, balance = balance + ?4 WHERE id = ?1",
    "INSERT INTO journal(customer, reference, date, kind, code, amount, class, description) "
    "VALUES(?1, ' PAYMENT', ?2, 5, 1, ?3, ?4, 'Check 4711')",
    "UPDATE customer SET balance = balance - ?2, last_activity = ?3 WHERE id = ?1",
    "UPDATE totals SET open_items = open_items - ?1 WHERE id = 0",
};

// The totals row with id 0 has to be inserted here, because OPEN_ITEM_TOTAL is an UPDATE and would
// change nothing without it.
const char* const SCHEMA =
    "CREATE TABLE customer(id INTEGER PRIMARY KEY, number TEXT, name TEXT, telephone TEXT, category TEXT, "
    "balance REAL, last_activity INTEGER, first_item INTEGER, last_item INTEGER);"
    "CREATE INDEX customer_number ON customer(number);"
    "CREATE INDEX customer_name ON customer(name);"
    "CREATE INDEX customer_telephone ON customer(telephone);"
    "CREATE INDEX customer_category ON customer(category, number);"
    "CREATE TABLE open_item(id INTEGER PRIMARY KEY, customer INTEGER, next INTEGER DEFAULT 0, previous INTEGER DEFAULT 0, "
    "reference TEXT, date INTEGER, discount_date INTEGER, due_date INTEGER, kind INTEGER, discount_percent REAL, "
    "amount REAL, balance REAL, first_transaction INTEGER DEFAULT 0, last_transaction INTEGER DEFAULT 0);"
    "CREATE TABLE item_transaction(id INTEGER PRIMARY KEY, open_item INTEGER, next INTEGER DEFAULT 0, "
    "previous INTEGER DEFAULT 0, amount REAL, class INTEGER, type INTEGER, code INTEGER);"
    "CREATE TABLE journal(id INTEGER PRIMARY KEY, customer INTEGER, reference TEXT, date INTEGER, kind INTEGER, "
    "code INTEGER, amount REAL, class INTEGER, description TEXT);"
    "CREATE INDEX journal_kind ON journal(kind, date);"
    "CREATE TABLE totals(id INTEGER PRIMARY KEY, open_items REAL);"
    "INSERT INTO totals VALUES(0, 0);";


}  // namespace

SqliteReceipts::SqliteReceipts(const std::string& path, const char* journal_mode, bool create, int customers) {
    db_ = sqlite_open(path, create);
    sqlite3_busy_timeout(db_, 60000);
    std::string pragmas = std::string("PRAGMA journal_mode=") + journal_mode + "; PRAGMA synchronous=OFF;";
    sqlite_check(sqlite3_exec(db_, pragmas.c_str(), nullptr, nullptr, nullptr), db_, "pragmas");
    if (create) {
        sqlite_check(sqlite3_exec(db_, SCHEMA, nullptr, nullptr, nullptr), db_, "schema");
        for (int c = 1; c <= customers; ++c) {
            char insert[256];
            // Values go by column position: customer 12 gets number '000120' and telephone '(555)
            // 0000012'. The last two zeros are the empty item chain that apply tests for.
            std::snprintf(insert, sizeof insert, "INSERT INTO customer VALUES(%d, '%06d', 'Customer %d', '(555) %07d', 'TEST', 0, 0, 0, 0)", c,
                          c * 10, c, c);
            sqlite_check(sqlite3_exec(db_, insert, nullptr, nullptr, nullptr), db_, "customer");
        }
    }
    // Comes after the schema, since SQLite cannot prepare a statement on a table that does not
    // exist.
    sqlite_prepare_all(db_, SQL, sizeof SQL / sizeof SQL[0], statements_);
}

SqliteReceipts::~SqliteReceipts() {
    sqlite_close(db_, statements_, sizeof statements_ / sizeof statements_[0]);
}

// With applied 98 and discount 2, the item receives 100 and a discount_percent of about 0.02 (a
// fraction), while the customer's balance and the open-item total each fall by 100.
void SqliteReceipts::apply(int64_t customer, int32_t date, double applied, double discount) {
    sqlite3_stmt* const* s = statements_;
    const double total = applied + discount;
    sqlite_run(db_, s[BEGIN]);
    const int64_t tail = sqlite_run(db_, s[CUSTOMER_LAST_ITEM], customer);
    sqlite_run(db_, s[INSERT_ITEM], customer, tail, date, total == 0 ? 0.0 : 1 - applied / total);
    // Read before the next insert, which would replace the connection's last row id.
    const int64_t item = sqlite3_last_insert_rowid(db_);
    if (tail != 0) sqlite_run(db_, s[LINK_ITEM_NEXT], tail, item);
    sqlite_run(db_, s[CUSTOMER_CHAIN], customer, item);
    sqlite_run(db_, s[INSERT_TRANSACTION], item, int64_t{0}, applied, int64_t{6}, int64_t{0});
    const int64_t cash = sqlite3_last_insert_rowid(db_);
    // Adds the whole total, discount included, to the item that was inserted with zero amounts;
    // cash is both first and last transaction so far.
    sqlite_run(db_, s[ITEM_AMOUNTS], item, cash, cash, total);
    sqlite_run(db_, s[INSERT_JOURNAL], customer, date, applied, int64_t{6});
    if (discount != 0) {
        sqlite_run(db_, s[INSERT_TRANSACTION], item, cash, discount, int64_t{5}, int64_t{8});
        const int64_t granted = sqlite3_last_insert_rowid(db_);
        sqlite_run(db_, s[LINK_TRANSACTION_NEXT], cash, granted);
        // Moves only the last link to the discount transaction; the amount is 0.0 because total
        // already contained the discount.
        sqlite_run(db_, s[ITEM_AMOUNTS], item, cash, granted, 0.0);
        sqlite_run(db_, s[INSERT_JOURNAL], customer, date, discount, int64_t{5});
    }
    sqlite_run(db_, s[CUSTOMER_BALANCE], customer, total, date);
    sqlite_run(db_, s[OPEN_ITEM_TOTAL], total);
    sqlite_run(db_, s[COMMIT]);
}

}  // namespace bench
