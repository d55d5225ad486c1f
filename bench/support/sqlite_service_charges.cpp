/*
 * Fills a database with customers that all have the same open items, then charges each customer a
 * percentage of what is past due. The constructor builds the file and prepares the statements; run
 * reads each item chain into memory, has past_due net it, writes a register line and posts the
 * charge as a new item. Posting changes the chains and totals that run reads, so a second run on
 * the same object starts from what the first one left.
 */
#include "support/sqlite_service_charges.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/number.h"
#include "support/sqlite_database.h"

namespace bench {
namespace {

// The order must match the SQL strings, and STATEMENT_COUNT, which sizes that array, must not
// exceed the twelve slots of statements_.
enum Statement {
    NEXT_CUSTOMER,
    READ_CUSTOMER,
    READ_ITEM,
    INSERT_ITEM,
    LINK_NEXT,
    CUSTOMER_CHAIN,
    INSERT_TRANSACTION,
    ITEM_TRANSACTIONS,
    INSERT_JOURNAL,
    OPEN_ITEM_TOTAL,
    CUSTOMER_TOTALS,
    STATEMENT_COUNT,
};

// NEXT_CUSTOMER compares with a strict greater-than, so passing the last number found moves on by
// one customer and ends with no row. The columns of the SELECTs are fetched by position in run, so
// reordering them means changing the column indexes there too.
const char* const SQL[STATEMENT_COUNT] = {
    "SELECT id, number FROM customer WHERE number > ?1 ORDER BY number LIMIT 1",
    "SELECT name, category, first_item, last_item, percent FROM customer WHERE id = ?1",
    "SELECT next, previous, kind, balance, due_date, reference, date FROM open_item WHERE id = ?1",
    "INSERT INTO open_item(customer, next, previous, reference, date, due_date, kind, amount, balance) "
    "VALUES(?1, ?2, ?3, ' SVC.CHG', ?4, ?4, 2, ?5, ?5)",
    "UPDATE open_item SET next = ?2 WHERE id = ?1",
    "UPDATE customer SET first_item = ?2, last_item = ?3 WHERE id = ?1",
    "INSERT INTO item_transaction(open_item, amount, class, type, secondary) VALUES(?1, ?2, 7, 2, ?2)",
    "UPDATE open_item SET first_transaction = ?2, last_transaction = ?2 WHERE id = ?1",
    "INSERT INTO journal(customer, reference, date, discount_date, due_date, kind, code, amount, class, type) "
    "VALUES(?1, ' SVC.CHG', ?2, ?2, ?2, 2, 2, ?3, 7, 2)",
    "UPDATE totals SET open_items = open_items + ?1 WHERE id = 0",
    "UPDATE customer SET balance = balance + ?2, other = other + ?2, other_2 = other_2 + ?2, "
    "this_year = this_year + ?2 WHERE id = ?1",
};

// The index on number lets each search for the next customer go straight to its row instead of
// scanning and sorting the table. The totals row must exist because run only updates it.
const char* const SCHEMA =
    "CREATE TABLE customer(id INTEGER PRIMARY KEY, number TEXT, name TEXT, category TEXT, percent REAL, "
    "balance REAL, other REAL DEFAULT 0, other_2 REAL DEFAULT 0, this_year REAL DEFAULT 0, first_item INTEGER, "
    "last_item INTEGER);"
    "CREATE INDEX customer_number ON customer(number);"
    "CREATE INDEX customer_name ON customer(name);"
    "CREATE INDEX customer_category ON customer(category, number);"
    "CREATE TABLE open_item(id INTEGER PRIMARY KEY, customer INTEGER, next INTEGER DEFAULT 0, previous INTEGER DEFAULT 0, "
    "reference TEXT, date INTEGER, due_date INTEGER, kind INTEGER, amount REAL, balance REAL, "
    "first_transaction INTEGER DEFAULT 0, last_transaction INTEGER DEFAULT 0);"
    "CREATE TABLE item_transaction(id INTEGER PRIMARY KEY, open_item INTEGER, next INTEGER DEFAULT 0, "
    "previous INTEGER DEFAULT 0, amount REAL, class INTEGER, type INTEGER, secondary REAL);"
    "CREATE TABLE journal(id INTEGER PRIMARY KEY, customer INTEGER, reference TEXT, date INTEGER, discount_date INTEGER, "
    "due_date INTEGER, kind INTEGER, code INTEGER, amount REAL, class INTEGER, type INTEGER);"
    "CREATE INDEX journal_kind ON journal(kind, date);"
    "CREATE TABLE totals(id INTEGER PRIMARY KEY, open_items REAL);"
    "INSERT INTO totals VALUES(0, 0);";

// Rounded as our run rounds: on the decimal text of the value.
double rounded(double value) {
    ut_num_round(&value, 2, NUM_ROUND_NEAREST);
    return value;
}

// One open item while it is being netted: amount starts as the stored balance and is used up by
// past_due, without being written back. Kinds 3, 4 and 5 do not get here from run, which skips the
// first two and adds kind 5 to the pool.
struct Netted {
    double amount;
    int32_t due;
    int kind;
    std::string reference;
};

// The netting of our run: payments on invoice and overpaid invoices against the debits of
// their reference, then the pool (payments on account and what is left) against the oldest
// debits; the past due is what is left of items due before the cutoff.
double past_due(std::vector<Netted>& items, double pool, int32_t cutoff) {
    // Kinds up to 2 and kind 7 are owed by the customer; the others count as credits or are left
    // out.
    auto debit = [](int kind) { return kind <= 2 || kind == 7; };
    // For example, an invoice of kind 1 for 100, a kind 6 payment of 40 with the same reference
    // and a pool of 25: this loop brings the invoice to 60, the next one to 35, and 35 is past due
    // if its due date is before the cutoff.
    for (Netted& x : items) {
        const bool overpaid = (x.kind == 0 || x.kind == 1) && x.amount < 0;
        if (x.kind != 6 && !overpaid) continue;
        // A kind 6 credit is stored as a positive amount, an overpaid invoice as a negative one,
        // hence the change of sign.
        double credit = overpaid ? -x.amount : x.amount;
        for (Netted& y : items) {
            if (credit <= 0) break;
            // This also keeps x from being set against itself: a kind 6 item is not a debit, and
            // an overpaid one is below zero.
            if (y.amount <= 0 || y.reference != x.reference || !debit(y.kind)) continue;
            const double taken = std::min(y.amount, credit);
            y.amount -= taken;
            credit -= taken;
        }
        // Kind 0 keeps its unused credit on the item instead of giving it to the pool. At -50
        // against a matching debit of 30 it ends at -20, where kind 1 would end at 0 and add 20 to
        // the pool.
        if (credit > 0 && x.kind != 0) {
            pool += credit;
            credit = 0;
        }
        x.amount = x.kind == 0 ? -credit : 0;
    }
    // Items are in chain order, so the pool is spent from the head of the chain on. Whatever
    // remains after the last debit is dropped and does not reduce the past due.
    for (Netted& y : items) {
        if (pool <= 0) break;
        if (!debit(y.kind) || y.amount <= 0) continue;
        const double taken = std::min(y.amount, pool);
        y.amount -= taken;
        pool -= taken;
    }
    double due = 0;
    // An item due on the cutoff itself is not past due. Rounding after each addition keeps binary
    // fractions from building up, and kind 6 items stand at zero by now, so they take nothing off.
    for (const Netted& x : items)
        if (x.due < cutoff && (debit(x.kind) || x.kind > 4)) due = rounded(due + (debit(x.kind) ? x.amount : -x.amount));
    return due;
}

}  // namespace

// Item ids run on without gaps: with 3 items each, the first customer owns 1 to 3 and the second 4
// to 6, which is how the links can be computed before the rows exist. item_count must be at least
// 1, since first and last are stored without a test for an empty chain.
SqliteServiceCharges::SqliteServiceCharges(const std::string& path, const char* journal_mode, int customers,
                                           const SqliteItem* items, int item_count, int32_t cutoff)
    : cutoff_(cutoff) {
    db_ = sqlite_open(path, true);
    const std::string pragmas = std::string("PRAGMA synchronous=OFF; PRAGMA journal_mode=") + journal_mode + ";";
    sqlite_check(sqlite3_exec(db_, pragmas.c_str(), nullptr, nullptr, nullptr), db_, "pragmas");
    sqlite_check(sqlite3_exec(db_, SCHEMA, nullptr, nullptr, nullptr), db_, "schema");
    sqlite_prepare_all(db_, SQL, STATEMENT_COUNT, statements_);

    // The company is filled in one transaction: only the run is timed.
    sqlite_check(sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr), db_, "begin");
    sqlite3_stmt* customer = nullptr;
    sqlite3_stmt* item = nullptr;
    sqlite_check(sqlite3_prepare_v2(db_,
                                    "INSERT INTO customer(id, number, name, category, percent, balance, first_item, "
                                    "last_item) VALUES(?1, ?2, ?3, ?4, 1.5, 0, ?5, ?6)",
                                    -1, &customer, nullptr),
                 db_, "customer");
    sqlite_check(sqlite3_prepare_v2(db_,
                                    "INSERT INTO open_item(id, customer, next, previous, reference, date, due_date, kind, "
                                    "amount, balance) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)",
                                    -1, &item, nullptr),
                 db_, "item");
    int64_t next_item = 1;
    for (int c = 0; c < customers; ++c) {
        char number[16], name[40];
        std::snprintf(number, sizeof number, "B%05d", c);
        // The multiplication scatters the names so that name order differs from number order: with
        // 1000 customers, the second one (c = 1) is named 000919. The product fits an int up to c
        // = 271181.
        std::snprintf(name, sizeof name, "Bench Customer %06d", (c * 7919) % customers);
        const int64_t first = next_item;
        const int64_t last = next_item + item_count - 1;
        sqlite3_bind_int64(customer, 1, c + 1);
        // number and name are buffers local to this pass of the loop, so SQLite must take its own
        // copy; the literals and the caller's references outlive the inserts and need none.
        sqlite3_bind_text(customer, 2, number, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(customer, 3, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(customer, 4, c % 2 == 0 ? "RETAIL" : "CONTRACT", -1, SQLITE_STATIC);
        sqlite3_bind_int64(customer, 5, first);
        sqlite3_bind_int64(customer, 6, last);
        step(customer);
        for (int i = 0; i < item_count; ++i, ++next_item) {
            // With a cutoff of 1000, an item 45 days before it is dated 955 and due 985, so past
            // due; one 30 days before it is due on 1000 and is not.
            const int32_t date = cutoff - items[i].days_before_cutoff;
            sqlite3_bind_int64(item, 1, next_item);
            sqlite3_bind_int64(item, 2, c + 1);
            // Neighbours are the adjacent ids, with 0 closing the chain at either end.
            sqlite3_bind_int64(item, 3, next_item == last ? 0 : next_item + 1);
            sqlite3_bind_int64(item, 4, next_item == first ? 0 : next_item - 1);
            sqlite3_bind_text(item, 5, items[i].reference, -1, SQLITE_STATIC);
            sqlite3_bind_int(item, 6, date);
            sqlite3_bind_int(item, 7, date + 30);
            sqlite3_bind_int(item, 8, items[i].kind);
            sqlite3_bind_double(item, 9, items[i].amount);
            step(item);
        }
    }
    // These two are not in statements_, so the destructor would not release them, and an
    // unfinalized statement keeps sqlite3_close from closing the connection.
    sqlite3_finalize(customer);
    sqlite3_finalize(item);
    sqlite_check(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr), db_, "commit");
}

SqliteServiceCharges::~SqliteServiceCharges() {
    sqlite_close(db_, statements_, sizeof statements_ / sizeof statements_[0]);
}

// Runs a statement whose parameters are already bound and whose result rows, if it has some, are
// not wanted. The reset is needed before the next bind, which SQLite refuses on a statement still
// in progress; bound values survive it.
void SqliteServiceCharges::step(sqlite3_stmt* statement) {
    sqlite_check(sqlite3_step(statement), db_, sqlite3_sql(statement));
    sqlite3_reset(statement);
}

// Handles one customer per pass: read and net, write the register line, then post. Without a
// surrounding transaction each statement commits by itself, so stopping midway leaves the earlier
// postings in the file. Returns the rounded sum of the charges posted, and ends the program with
// status 2 if the register cannot be opened.
double SqliteServiceCharges::run(const std::string& register_path) {
    std::FILE* out = std::fopen(register_path.c_str(), "w");
    if (out == nullptr) std::exit(2);
    double posted = 0;
    // Sorts before all the numbers the constructor makes, such as B00000, so the first search
    // finds the first customer.
    std::string number = "B";
    for (;;) {
        sqlite3_stmt* next = statements_[NEXT_CUSTOMER];
        sqlite3_bind_text(next, 1, number.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(next) != SQLITE_ROW) {
            sqlite3_reset(next);
            break;
        }
        const int64_t customer = sqlite3_column_int64(next, 0);
        // Copied into the string before the reset, because SQLite's text pointer is no longer
        // valid after it.
        number = reinterpret_cast<const char*>(sqlite3_column_text(next, 1));
        sqlite3_reset(next);

        sqlite3_stmt* read = statements_[READ_CUSTOMER];
        sqlite3_bind_int64(read, 1, customer);
        sqlite_check(sqlite3_step(read), db_, "read customer");
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(read, 0));
        int64_t item = sqlite3_column_int64(read, 2);
        const int64_t tail = sqlite3_column_int64(read, 3);
        const double percent = sqlite3_column_double(read, 4);
        // The walk below uses up item, so the head is kept for CUSTOMER_CHAIN.
        int64_t head = item;
        sqlite3_reset(read);

        std::vector<Netted> items;
        double pool = 0;
        sqlite3_stmt* read_item = statements_[READ_ITEM];
        while (item != 0) {
            sqlite3_bind_int64(read_item, 1, item);
            sqlite_check(sqlite3_step(read_item), db_, "read item");
            // Taken while the row is current, since read_item is reset and bound to the next id on
            // each pass.
            const int64_t following = sqlite3_column_int64(read_item, 0);
            const int kind = sqlite3_column_int(read_item, 2);
            const double balance = sqlite3_column_double(read_item, 3);
            if (kind == 5) pool += balance;
            else if (kind != 3 && kind != 4)
                items.push_back({balance, sqlite3_column_int(read_item, 4), kind,
                                 reinterpret_cast<const char*>(sqlite3_column_text(read_item, 5))});
            sqlite3_reset(read_item);
            item = following;
        }
        const double due = past_due(items, pool, cutoff_);
        // Customers with nothing past due get neither a register line nor a charge.
        if (due <= 0) continue;
        // 200.00 past due at 1.5 percent gives 3.00. A past due of 0.30 gives 0.0045, which rounds
        // to zero: it is still listed in the register, but nothing is posted.
        const double charge = rounded(due * percent * 0.01);
        std::fprintf(out, "%-6s  %-30s %14.2f %7.2f %12.2f\r\n", number.c_str(), name.c_str(), due, percent, charge);
        if (charge <= 0) continue;

        // After the last item not dated later than the cutoff, walked from the tail.
        int64_t after = tail;
        // For items dated 990, 1000 and 1010 with a cutoff of 1000, the walk passes 1010 and stops
        // at 1000, so after is the item dated 1000 and before the one dated 1010. If all are
        // later, after ends at 0 and the charge becomes the head.
        int64_t before = 0;
        while (after != 0) {
            sqlite3_bind_int64(read_item, 1, after);
            sqlite_check(sqlite3_step(read_item), db_, "position");
            const bool later = sqlite3_column_int(read_item, 6) > cutoff_;
            const int64_t previous = sqlite3_column_int64(read_item, 1);
            sqlite3_reset(read_item);
            if (!later) break;
            before = after;
            after = previous;
        }
        sqlite3_stmt* insert = statements_[INSERT_ITEM];
        sqlite3_bind_int64(insert, 1, customer);
        sqlite3_bind_int64(insert, 2, before);
        sqlite3_bind_int64(insert, 3, after);
        sqlite3_bind_int(insert, 4, cutoff_);
        sqlite3_bind_double(insert, 5, charge);
        step(insert);
        // Saved now because the transaction insert below replaces the last row id.
        const int64_t charged = sqlite3_last_insert_rowid(db_);
        if (after != 0) {
            sqlite3_bind_int64(statements_[LINK_NEXT], 1, after);
            sqlite3_bind_int64(statements_[LINK_NEXT], 2, charged);
            step(statements_[LINK_NEXT]);
        }
        sqlite3_bind_int64(statements_[CUSTOMER_CHAIN], 1, customer);
        // The charge becomes the head if nothing precedes it and the tail if nothing follows;
        // otherwise the old ends are written back unchanged.
        sqlite3_bind_int64(statements_[CUSTOMER_CHAIN], 2, after == 0 ? charged : head);
        sqlite3_bind_int64(statements_[CUSTOMER_CHAIN], 3, before == 0 ? charged : tail);
        step(statements_[CUSTOMER_CHAIN]);
        sqlite3_bind_int64(statements_[INSERT_TRANSACTION], 1, charged);
        sqlite3_bind_double(statements_[INSERT_TRANSACTION], 2, charge);
        step(statements_[INSERT_TRANSACTION]);
        sqlite3_bind_int64(statements_[ITEM_TRANSACTIONS], 1, charged);
        // By now the last row id is that of the transaction just inserted, no longer the item's.
        sqlite3_bind_int64(statements_[ITEM_TRANSACTIONS], 2, sqlite3_last_insert_rowid(db_));
        step(statements_[ITEM_TRANSACTIONS]);
        sqlite3_bind_int64(statements_[INSERT_JOURNAL], 1, customer);
        sqlite3_bind_int(statements_[INSERT_JOURNAL], 2, cutoff_);
        sqlite3_bind_double(statements_[INSERT_JOURNAL], 3, charge);
        step(statements_[INSERT_JOURNAL]);
        sqlite3_bind_double(statements_[OPEN_ITEM_TOTAL], 1, charge);
        step(statements_[OPEN_ITEM_TOTAL]);
        sqlite3_bind_int64(statements_[CUSTOMER_TOTALS], 1, customer);
        sqlite3_bind_double(statements_[CUSTOMER_TOTALS], 2, charge);
        step(statements_[CUSTOMER_TOTALS]);
        posted = rounded(posted + charge);
    }
    std::fclose(out);
    return posted;
}

}  // namespace bench
