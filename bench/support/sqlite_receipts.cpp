#include "support/sqlite_receipts.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <type_traits>

namespace bench {
namespace {

void check(int result, sqlite3* db, const char* what) {
    if (result == SQLITE_OK || result == SQLITE_DONE || result == SQLITE_ROW) return;
    std::fprintf(stderr, "sqlite: %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(2);
}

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

// Binds the values in order and runs the statement; the first column of a row, else 0.
template <typename... Values>
int64_t run(sqlite3* db, sqlite3_stmt* statement, Values... values) {
    int index = 0;
    [[maybe_unused]] auto bind = [&](auto value) {  // unused by statements without values
        ++index;
        if constexpr (std::is_floating_point_v<decltype(value)>) sqlite3_bind_double(statement, index, value);
        else sqlite3_bind_int64(statement, index, static_cast<sqlite3_int64>(value));
    };
    (bind(values), ...);
    const int result = sqlite3_step(statement);
    check(result, db, sqlite3_sql(statement));
    const int64_t value = result == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_reset(statement);
    return value;
}

}  // namespace

SqliteReceipts::SqliteReceipts(const std::string& path, const char* journal_mode, bool create, int customers) {
    if (create)
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + suffix);
    check(sqlite3_open(path.c_str(), &db_), db_, "open");
    sqlite3_busy_timeout(db_, 60000);
    std::string pragmas = std::string("PRAGMA journal_mode=") + journal_mode + "; PRAGMA synchronous=OFF;";
    check(sqlite3_exec(db_, pragmas.c_str(), nullptr, nullptr, nullptr), db_, "pragmas");
    if (create) {
        check(sqlite3_exec(db_, SCHEMA, nullptr, nullptr, nullptr), db_, "schema");
        for (int c = 1; c <= customers; ++c) {
            char insert[256];
            std::snprintf(insert, sizeof insert, "INSERT INTO customer VALUES(%d, '%06d', 'Customer %d', '(555) %07d', 'TEST', 0, 0, 0, 0)", c,
                          c * 10, c, c);
            check(sqlite3_exec(db_, insert, nullptr, nullptr, nullptr), db_, "customer");
        }
    }
    for (size_t s = 0; s < sizeof SQL / sizeof SQL[0]; ++s)
        check(sqlite3_prepare_v2(db_, SQL[s], -1, &statements_[s], nullptr), db_, SQL[s]);
}

SqliteReceipts::~SqliteReceipts() {
    for (sqlite3_stmt* statement : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
}

void SqliteReceipts::apply(int64_t customer, int32_t date, double applied, double discount) {
    sqlite3_stmt* const* s = statements_;
    const double total = applied + discount;
    run(db_, s[BEGIN]);
    const int64_t tail = run(db_, s[CUSTOMER_LAST_ITEM], customer);
    run(db_, s[INSERT_ITEM], customer, tail, date, total == 0 ? 0.0 : 1 - applied / total);
    const int64_t item = sqlite3_last_insert_rowid(db_);
    if (tail != 0) run(db_, s[LINK_ITEM_NEXT], tail, item);
    run(db_, s[CUSTOMER_CHAIN], customer, item);
    run(db_, s[INSERT_TRANSACTION], item, int64_t{0}, applied, int64_t{6}, int64_t{0});
    const int64_t cash = sqlite3_last_insert_rowid(db_);
    run(db_, s[ITEM_AMOUNTS], item, cash, cash, total);
    run(db_, s[INSERT_JOURNAL], customer, date, applied, int64_t{6});
    if (discount != 0) {
        run(db_, s[INSERT_TRANSACTION], item, cash, discount, int64_t{5}, int64_t{8});
        const int64_t granted = sqlite3_last_insert_rowid(db_);
        run(db_, s[LINK_TRANSACTION_NEXT], cash, granted);
        run(db_, s[ITEM_AMOUNTS], item, cash, granted, 0.0);
        run(db_, s[INSERT_JOURNAL], customer, date, discount, int64_t{5});
    }
    run(db_, s[CUSTOMER_BALANCE], customer, total, date);
    run(db_, s[OPEN_ITEM_TOTAL], total);
    run(db_, s[COMMIT]);
}

}  // namespace bench
