/*
 * Posts invoice lines as rows in SQLite, keeping open items and transactions in doubly linked
 * chains and adding to running totals as it goes. The constructor creates or opens the database
 * and prepares the statements; after that a caller starts a document, posts its lines and ends it.
 * The first line creates the open item, later lines hang on to it, and the ids of the item and its
 * last transaction are held in the object between calls. Tax is gathered over the lines and
 * journalled when the document ends. The transaction mode decides whether begin and commit
 * surround a line, a document or nothing.
 */
#include "support/sqlite_posting.h"

#include <cstdio>
#include <cstdlib>

#include "support/sqlite_database.h"
#include "support/sqlite_settings.h"

namespace bench {
namespace {

// These values index both SQL and statements_, so the order must match the SQL texts, and a new
// entry also needs a larger statements_ array in the header, now 14.
enum Statement {
    INSERT_ITEM,
    CUSTOMER_LAST_ITEM,
    LINK_ITEM_NEXT,
    LINK_ITEM_PREVIOUS,
    CUSTOMER_CHAIN,
    INSERT_TRANSACTION,
    LINK_TRANSACTION_NEXT,
    LINK_TRANSACTION_PREVIOUS,
    ITEM_AMOUNTS,
    CUSTOMER_TOTALS,
    OPEN_ITEM_TOTAL,
    INSERT_JOURNAL,
    BEGIN,
    COMMIT,
};

// sqlite_run binds its values by position, so the ?n numbers are the order of the arguments in the
// calls below. A number used twice takes one value: ?2 of the first insert fills all three dates.
// The CASE expressions set the head of a chain only while it is still 0.
const char* const SQL[] = {
    "INSERT INTO open_item(customer, reference, date, discount_date, due_date, kind, amount, balance) "
    "VALUES(?1, 'BENCH', ?2, ?2, ?2, 0, 0, 0)",
    "SELECT last_item FROM customer WHERE id = ?1",
    "UPDATE open_item SET next = ?2 WHERE id = ?1",
    "UPDATE open_item SET previous = ?2 WHERE id = ?1",
    "UPDATE customer SET first_item = CASE first_item WHEN 0 THEN ?2 ELSE first_item END, last_item = ?2 WHERE id = ?1",
    "INSERT INTO item_transaction(open_item, amount, class, salesperson, detail, secondary, type, code) "
    "VALUES(?1, ?2, 1, 1, 0, ?3, ?4, 0)",
    "UPDATE item_transaction SET next = ?2 WHERE id = ?1",
    "UPDATE item_transaction SET previous = ?2 WHERE id = ?1",
    "UPDATE open_item SET first_transaction = CASE first_transaction WHEN 0 THEN ?2 ELSE first_transaction END, "
    "last_transaction = ?2, amount = amount + ?3, balance = balance + ?3 WHERE id = ?1",
    "UPDATE customer SET balance = balance + ?2, merchandise = merchandise + ?3, merchandise_2 = merchandise_2 + ?3, "
    "other = other + ?4, other_2 = other_2 + ?4, discounts = discounts + ?5, discounts_2 = discounts_2 + ?5, "
    "secondary = secondary + ?6, secondary_2 = secondary_2 + ?6, last_activity = ?7 WHERE id = ?1",
    "UPDATE totals SET open_items = open_items + ?1 WHERE id = 0",
    "INSERT INTO journal(customer, reference, date, discount_date, due_date, kind, code, amount, class, salesperson, "
    "detail, secondary, type, description) VALUES(?1, 'BENCH', ?2, ?2, ?2, 0, 0, ?3, 1, 1, 0, ?4, ?5, '')",
    // The write lock is taken at the start, so that a station never finds its read lock
    // turned away at the first change and the transaction to be done again.
    "BEGIN IMMEDIATE",
    "COMMIT",
};

// A link of 0 means the end of a chain, hence the defaults. The single totals row is inserted here
// because posting only updates it. Posting changes none of the indexed customer columns, so of
// these indexes only journal_kind grows during a run.
const char* const SCHEMA =
    "CREATE TABLE customer(id INTEGER PRIMARY KEY, number TEXT, name TEXT, telephone TEXT, category TEXT, "
    "balance REAL, merchandise REAL, merchandise_2 REAL, other REAL, other_2 REAL, discounts REAL, discounts_2 REAL, "
    "secondary REAL, secondary_2 REAL, last_activity INTEGER, first_item INTEGER, last_item INTEGER);"
    "CREATE INDEX customer_number ON customer(number);"
    "CREATE INDEX customer_name ON customer(name);"
    "CREATE INDEX customer_telephone ON customer(telephone);"
    "CREATE INDEX customer_category ON customer(category, number);"
    "CREATE TABLE open_item(id INTEGER PRIMARY KEY, customer INTEGER, next INTEGER DEFAULT 0, previous INTEGER DEFAULT 0, "
    "reference TEXT, date INTEGER, discount_date INTEGER, due_date INTEGER, kind INTEGER, amount REAL, balance REAL, "
    "first_transaction INTEGER DEFAULT 0, last_transaction INTEGER DEFAULT 0);"
    "CREATE TABLE item_transaction(id INTEGER PRIMARY KEY, open_item INTEGER, next INTEGER DEFAULT 0, "
    "previous INTEGER DEFAULT 0, amount REAL, class INTEGER, salesperson INTEGER, detail INTEGER, secondary REAL, "
    "type INTEGER, code INTEGER);"
    "CREATE TABLE journal(id INTEGER PRIMARY KEY, customer INTEGER, reference TEXT, date INTEGER, discount_date INTEGER, "
    "due_date INTEGER, kind INTEGER, code INTEGER, amount REAL, class INTEGER, salesperson INTEGER, detail INTEGER, "
    "secondary REAL, type INTEGER, description TEXT);"
    "CREATE INDEX journal_kind ON journal(kind, date);"
    "CREATE TABLE totals(id INTEGER PRIMARY KEY, open_items REAL);"
    "INSERT INTO totals VALUES(0, 0);";

}  // namespace

// With `create` false the file must already hold the schema, and `customers` is not used.
SqlitePosting::SqlitePosting(const std::string& path, const char* journal_mode, bool create, int customers,
                             Transactions transactions)
    : transactions_(transactions) {
    db_ = sqlite_open(path, create);
    // A station waits up to 60 seconds for another's lock; without this a busy database would fail
    // at once and sqlite_check would end the benchmark.
    sqlite3_busy_timeout(db_, 60000);
    sqlite_best_settings(db_, journal_mode);
    if (create) {
        // One transaction around the schema and the customers saves a commit for each row.
        sqlite_check(sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr), db_, "begin");
        sqlite_check(sqlite3_exec(db_, SCHEMA, nullptr, nullptr, nullptr), db_, "schema");
        for (int c = 1; c <= customers; ++c) {
            char insert[256];
            // Customer 12 gets id 12 and number '000120'; its totals and chain ends start at 0.
            std::snprintf(insert, sizeof insert,
                          "INSERT INTO customer VALUES(%d, '%06d', 'Customer %d', '(555) %07d', 'TEST', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
                          c, c * 10, c, c);
            sqlite_check(sqlite3_exec(db_, insert, nullptr, nullptr, nullptr), db_, "customer");
        }
        sqlite_check(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr), db_, "commit");
    }
    // Only possible once the tables exist, as SQLite resolves table and column names while
    // preparing.
    sqlite_prepare_all(db_, SQL, sizeof SQL / sizeof SQL[0], statements_);
}

