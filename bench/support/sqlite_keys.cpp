#include "support/sqlite_keys.h"

#include <cstdio>
#include <cstdlib>

#include "support/sqlite_database.h"
#include "support/sqlite_settings.h"

namespace bench {
namespace {

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite_check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), db, sql);
    return statement;
}

// Runs a statement that returns at most one integer; 0 when it returns no row.
int32_t run(sqlite3* db, sqlite3_stmt* statement, const char* what) {
    int result = sqlite3_step(statement);
    sqlite_check(result, db, what);
    int32_t value = result == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
    sqlite3_reset(statement);
    return value;
}

}  // namespace

SqliteKeys::SqliteKeys(const std::string& path, const char* journal_mode) {
    db_ = sqlite_open(path, true);
    sqlite_best_settings(db_, journal_mode);
    // The key is the table's own B-tree (keys are unique: they end in the record number), as
    // our index holds the key and its record in one tree.
    sqlite_check(sqlite3_exec(db_, "CREATE TABLE keys(key BLOB PRIMARY KEY, record INTEGER NOT NULL) WITHOUT ROWID;",
                              nullptr, nullptr, nullptr),
                 db_, "schema");
    insert_ = prepare(db_, "INSERT INTO keys(record, key) VALUES(?1, ?2)");
    exact_ = prepare(db_, "SELECT record FROM keys WHERE key = ?1");
    next_ = prepare(db_, "SELECT record FROM keys WHERE key > ?1 ORDER BY key LIMIT 1");
    remove_ = prepare(db_, "DELETE FROM keys WHERE key = ?1");
}

SqliteKeys::~SqliteKeys() {
    for (sqlite3_stmt* statement : {insert_, exact_, next_, remove_}) sqlite3_finalize(statement);
    sqlite3_close(db_);
}

void SqliteKeys::add(const uint8_t* key, int length, int32_t record) {
    sqlite3_bind_int(insert_, 1, record);
    sqlite3_bind_blob(insert_, 2, key, length, SQLITE_STATIC);
    run(db_, insert_, "insert");
}

int32_t SqliteKeys::find_exact(const uint8_t* key, int length) {
    sqlite3_bind_blob(exact_, 1, key, length, SQLITE_STATIC);
    return run(db_, exact_, "find exact");
}

int32_t SqliteKeys::find_next(const uint8_t* key, int length) {
    sqlite3_bind_blob(next_, 1, key, length, SQLITE_STATIC);
    return run(db_, next_, "find next");
}

void SqliteKeys::remove(const uint8_t* key, int length) {
    sqlite3_bind_blob(remove_, 1, key, length, SQLITE_STATIC);
    run(db_, remove_, "remove");
}

}  // namespace bench