SqlitePosting::~SqlitePosting() {
    sqlite_close(db_, statements_, sizeof statements_ / sizeof statements_[0]);
}

namespace {


}  // namespace

void SqlitePosting::begin() { sqlite_run(db_, statements_[BEGIN]); }

void SqlitePosting::commit() { sqlite_run(db_, statements_[COMMIT]); }

// Writes no row itself: item_ = 0 tells post_line to create the open item, so a document without
// lines leaves none behind.
void SqlitePosting::start_document(int64_t customer, int32_t date) {
    if (transactions_ == Transactions::PER_DOCUMENT) begin();
    customer_ = customer;
    date_ = date;
    item_ = 0;
    last_transaction_ = 0;
    tax_ = 0;
    has_tax_ = false;
}

// Adds one line to the current document. A discount of 5.00 (type 8) is stored as -5.00 in the
// transaction, the item, the balance and the journal, but adds +5.00 to the customer's discounts.
void SqlitePosting::post_line(int type, double amount, double secondary) {
    if (transactions_ == Transactions::PER_LINE) begin();
    sqlite3_stmt* const* s = statements_;
    if (item_ == 0) {
        sqlite_run(db_, s[INSERT_ITEM], customer_, date_);
        // Read straight after the insert, since the next insert on this connection replaces it.
        item_ = sqlite3_last_insert_rowid(db_);
        // The old tail has to be read before CUSTOMER_CHAIN overwrites last_item. A result of 0
        // means the customer has no items yet and there is nothing to link.
        const int64_t tail = sqlite_run(db_, s[CUSTOMER_LAST_ITEM], customer_);
        if (tail != 0) {
            sqlite_run(db_, s[LINK_ITEM_NEXT], tail, item_);
            sqlite_run(db_, s[LINK_ITEM_PREVIOUS], item_, tail);
        }
        sqlite_run(db_, s[CUSTOMER_CHAIN], customer_, item_);
    }
    const bool discount = type == 8;
    const double signed_amount = discount ? -amount : amount;
    sqlite_run(db_, s[INSERT_TRANSACTION], item_, signed_amount, secondary, type);
    const int64_t transaction = sqlite3_last_insert_rowid(db_);
    // The first transaction of a document has no predecessor; ITEM_AMOUNTS then records it as both
    // first and last of the item.
    if (last_transaction_ != 0) {
        sqlite_run(db_, s[LINK_TRANSACTION_NEXT], last_transaction_, transaction);
        sqlite_run(db_, s[LINK_TRANSACTION_PREVIOUS], transaction, last_transaction_);
    }
    last_transaction_ = transaction;
    sqlite_run(db_, s[ITEM_AMOUNTS], item_, transaction, signed_amount);
    // Types 1 to 4 count as merchandise, 5 to 7 as other and 8 as discount, so a line adds its
    // amount to just one of the three. These take the unsigned amount.
    const double merchandise = type <= 4 ? amount : 0;
    const double other = type >= 5 && type <= 7 ? amount : 0;
    const double discounts = discount ? amount : 0;
    // A tax line of 8.11 raises the balance and `other` by 8.11, but its secondary amount is kept
    // out of the customer's totals.
    sqlite_run(db_, s[CUSTOMER_TOTALS], customer_, signed_amount, merchandise, other, discounts, type == 7 ? 0.0 : secondary, date_);
    sqlite_run(db_, s[OPEN_ITEM_TOTAL], signed_amount);
    // Tax lines are held back from the journal: lines of 8.11 and 1.89 end up as one record of
    // 10.00.
    if (type == 7) {
        tax_ += amount;
        has_tax_ = true;
    } else {
        sqlite_run(db_, s[INSERT_JOURNAL], customer_, date_, signed_amount, discount ? -secondary : secondary, type);
    }
    if (transactions_ == Transactions::PER_LINE) commit();
}

// Needed after the last line in each mode, as it writes the summed tax; in PER_DOCUMENT mode the
// tax record goes in before the commit and so belongs to the same transaction.
void SqlitePosting::end_document() {
    // has_tax_ is tested rather than the sum, so tax lines adding up to zero still get their
    // record.
    if (has_tax_) sqlite_run(db_, statements_[INSERT_JOURNAL], customer_, date_, tax_, 0.0, 7);
    has_tax_ = false;
    if (transactions_ == Transactions::PER_DOCUMENT) commit();
}

}  // namespace bench
